#include "launcher/LaunchTraceRecords.h"

#include <limits>
#include <stdexcept>
#include <type_traits>

namespace Quorvel::Launcher {

using platform::OrderedJson;

namespace {

// Each record lists its members once, in wire order; the writer and the
// reader below walk that list.
template <class R, class V>
void VisitFields(R& r,
                 V&& v) requires std::is_same_v<std::remove_const_t<R>, LaunchTraceStageData> {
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

OrderedJson ToValue(const std::string& v) {
    return v;
}
OrderedJson ToValue(std::int32_t v) {
    return v;
}
OrderedJson ToValue(std::int64_t v) {
    return v;
}
OrderedJson ToValue(bool v) {
    return v;
}
template <class T>
OrderedJson ToValue(const std::vector<T>& list) {
    OrderedJson array = OrderedJson::array();
    for (const T& item : list) {
        array.push_back(item.ToJson());
    }
    return array;
}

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
    for (const OrderedJson& item : j) {
        out.push_back(T::FromJson(item));
    }
}

template <class R>
OrderedJson Write(const R& record) {
    OrderedJson json = OrderedJson::object();
    VisitFields(record,
                [&json](const char* name, const auto& value) { json[name] = ToValue(value); });
    return json;
}

template <class R>
R Read(const OrderedJson& json) {
    if (!json.is_object()) {
        throw std::invalid_argument("not a JSON object");
    }
    R record;
    VisitFields(record, [&json](const char* name, auto& value) {
        const auto it = json.find(name);
        if (it != json.end()) {
            FromValue(*it, name, value);
        }
    });
    return record;
}

}  // namespace

OrderedJson LaunchTraceStageData::ToJson() const {
    return Write(*this);
}
LaunchTraceStageData LaunchTraceStageData::FromJson(const OrderedJson& json) {
    return Read<LaunchTraceStageData>(json);
}

OrderedJson LaunchTraceState::ToJson() const {
    return Write(*this);
}
LaunchTraceState LaunchTraceState::FromJson(const OrderedJson& json) {
    return Read<LaunchTraceState>(json);
}

OrderedJson LaunchTraceEvent::ToJson() const {
    return Write(*this);
}
LaunchTraceEvent LaunchTraceEvent::FromJson(const OrderedJson& json) {
    return Read<LaunchTraceEvent>(json);
}

OrderedJson LaunchTraceQueue::ToJson() const {
    return Write(*this);
}
LaunchTraceQueue LaunchTraceQueue::FromJson(const OrderedJson& json) {
    return Read<LaunchTraceQueue>(json);
}

OrderedJson LaunchTraceBatchRequest::ToJson() const {
    return Write(*this);
}
LaunchTraceBatchRequest LaunchTraceBatchRequest::FromJson(const OrderedJson& json) {
    return Read<LaunchTraceBatchRequest>(json);
}

std::string DumpJson(const OrderedJson& json) {
    return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace Quorvel::Launcher
