/*
 * Turns the inputs of an event or mutation record into one ordered JSON object and puts the
 * clock's time on it. The constructors taking a dictionary or a text convert it first and delegate
 * to the one taking JSON, so Time is set in a single place per class. Construction leaves the
 * properties unfiltered; Verify edits Prop in place and has to be called before Prop is read if
 * nested objects must not appear.
 */
#include "analytics/variant/ReportEvent.h"

#include "analytics/ZeltoDBAndroidAgent.h"
#include "analytics/variant/Constants.h"
#include "analytics/variant/PresetProperty.h"

namespace Quorvel::Analytics {

using platform::OrderedJson;

namespace {

// An empty text skips the parser and counts as no properties; any other text goes to
// ParseJsonObject.
OrderedJson FromText(const JsonText& text) {
    return text.text.empty() ? OrderedJson::object() : ParseJsonObject(text.text);
}

// Members are inserted in the dictionary's iteration order.
OrderedJson FromDictionary(const ZDBDictionary& dictionary) {
    OrderedJson object = OrderedJson::object();
    for (const auto& [key, value] : dictionary) object[key] = value;
    return object;
}

}  // namespace

// The switch has no default, so a value cast from outside the enumerators falls through to the
// empty word.
std::string MutationTypeWord(ZeltoDBMutationType type) {
    switch (type) {
        case ZeltoDBMutationType::User: return Constants::VALUE_USER_MUTATION;
        case ZeltoDBMutationType::Device: return Constants::VALUE_DEVICE_MUTATION;
    }
    return "";
}

std::string MutationOperateWord(ZeltoDBMutationOperate operate) {
    switch (operate) {
        case ZeltoDBMutationOperate::Set: return Constants::VALUE_SET;
        case ZeltoDBMutationOperate::Add: return Constants::VALUE_ADD;
        case ZeltoDBMutationOperate::SetOnce: return Constants::VALUE_SET_ONCE;
    }
    return "";
}

ReportEvent::ReportEvent(std::string name, const JsonText& jsonProp)
    : ReportEvent(std::move(name), FromText(jsonProp)) {}
ReportEvent::ReportEvent(std::string name, const ZDBDictionary& dictionary)
    : ReportEvent(std::move(name), FromDictionary(dictionary)) {}
ReportEvent::ReportEvent(std::string name, OrderedJson prop)
    : Time(PresetProperty::CurrentTimeIntervalSince1970()), Prop(std::move(prop)), Name(std::move(name)) {}

void ReportEvent::Verify() {
    JObjectVerifyExtension::Verify(Prop);
}

// The map holds copies, so changing it leaves Prop as it was. Before Verify it can still contain
// nested objects.
ZDBDictionary ReportEvent::PropMap() const {
    ZDBDictionary map;
    if (!Prop.is_object())
        return map;
    for (auto it = Prop.begin(); it != Prop.end(); ++it) map[it.key()] = it.value();
    return map;
}

ReportMutationEvent::ReportMutationEvent(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                                         const ZDBDictionary& dictionary)
    : ReportMutationEvent(type, operate, FromDictionary(dictionary)) {}
ReportMutationEvent::ReportMutationEvent(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                                         const JsonText& jsonString)
    : ReportMutationEvent(type, operate, FromText(jsonString)) {}
ReportMutationEvent::ReportMutationEvent(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                                         OrderedJson prop)
    : Time(PresetProperty::CurrentTimeIntervalSince1970()),
      MutationType(type),
      Operate(operate),
      Prop(std::move(prop)) {}

void ReportMutationEvent::Verify() {
    JObjectVerifyExtension::Verify(Prop);
}

std::string ReportMutationEvent::MutationTypeValue() const {
    return MutationTypeWord(MutationType);
}

std::string ReportMutationEvent::MutationOperateValue() const {
    return MutationOperateWord(Operate);
}

}  // namespace Quorvel::Analytics
