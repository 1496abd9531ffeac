// Parsing of the UI walk (no engine needed: the flag tests use it).
#include <algorithm>
#include <iterator>

#include "apps/player/UiWalk.h"
#include "platform/base/Json.h"
#include "platform/ui/Screen.h"

namespace player {

// Turns the JSON text of a UI walk into a list of steps and gives a step a short line for people
// to read. ParseWalk validates the text step by step and stops at the first fault, so a caller
// gets a complete walk or none, with the reason in its error text. Describe then reads the members
// that belong to the step's kind.
std::string WalkStep::Describe() const {
    // Gives the length instead of the text, so what is typed stays out of the description. The
    // length is in bytes: 我 in UTF-8 counts as 3.
    if (kind == "type")
        return "type (" + std::to_string(argument.size()) + " bytes)";
    if (kind == "advance")
        return "advance " + std::to_string(ms) + " ms";
    if (kind == "wait")
        return "wait for " + argument + " (" + std::to_string(frames) + " frames)";
    if (kind == "blur")
        return "blur";
    // The casts cut toward zero: a tap at 10.6, 20 reads "tap (10, 20)".
    if (kind == "tap")
        return "tap (" + std::to_string(static_cast<int>(x)) + ", " + std::to_string(static_cast<int>(y)) + ")";
    return kind + " " + argument;
}

// An empty list is a valid walk with no steps. The error text is written on failure only, so test
// the returned optional, not the string.
std::optional<std::vector<WalkStep>> ParseWalk(const std::string& text, std::string& error) {
    // The false argument turns parse exceptions off; malformed text comes back as a discarded
    // value, tested next.
    const platform::Json json = platform::Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        error = "the walk is not a JSON list of steps";
        return std::nullopt;
    }
    static const char* const kTextSteps[] = {"wait", "click", "type", "focus", "toggle",
                                             "link", "shot",  "expect", "orientation"};
    std::vector<WalkStep> steps;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto& item = json[i];
        const std::string where = "step " + std::to_string(i + 1) + ": ";
        if (!item.is_object()) {
            error = where + "not an object";
            return std::nullopt;
        }
        WalkStep step;
        for (const auto& [key, value] : item.items()) {
            // Handled before the one-action test, so "frames" can stand beside an action in either
            // order: {"wait": "Login", "frames": 120} gives kind "wait" and 120 frames.
            if (key == "frames") {
                if (!value.is_number_integer() || value.get<int>() <= 0) {
                    error = where + "\"frames\" is a positive whole number";
                    return std::nullopt;
                }
                step.frames = value.get<int>();
                continue;
            }
            if (!step.kind.empty()) {
                error = where + "more than one action";
                return std::nullopt;
            }
            step.kind = key;
            if (key == "advance") {
                if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
                    error = where + "\"advance\" is a number of milliseconds";
                    return std::nullopt;
                }
                step.ms = value.get<std::int64_t>();
            } else if (key == "blur") {
            } else if (key == "tap") {
                if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
                    error = where + "\"tap\" is a point [x, y]";
                    return std::nullopt;
                }
                step.x = value[0].get<float>();
                step.y = value[1].get<float>();
            } else if (std::find(std::begin(kTextSteps), std::end(kTextSteps), key) != std::end(kTextSteps)) {
                // Only "type" may carry an empty text.
                if (!value.is_string() || (key != "type" && value.get<std::string>().empty())) {
                    error = where + "\"" + key + "\" needs a text";
                    return std::nullopt;
                }
                step.argument = value.get<std::string>();
            } else {
                error = where + "unknown action \"" + key + "\"";
                return std::nullopt;
            }
        }
        // Reached by an empty object and by one that holds nothing but "frames".
        if (step.kind.empty()) {
            error = where + "no action";
            return std::nullopt;
        }
        // Checks the text only: the step keeps the string, not the parsed orientation.
        if (step.kind == "orientation" && !platform::ui::ParseScreenOrientation(step.argument)) {
            error = where + "unknown orientation \"" + step.argument + "\"";
            return std::nullopt;
        }
        // Refuses "a/b" and "shot.png". An empty name would pass here, but the text check above
        // has already refused it.
        if (step.kind == "shot" && step.argument.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                                       std::string::npos) {
            error = where + "a shot name is letters, digits, '_' and '-'";
            return std::nullopt;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace player
