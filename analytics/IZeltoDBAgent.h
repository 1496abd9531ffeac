/*
 * Separates the analytics facade from the platform library behind it. ZeltoDBAgent owns one
 * implementation and makes the preset and version calls while it sets up, before it passes a key
 * pair to Initialize.
 */
#pragma once
// The platform agent behind ZeltoDBAgent (slot order as listed).
#include <cstdint>
#include <string>

#include "analytics/ZeltoDBEnums.h"
#include "platform/base/Json.h"

namespace Quorvel::Analytics {

class IZeltoDBAgent {
public:
    // ZeltoDBAgent destroys the agent through a unique_ptr to this base, which needs a virtual
    // destructor.
    virtual ~IZeltoDBAgent() = default;
    // The Android agent returns -1 when its call throws; ZeltoDBAgent discards the result.
    virtual std::int32_t Initialize(const std::string& keyID, const std::string& keySecret,
                                    const std::string& endPoint) = 0;
    virtual void SetPresetSdkType(const std::string& value) = 0;
    virtual void SetOAIDCertAssetName(const std::string& name) = 0;
    virtual void SetOAIDCertInfo(const std::string& data) = 0;
    virtual void Flush() = 0;
    // The object comes by value, so an implementation may remove members from it without changing
    // data the caller still holds.
    virtual void ReportMutation(ZeltoDBMutationType mutationType,
                                ZeltoDBMutationOperate operateType,
                                platform::OrderedJson jsonObject) = 0;
    virtual void ReportEvent(const std::string& eventName, platform::OrderedJson jsonObject) = 0;
    virtual void SetChannel(const std::string& channel) = 0;
    virtual std::string GetDeviceId() = 0;
    virtual void SetDeviceId(const std::string& deviceID) = 0;
    virtual void SetReportInterval(std::int32_t interval) = 0;
    virtual void SetReportLimit(std::int32_t limit) = 0;
    virtual void SetSDKSendType(ZeltoDBReportType reportType) = 0;
    virtual void SetSDKStatus(ZeltoDBReportStatus reportStatus) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetAccountId(const std::string& accountId) = 0;
    virtual void SetOpenId(const std::string& openId) = 0;
    virtual void SetSDKVersion(const std::string& sdkVersion) = 0;
    virtual void SetPresetData(const std::string& key, const std::string& value) = 0;
};

}  // namespace Quorvel::Analytics
