/*
 * Turns the launch-trace records into JSON text and back. A VisitFields overload per record names
 * its members; AppendRecord walks that list with a writing callback and Read with a parsing one,
 * and both descend into nested lists of records. A member of the wrong type ends the parse with
 * std::invalid_argument, while a missing one keeps its default. LaunchTraceStateWriter writes the
 * state through the same list but caches the text of its stages, since the recorder saves that
 * state again and again.
 */
#include "launcher/LaunchTraceRecords.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "platform/base/Json.h"
#include "platform/base/JsonText.h"
#include "platform/base/Text.h"

namespace Quorvel::Launcher {

using platform::OrderedJson;

namespace {

// Each record lists its members once, in wire order; the writer and the
// reader below walk that list.
template <class R, class V>
void VisitFields(R& r,
                 V&& v) requires std::is_same_v<std::remove_const_t<R>, LaunchTraceStageData> {
    // R is deduced as const when writing and as non-const when reading, so one overload serves
    // both. The names are written without escaping and looked up exactly as they stand, so after a
    // renaming the value in already stored text is no longer found.
    v("stage", r.stage);
    v("cost_ms", r.cost_ms);
    v("ok", r.ok);
    v("code", r.code);
}

template <class R, class V>
void VisitFields(R& r, V&& v) requires std::is_same_v<std::remove_const_t<R>, LaunchTraceState> {
    v("trace_id", r.trace_id);
    v("install_id", r.install_id);
    v("uid", r.uid);
    v("platform", r.platform);
    v("channel", r.channel);
    v("app_version", r.app_version);
    v("game_version", r.game_version);
    v("env", r.env);
    v("started_at", r.started_at);
    v("last_stage", r.last_stage);
    v("completed", r.completed);
    // LaunchTraceStateWriter::Write recognises this member by its type. A second list of
    // LaunchTraceStageData in the state would be written with the same cached text.
    v("stages", r.stages);
}

template <class R, class V>
void VisitFields(R& r, V&& v) requires std::is_same_v<std::remove_const_t<R>, LaunchTraceEvent> {
    v("ver", r.ver);
    v("event_id", r.event_id);
    v("trace_id", r.trace_id);
    v("install_id", r.install_id);
    v("uid", r.uid);
    v("platform", r.platform);
    v("env", r.env);
    v("channel", r.channel);
    v("app_ver", r.app_ver);
    v("game_ver", r.game_ver);
    v("type", r.type);
    v("stage", r.stage);
    v("time", r.time);
    v("cost_ms", r.cost_ms);
    v("code", r.code);
    v("message", r.message);
    v("host", r.host);
    v("path_hash", r.path_hash);
    v("network", r.network);
    v("device", r.device);
    v("os", r.os);
    v("sdk_ver", r.sdk_ver);
    v("steps", r.steps);
}

template <class R, class V>
void VisitFields(R& r, V&& v) requires std::is_same_v<std::remove_const_t<R>, LaunchTraceQueue> {
    v("events", r.events);
}

template <class R, class V>
void VisitFields(R& r,
                 V&& v) requires std::is_same_v<std::remove_const_t<R>, LaunchTraceBatchRequest> {
    v("ver", r.ver);
    v("items", r.items);
}

// A JSON string; invalid UTF-8 is replaced first.
void AppendText(std::string& out, std::string_view text) {
    // Plain ASCII is already valid UTF-8, so only text with a high bit set pays for the sanitized
    // copy.
    if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
        platform::AppendJsonString(out, platform::SanitizeUtf8(text));
    } else {
        platform::AppendJsonString(out, text);
    }
}

// Declared ahead because lists and records call each other: a record writes its lists through
// AppendValue, which writes the elements through AppendRecord.
template <class R>
void AppendRecord(std::string& out, const R& record);

void AppendValue(std::string& out, const std::string& v) {
    AppendText(out, v);
}
void AppendValue(std::string& out, std::int32_t v) {
    out += std::to_string(v);
}
void AppendValue(std::string& out, std::int64_t v) {
    out += std::to_string(v);
}
// Needs its own overload: a bool would otherwise convert to an integer and be written as 1 or 0.
void AppendValue(std::string& out, bool v) {
    out += v ? "true" : "false";
}
template <class T>
void AppendValue(std::string& out, const std::vector<T>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendRecord(out, list[i]);
    }
    out += ']';
}

// `append(out, value)` writes each member's value.
template <class R, class AppendMember>
void AppendRecordWith(std::string& out, const R& record, AppendMember&& append) {
    out += '{';
    bool first = true;
    // The comma goes before each member except the first, so the visitor need not know which
    // member is the last.
    VisitFields(record, [&](const char* name, const auto& value) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += '"';
        out += name;
        out += "\":";
        append(out, value);
    });
    out += '}';
}

template <class R>
void AppendRecord(std::string& out, const R& record) {
    AppendRecordWith(out, record, [](std::string& o, const auto& value) { AppendValue(o, value); });
}

template <class R>
R Read(const OrderedJson& json);

// Never returns, so the code after a call in the readers below runs only for a fitting value.
[[noreturn]] void WrongType(const char* name) {
    throw std::invalid_argument(std::string("member \"") + name + "\" has the wrong type");
}

// A null text reads as the empty text.
void FromValue(const OrderedJson& j, const char* name, std::string& out) {
    if (j.is_null()) {
        out.clear();
    } else if (j.is_string()) {
        out = j.get<std::string>();
    } else {
        WrongType(name);
    }
}

template <class Int>
void FromValue(const OrderedJson& j, const char* name,
               Int& out) requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool>) {
    // Tested first because is_number_integer also holds for unsigned numbers, and a value above
    // the signed 64-bit range must not be read as signed. For a 32-bit member 3000000000 is
    // rejected here.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            WrongType(name);
        }
        out = static_cast<Int>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) {
            WrongType(name);
        }
        out = static_cast<Int>(v);
    } else {
        // Fractions, texts and null end up here; unlike texts and lists, numbers have no null
        // form.
        WrongType(name);
    }
}

void FromValue(const OrderedJson& j, const char* name, bool& out) {
    if (!j.is_boolean()) {
        WrongType(name);
    }
    out = j.get<bool>();
}

// A null list reads as the empty list.
template <class T>
void FromValue(const OrderedJson& j, const char* name, std::vector<T>& out) {
    out.clear();
    if (j.is_null()) {
        return;
    }
    if (!j.is_array()) {
        WrongType(name);
    }
    // An element that does not fit throws out of the whole parse; it is not skipped.
    for (const OrderedJson& item : j) {
        out.push_back(Read<T>(item));
    }
}

template <class R>
R Read(const OrderedJson& json) {
    if (!json.is_object()) {
        throw std::invalid_argument("not a JSON object");
    }
    R record;
    // Goes by the record's list and not by the JSON, so unknown members are ignored and the order
    // in the text does not matter.
    VisitFields(record, [&json](const char* name, auto& value) {
        const auto it = json.find(name);
        if (it != json.end()) {
            FromValue(*it, name, value);
        }
    });
    return record;
}

}  // namespace

template <class Record>
std::string ToJsonText(const Record& record) {
    std::string out;
    // Only a starting capacity; longer text grows the string.
    out.reserve(1024);
    AppendRecord(out, record);
    return out;
}

template <class Record>
Record ParseJsonText(std::string_view text) {
    return Read<Record>(platform::ParseJson<OrderedJson>(text));
}

// Stages already written are not looked at again, so the cost of a save does not include
// formatting them anew. This relies on the list only growing at its end between two resets; a
// change to an earlier stage would not show in the text.
std::string LaunchTraceStateWriter::Write(const LaunchTraceState& state) {
    const auto& stages = state.stages;
    // Fewer stages than were written means that the list was replaced, so the cache is rebuilt
    // from the first one. A replaced list of equal or greater length is not noticed, which is why
    // the owner must call Reset.
    if (stages.size() < stagesWritten_) {
        Reset();
    }
    // With 2 stages written and 3 in the list, only index 2 is added, preceded by a comma. The
    // cached text has no brackets, so it can be extended in place.
    for (std::size_t i = stagesWritten_; i < stages.size(); ++i) {
        if (i > 0) {
            stagesText_ += ',';
        }
        AppendRecord(stagesText_, stages[i]);
    }
    stagesWritten_ = stages.size();

    std::string out;
    out.reserve(stagesText_.size() + 512);
    AppendRecordWith(out, state, [this](std::string& o, const auto& value) {
        // Decided at compile time for each member: the stage list takes the cached text,
        // everything else is formatted afresh.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>,
                                     std::vector<LaunchTraceStageData>>) {
            o += '[';
            o += stagesText_;
            o += ']';
        } else {
            AppendValue(o, value);
        }
    });
    return out;
}

// Text and count must be cleared together, or stages would be repeated or left out.
void LaunchTraceStateWriter::Reset() {
    stagesText_.clear();
    stagesWritten_ = 0;
}

// The templates are defined in this source file, so other files can link only to the versions
// instantiated here. A new record type needs its lines here and a VisitFields overload.
template std::string ToJsonText(const LaunchTraceStageData&);
template std::string ToJsonText(const LaunchTraceState&);
template std::string ToJsonText(const LaunchTraceEvent&);
template std::string ToJsonText(const LaunchTraceQueue&);
template std::string ToJsonText(const LaunchTraceBatchRequest&);
template LaunchTraceStageData ParseJsonText(std::string_view);
template LaunchTraceState ParseJsonText(std::string_view);
template LaunchTraceEvent ParseJsonText(std::string_view);
template LaunchTraceQueue ParseJsonText(std::string_view);
template LaunchTraceBatchRequest ParseJsonText(std::string_view);

}  // namespace Quorvel::Launcher
