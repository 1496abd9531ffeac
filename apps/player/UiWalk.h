#pragma once
// The player's UI walk (--ui-script FILE): a JSON list of steps run by the
// UI test driver between frames, on the real clock:
//   {"wait": "Root/Path", "frames": 600}  until the object is visible (active,
//                                         alpha above 0), at most that many frames
//   {"click": "Root/Path"}                 a click at the object's centre
//   {"type": "text"}                       typed into the selected field
//   {"focus": "Root/Path"}, {"blur": true} select or deselect an input field
//   {"toggle": "Root/Path"}                a click on a toggle
//   {"link": "name"}                       a click on the named link of a link text
//   {"tap": [x, y]}                        a click at a screen point (pixels, origin
//                                         lower-left), whatever it reaches
//   {"advance": 500}                       waits 500 ms of real time
//   {"shot": "name"}                       the next frame written as shot-<name>.png
//   {"expect": "text"}                     a visible label shows this text
// A failing step ends the walk with an error naming it. The walk never logs
// what it types. Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace player {

struct WalkStep {
    // wait, click, type, focus, blur, toggle, link, tap, advance, orientation, shot, expect
    std::string kind;
    std::string argument;
    int frames = 600;       // wait: the frame limit
    std::int64_t ms = 0;    // advance
    float x = 0, y = 0;     // tap
    // "click Root/Path", "type (5 characters)": for log lines.
    std::string Describe() const;
};

// nullopt with `error` set for a text that is not such a list.
std::optional<std::vector<WalkStep>> ParseWalk(const std::string& text, std::string& error);

class UiWalk {
public:
    // `shot` asks for a frame to be written under the given name.
    UiWalk(std::vector<WalkStep> steps, std::function<void(const std::string&)> shot,
           std::function<void(const std::string&)> log);

    // Runs the steps that need no waiting; once a frame, after it.
    void Tick();
    bool Finished() const { return next_ >= steps_.size() && !failed_; }
    bool Failed() const { return failed_; }
    // "step 3 (click AlertView/Panel/Buttons/OK): ..." or the step it waits at.
    std::string Status() const;

private:
    bool RunStep(const WalkStep& step);  // false while it waits
    void Fail(const std::string& why);

    std::vector<WalkStep> steps_;
    std::function<void(const std::string&)> shot_;
    std::function<void(const std::string&)> log_;
    std::size_t next_ = 0;
    bool started_ = false;  // the current step began
    int waitedFrames_ = 0;
    std::int64_t advanceUntilMs_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace player
