/*
 * Turns dictionaries and JSON text into one ordered JSON object and passes it to ZeltoDBAgent as
 * an event or a mutation. Conversion and checks come first, so bad input throws before the agent
 * is touched or set up. The templates in the header end in the same SendEvent and SendMutation as
 * the forms here.
 */
#include "analytics/ZDBEvent.h"

#include "analytics/ZeltoDBAgent.h"

namespace Quorvel::Analytics {

using platform::OrderedJson;
using MT = ZeltoDBMutationType;
using MO = ZeltoDBMutationOperate;

// Text "5" parses well but is refused here with "a number does not convert to a JSON object".
OrderedJson detail::RequireObject(OrderedJson j) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("a ") + j.type_name() +
                                    " does not convert to a JSON object");
    return j;
}

OrderedJson ParseJsonObject(const std::string& text) {
    return detail::RequireObject(platform::ParseJson<OrderedJson>(text));
}

namespace {

// Starts from an explicit object, so an empty dictionary gives {} and not null. Keys keep the
// dictionary's order.
OrderedJson FromDictionary(const ZDBDictionary& dictionary) {
    OrderedJson object = OrderedJson::object();
    for (const auto& [key, value] : dictionary) object[key] = value;
    return object;
}

}  // namespace

void ZDBEvent::SendEvent(const std::string& eventName, OrderedJson object) {
    ZeltoDBAgent::ReportEvent(eventName, std::move(object));
}

void ZDBEvent::SendMutation(MT type, MO operate, OrderedJson object) {
    ZeltoDBAgent::ReportMutation(type, operate, std::move(object));
}

void ZDBEvent::ReportEvent(const std::string& eventName,
                           const std::optional<ZDBDictionary>& customProperties) {
    if (eventName.empty())
        return;
    SendEvent(eventName, customProperties ? FromDictionary(*customProperties) : OrderedJson::object());
}

void ZDBEvent::ReportEvent(const std::string& eventName, const JsonText& jsonStr) {
    if (jsonStr.text.empty())
        return;
    // The text is parsed before SendEvent is entered, so a parse error leaves the agent alone.
    SendEvent(eventName, ParseJsonObject(jsonStr.text));
}

// Only an absent dictionary is dropped; one that is present but empty still sends a mutation with
// {}.
void ZDBEvent::Mutate(MT type, MO operate, const std::optional<ZDBDictionary>& dictionary) {
    if (dictionary)
        SendMutation(type, operate, FromDictionary(*dictionary));
}

// Empty text is dropped, yet the text "{}" is sent.
void ZDBEvent::Mutate(MT type, MO operate, const JsonText& jsonStr) {
    if (!jsonStr.text.empty())
        SendMutation(type, operate, ParseJsonObject(jsonStr.text));
}

// The public names below only fix the type and operation; dropping and conversion are left to the
// two Mutate overloads.
void ZDBEvent::ReportSetUser(const std::optional<ZDBDictionary>& p) { Mutate(MT::User, MO::Set, p); }
void ZDBEvent::ReportSetOnceUser(const std::optional<ZDBDictionary>& p) { Mutate(MT::User, MO::SetOnce, p); }
void ZDBEvent::ReportAddUser(const std::optional<ZDBDictionary>& p) { Mutate(MT::User, MO::Add, p); }
void ZDBEvent::ReportSetDevice(const std::optional<ZDBDictionary>& p) { Mutate(MT::Device, MO::Set, p); }
void ZDBEvent::ReportSetOnceDevice(const std::optional<ZDBDictionary>& p) { Mutate(MT::Device, MO::SetOnce, p); }
void ZDBEvent::ReportAddDevice(const std::optional<ZDBDictionary>& p) { Mutate(MT::Device, MO::Add, p); }
void ZDBEvent::ReportSetUser(const JsonText& t) { Mutate(MT::User, MO::Set, t); }
void ZDBEvent::ReportSetOnceUser(const JsonText& t) { Mutate(MT::User, MO::SetOnce, t); }
void ZDBEvent::ReportAddUser(const JsonText& t) { Mutate(MT::User, MO::Add, t); }
void ZDBEvent::ReportSetDevice(const JsonText& t) { Mutate(MT::Device, MO::Set, t); }
void ZDBEvent::ReportSetOnceDevice(const JsonText& t) { Mutate(MT::Device, MO::SetOnce, t); }
void ZDBEvent::ReportAddDevice(const JsonText& t) { Mutate(MT::Device, MO::Add, t); }

}  // namespace Quorvel::Analytics
