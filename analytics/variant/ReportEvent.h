#pragma once
// Event and mutation records of a self-sending variant, stamped with the
// UTC time of their construction.
#include <cstdint>
#include <optional>
#include <string>

#include "analytics/ZDBEvent.h"
#include "analytics/ZeltoDBEnums.h"
#include "platform/base/Json.h"

namespace Quorvel::Analytics {

class IZeltoDBReportEvent {
public:
    virtual ~IZeltoDBReportEvent() = default;
    virtual void Verify() = 0;  // drops top-level object values
};

class ReportEvent final : public IZeltoDBReportEvent {
public:
    ReportEvent(std::string name, const JsonText& jsonProp);  // "" gives {}
    ReportEvent(std::string name, const ZDBDictionary& dictionary);
    ReportEvent(std::string name, platform::OrderedJson prop);
    void Verify() override;
    // Prop as a dictionary (empty when it is none).
    ZDBDictionary PropMap() const;
    std::string RawPropValue() const { return Prop.dump(); }
    static constexpr const char* TypeValue = "Event";

    std::int64_t Time;
    platform::OrderedJson Prop;
    std::string Name;
};

class ReportMutationEvent final : public IZeltoDBReportEvent {
public:
    ReportMutationEvent(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                        const ZDBDictionary& dictionary);
    ReportMutationEvent(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                        const JsonText& jsonString);
    ReportMutationEvent(ZeltoDBMutationType type, ZeltoDBMutationOperate operate,
                        platform::OrderedJson prop);
    void Verify() override;
    // "UserMutation" / "DeviceMutation", "" for another value.
    std::string MutationTypeValue() const;
    // "set" / "add" / "setOnce", "" for another value.
    std::string MutationOperateValue() const;

    std::int64_t Time;
    ZeltoDBMutationType MutationType;
    ZeltoDBMutationOperate Operate;
    platform::OrderedJson Prop;
};

// Record words by value (shared with the Linux analytics library's rules).
std::string MutationTypeWord(ZeltoDBMutationType type);
std::string MutationOperateWord(ZeltoDBMutationOperate operate);

}  // namespace Quorvel::Analytics
