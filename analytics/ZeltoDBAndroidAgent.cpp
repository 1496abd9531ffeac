/*
 * Carries the agent's calls over to the Java analytics library through three cached handles: the
 * bridge, its instance and the current activity. Each handle is made on first need, often inside a
 * guarded call, so a failure to create it is dropped with that call and tried again at the next.
 * Reports lose their nested objects and travel as JSON text. The library's initialisation result
 * comes back separately, through a notification that OnInitComplete passes to ZeltoDBSDK.
 */
#include "analytics/ZeltoDBAndroidAgent.h"

#include <vector>

#include "analytics/ZeltoDBSDK.h"

namespace Quorvel::Analytics {

using platform::android::AndroidClass;
using platform::android::AndroidObject;

std::atomic<std::int64_t> ZeltoDBAndroidAgent::_sOnSubSystemInitInTimeMills{0};

// For example {"a":1,"b":{"c":2},"d":[{"e":3}]} becomes {"a":1,"d":[{"e":3}]}: b goes, while the
// object inside the array stays.
void JObjectVerifyExtension::Verify(platform::OrderedJson& jsonObject) {
    if (!jsonObject.is_object())
        return;
    // Names are collected first because erasing from the object during the loop would invalidate
    // its iterator.
    std::vector<std::string> names;
    for (auto it = jsonObject.begin(); it != jsonObject.end(); ++it) {
        if (it.value().is_object())
            names.push_back(it.key());
    }
    for (const auto& name : names) jsonObject.erase(name);
}

ZeltoDBAndroidAgent::ZeltoDBAndroidAgent() {
    // Creates the bridge handle up front, so a missing Android class fails construction before
    // anything is registered.
    ZeltoBridge();
    listener_ = std::make_shared<AndroidNotificationMessage>();
    ZeltoBridge().CallStatic("registerNotification", listener_);
    // Comes last, so a failed registerNotification leaves no observer behind. The callback
    // captures this, so the agent must keep its address for as long as it observes.
    ZeltoDBNotificationCenter::Default().AddObserver(
        this, kInitCompleteNotification,
        ZeltoDBNotificationCenter::ValueAction(
            [this](const ZeltoDBNotificationValue& value) { OnInitComplete(value); }));
}

void ZeltoDBAndroidAgent::OnSubSystemInit() {
    const auto elapsed =
        AndroidClass(kSystemClockClass).CallStatic<std::int64_t>("elapsedRealtime");
    // Stored before the time-server call, so the start time is kept even if that call throws.
    // Initialize later hands it to the library; it is 0 if this hook has not run.
    _sOnSubSystemInitInTimeMills.store(elapsed);
    AndroidClass(ZELTO_BRIDGE_CLASS).CallStatic("initNtpServer");
}

void ZeltoDBAndroidAgent::OnInitComplete(const ZeltoDBNotificationValue& value) {
    const auto code = value.TryGetValue<std::int32_t>("code");
    const auto message = value.TryGetValue<std::string>("message");
    // Only code 0 is passed on as success; the message goes along in either case.
    ZeltoDBSDK::AttackInitEvent(code == 0, message);
}

// If construction throws, the optional stays empty and the next use tries again.
AndroidObject& ZeltoDBAndroidAgent::ZeltoBridge() {
    if (!mZeltoBridge_)
        mZeltoBridge_.emplace(ZELTO_BRIDGE_CLASS);
    return *mZeltoBridge_;
}

AndroidObject& ZeltoDBAndroidAgent::ZeltoInstance() {
    // getInstance runs before emplace stores anything, so a failure here is not cached either.
    if (!mZeltoInstance_)
        mZeltoInstance_.emplace(ZeltoBridge().CallStatic<AndroidObject>("getInstance"));
    return *mZeltoInstance_;
}

AndroidObject& ZeltoDBAndroidAgent::EngineActivity() {
    if (!mEngineActivity_) {
        mEngineActivity_.emplace(AndroidClass(ENGINE_CLASS).GetStatic<AndroidObject>(
            platform::android::kCurrentActivityField));
    }
    return *mEngineActivity_;
}

std::int32_t ZeltoDBAndroidAgent::Initialize(const std::string& accessKeyId,
                                             const std::string& accessKeySecret,
                                             const std::string& endPoint) {
    // The handle look-ups are inside the try as well, so a missing activity or class also gives -1
    // instead of an exception.
    try {
        auto& instance = ZeltoInstance();
        return instance.Call<std::int32_t>("initialize", EngineActivity(), accessKeyId,
                                           accessKeySecret, endPoint,
                                           _sOnSubSystemInitInTimeMills.load());
    } catch (...) {
        return -1;
    }
}

// Unguarded: a failure reaches ZeltoDBAgent::Initialize and ends it.
void ZeltoDBAndroidAgent::SetOAIDCertAssetName(const std::string& name) {
    ZeltoInstance().Call("setOAIDCerAssetName", name);
}

void ZeltoDBAndroidAgent::SetOAIDCertInfo(const std::string& data) {
    ZeltoInstance().Call("setOAIDCerInfo", data);
}

void ZeltoDBAndroidAgent::Flush() {
    Guarded([&] { ZeltoInstance().Call("flush"); });
}

void ZeltoDBAndroidAgent::ReportMutation(ZeltoDBMutationType mutationType,
                                         ZeltoDBMutationOperate operateType,
                                         platform::OrderedJson jsonObject) {
    // Works on this call's own copy of the object. A record left without members is still sent as
    // {}.
    JObjectVerifyExtension::Verify(jsonObject);
    // dump runs inside the guard, so a string that is not valid UTF-8, on which it throws, loses
    // this record and does not reach the caller.
    Guarded([&] {
        ZeltoInstance().Call("reportCustom", static_cast<std::int32_t>(mutationType),
                             static_cast<std::int32_t>(operateType), jsonObject.dump());
    });
}

void ZeltoDBAndroidAgent::ReportEvent(const std::string& eventName,
                                      platform::OrderedJson jsonObject) {
    JObjectVerifyExtension::Verify(jsonObject);
    Guarded([&] { ZeltoInstance().Call("reportEvent", eventName, jsonObject.dump()); });
}

void ZeltoDBAndroidAgent::SetChannel(const std::string& channel) {
    // A static method, but called through the instance handle, so getInstance has to succeed
    // first.
    Guarded([&] { ZeltoInstance().CallStatic("setChannel", channel); });
}

// An empty string means the id could not be fetched.
std::string ZeltoDBAndroidAgent::GetDeviceId() {
    try {
        auto& instance = ZeltoInstance();
        return instance.Call<std::string>("getDeviceId", EngineActivity());
    } catch (...) {
        return "";
    }
}

void ZeltoDBAndroidAgent::SetDeviceId(const std::string& deviceID) {
    Guarded([&] {
        auto& instance = ZeltoInstance();
        instance.Call("setDeviceId", EngineActivity(), deviceID);
    });
}

void ZeltoDBAndroidAgent::SetReportInterval(std::int32_t interval) {
    Guarded([&] { ZeltoInstance().Call("setReportInterval", interval); });
}

void ZeltoDBAndroidAgent::SetReportLimit(std::int32_t limit) {
    Guarded([&] { ZeltoInstance().Call("setReportLimit", limit); });
}

void ZeltoDBAndroidAgent::SetSDKSendType(ZeltoDBReportType reportType) {
    Guarded([&] { ZeltoInstance().Call("setSDKSendType", static_cast<std::int32_t>(reportType)); });
}

void ZeltoDBAndroidAgent::SetSDKStatus(ZeltoDBReportStatus reportStatus) {
    Guarded([&] { ZeltoInstance().Call("setSDKStatus", static_cast<std::int32_t>(reportStatus)); });
}

void ZeltoDBAndroidAgent::SetUserId(const std::string& userId) {
    Guarded([&] { ZeltoInstance().Call("setUserId", userId); });
}

void ZeltoDBAndroidAgent::SetAccountId(const std::string& accountId) {
    Guarded([&] { ZeltoInstance().Call("setAccountId", accountId); });
}

void ZeltoDBAndroidAgent::SetSDKVersion(const std::string& sdkVersion) {
    // Uses the bridge handle alone, so set-up can send the version without calling getInstance.
    Guarded([&] { ZeltoBridge().CallStatic("setSdkVersion", sdkVersion); });
}

void ZeltoDBAndroidAgent::SetPresetData(const std::string& key, const std::string& value) {
    // Presets accumulate and the whole object is sent each time: after "#app_type", setting
    // "#client_version" to "1.2" sends {"#app_type":"native","#client_version":"1.2"}. A key stays
    // in the object even if the call below throws, and goes out again with the next preset.
    jsonObject_[key] = value;
    ZeltoBridge().CallStatic("setPresetData", jsonObject_.dump());
}

void ZeltoDBAndroidAgent::EnableDebug() {
    Guarded([&] { ZeltoInstance().Call("enableDebug"); });
}

void ZeltoDBAndroidAgent::getUniqueIdentify() {
    for (std::int32_t kind = 1; kind <= 4; ++kind)
        ZeltoInstance().Call<platform::android::AndroidValue>("getUniqueIdentify", kind);
}

}  // namespace Quorvel::Analytics
