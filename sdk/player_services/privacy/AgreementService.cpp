/*
 * Decides whether the user's consent to the agreement pages still stands and which page addresses
 * are in effect. Consent is a flag in memory plus a stored key, and a missing key means that no
 * answer is on record. The larger of the temporary and local versions is compared with the stored
 * remote one: when it is not behind, the server is asked, and a newer version in the reply
 * withdraws the stored consent. Initialize, SetVersion and agreement in the dialog each start this
 * check. Network and dialog callbacks hold weak pointers, so they do nothing unless a shared_ptr
 * owns the service.
 */
#include "sdk/player_services/privacy/AgreementService.h"

#include <algorithm>

#include "platform/base/Format.h"
#include "platform/engine/OpenUrl.h"
#include "sdk/player_services/privacy/InnerDataStorage.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"
#include "sdk/player_services/privacy/PrivacyNetworkRunner.h"

namespace Quorvel::Sdk::Privacy {

using platform::Format;

std::shared_ptr<AgreementService> AgreementService::Instance() {
    static const auto service =
        std::make_shared<AgreementService>(InnerDataStorage::Instance(), InnerNetwork::Instance());
    return service;
}

AgreementService::AgreementService(InnerDataStorage& storage, InnerNetwork& network)
    : storage_(storage), network_(network) {}

int AgreementService::LocalVersion() const { return storage_.Get<int>(kZeltoSDKAgreementLocalVersion, 0); }
int AgreementService::RemoteVersion() const { return storage_.Get<int>(kZeltoSDKAgreementRemoteVersion, 0); }
// A temporary version of 3 over a local 2 gives 3, so the game can raise the effective version
// without storing anything.
int AgreementService::MaxVersion() const { return std::max(TempVersion, LocalVersion()); }

void AgreementService::Initialize() {
    if (isInitialized_)
        return;
    isInitialized_ = true;
    IsAgreementAccepted = storage_.Get<bool>(kZeltoSDKAgreement, false);
    // Tests that the key exists, not its value: a stored false, left by a withdrawn consent, still
    // needs the comparison. With no answer on record isUpdate_ stays false.
    if (storage_.HasKey(kZeltoSDKAgreement))
        CheckUpdateVersion();
    Logger::Info("初始化成功");
    TryUpdateAgreement();
}

void AgreementService::CheckUpdateVersion() {
    const int m = MaxVersion();
    const int remote = RemoteVersion();
    Logger::Info(Format("协议条款: 本地版本 - {0}, 服务器版本 - {1}", m, remote));
    isUpdate_ = m < remote;
    Logger::Info(Format("检查条款协议是否有更新 - {0}", isUpdate_));
}

void AgreementService::TryUpdateAgreement() {
    const int m = MaxVersion();
    const int remote = RemoteVersion();
    Logger::Info(Format("[本地版本：{0}] - [服务器版本：{1}]", m, remote));
    // Being behind a remote version that is already known means consent must be renewed first, so
    // the server is not asked. With 2 against 3 it stops here; with 3 against 3 it goes on.
    if (m < remote)
        return;
    Logger::Info("尝试更新协议条款版本中...");
    UpdateVersionFromServer();
}

void AgreementService::UpdateVersionFromServer() {
    if (!IsAgreementAccepted) {
        Logger::Info("当前用户未同意协议，跳过本次更新协议条款");
        return;
    }
    // The answer goes only to a service still alive (the process's lives on).
    network_.FetchUpdateAggreement(
        [weak = weak_from_this()](const platform::Json& object) {
            if (auto alive = weak.lock())
                alive->ApplyServerVersion(object);
        },
        [](int code, std::int64_t httpCode, const std::string& message) {
            Logger::Warning(Format("更新隐私协议失败 - code: {0}, httpCode: {1}, message: {2}", code,
                                   static_cast<long long>(httpCode), message));
        });
}

void AgreementService::ApplyServerVersion(const platform::Json& object) {
    int newVersion = 0;
    // Nothing is stored until the version has been read, so a reply with a missing or non-numeric
    // version loses its addresses too.
    try {
        if (!object.contains("version"))
            throw std::runtime_error("no version");
        newVersion = object.at("version").get<int>();
    } catch (...) {
        Logger::Warning("获取协议条款版本失败 - 服务器返回数据格式错误");
        return;
    }
    const int oldVersion = RemoteVersion();
    // Saved before the versions are compared, so changed addresses take effect even when the
    // version number is the same.
    const std::pair<const char*, const char*> addresses[] = {
        {"used_url", kTermsOfUseKey}, {"secret_url", kPrivacyProtocolKey}, {"child_url", kChildProtocolKey}};
    for (const auto& [member, key] : addresses) {
        const auto it = object.find(member);
        // A missing, non-string or empty address leaves the stored one in place and does not stop
        // the others.
        if (it == object.end() || !it->is_string())
            continue;
        const std::string url = it->get<std::string>();
        if (url.empty())
            continue;
        // Only web pages are kept: every page opens through OpenUrl.
        if (!platform::IsWebUrl(url)) {
            Logger::Warning(Format("协议地址不是 http 或 https 地址，未保存 - {0}", member));
            continue;
        }
        storage_.Set<std::string>(key, url);
    }
    if (newVersion == oldVersion) {
        Logger::Info("当前服务端协议条款版本与本地版本一致");
        return;
    }
    // Any difference is stored, a lower number included.
    storage_.Set<int>(kZeltoSDKAgreementRemoteVersion, newVersion);
    Logger::Info(Format("已更新服务端协议条款版本 - {0} -> {1}", oldVersion, newVersion));
    const int m = MaxVersion();
    // With temporary 0, local 2 and a new 3, the stored consent becomes false, but
    // IsAgreementAccepted keeps its value for this run; the next Initialize reads the false. With
    // temporary 3 the consent stands.
    if (m < newVersion) {
        storage_.Set<bool>(kZeltoSDKAgreement, false);
        Logger::Info("服务条款已更新，已将本地 AgreementAccepted 设置为 false ，下次启动将会变更");
    } else {
        Logger::Info(Format("当前本地版本 - {0}, 服务器版本 - {1}，不需要更新", m, RemoteVersion()));
    }
}

void AgreementService::SetVersion(int version) {
    if (version < 0)
        return;
    TempVersion = version;
    Logger::Info(Format("设置当前协议条款临时版本 - {0} -> {1}", version, IsAgreementAccepted));
    // With no answer on record, or with consent in force, a check is enough. What remains below is
    // a stored answer while the flag is false, as after a withdrawal.
    if (!storage_.HasKey(kZeltoSDKAgreement) || IsAgreementAccepted) {
        CheckUpdateVersion();
        TryUpdateAgreement();
        return;
    }
    const int local = LocalVersion();
    // With local 1 and remote 3, version 3 is stored as local and restores consent without a
    // dialog; version 2 is stored too, but consent stays false.
    if (version > local) {
        Logger::Info(Format("<非首次>临时版本大于本地版本，更新本地版本 {0} -> {1}", local, version));
        storage_.Set<int>(kZeltoSDKAgreementLocalVersion, version);
    }
    if (version < RemoteVersion())
        return;
    IsAgreementAccepted = true;
    storage_.Set<bool>(kZeltoSDKAgreement, true);
    Logger::Info("<非首次>临时版本大等于远程版本将 IsAgreementAccepted 设置为 true");
}

// Records that the user has accepted the version the server last announced: local 1, temporary 0
// and remote 3 make local 3. Nothing is stored when the effective version already reaches the
// remote one.
void AgreementService::SyncLocalFromRemoteVersion() {
    const int remote = RemoteVersion();
    if (MaxVersion() >= remote)
        return;
    storage_.Set<int>(kZeltoSDKAgreementLocalVersion, remote);
    Logger::Info(Format("协议条款已同步: 本地版本 - {0}, 服务器版本 - {1}", LocalVersion(), remote));
}

void AgreementService::SetTermsOfUseURL(const std::string& url) {
    // An empty address is ignored, so a default cannot be cleared this way.
    if (!url.empty())
        DefaultTermsOfUseURL = url;
}
void AgreementService::SetPrivacyProtocolURL(const std::string& url) {
    if (!url.empty())
        DefaultPrivacyProtocolURL = url;
}
void AgreementService::SetChildProtocolURL(const std::string& url) {
    if (!url.empty())
        DefaultChildProtocolURL = url;
}

std::string AgreementService::AddressInEffect(const char* key,
                                              const std::optional<std::string>& fallback) const {
    // Stored addresses belong to the remote version, so a newer temporary version bypasses them.
    // Temporary 4 over remote 3 gives the game's default; 3 over 3 gives the stored address, or
    // the default if none is stored.
    if (RemoteVersion() < TempVersion)
        return fallback.value_or("");
    return storage_.Get<std::string>(key, fallback.value_or(""));
}

std::string AgreementService::TermsOfUseURL() const {
    return AddressInEffect(kTermsOfUseKey, DefaultTermsOfUseURL);
}
std::string AgreementService::PrivacyProtocolURL() const {
    return AddressInEffect(kPrivacyProtocolKey, DefaultPrivacyProtocolURL);
}
std::string AgreementService::ChildProtocolURL() const {
    return AddressInEffect(kChildProtocolKey, DefaultChildProtocolURL);
}

std::string AgreementService::GetTermsOfUseURL() {
    std::string url = TermsOfUseURL();
    if (url.empty())
        Logger::Warning("请先设置用户协议 URL");
    return url;
}
std::string AgreementService::GetPrivacyProtocolURL() {
    std::string url = PrivacyProtocolURL();
    if (url.empty())
        Logger::Warning("请先设置隐私协议 URL");
    return url;
}
std::string AgreementService::GetChildProtocolURL() {
    std::string url = ChildProtocolURL();
    if (url.empty())
        Logger::Warning("请先设置儿童保护协议 URL");
    return url;
}

// Both stored versions read as 0 afterwards; TempVersion, isUpdate_ and the stored page addresses
// are left as they are.
void AgreementService::ResetAgreement() {
    IsAgreementAccepted = false;
    storage_.DeleteKey(kZeltoSDKAgreement);
    storage_.DeleteKey(kZeltoSDKAgreementLocalVersion);
    storage_.DeleteKey(kZeltoSDKAgreementRemoteVersion);
}

void AgreementService::OpenUI(std::function<void()> onComfirmAction) {
    // Both handlers must be set before UI.Open(), which copies them into the view when it creates
    // it.
    UI.OnAgreeHandler = [weak = weak_from_this(), onComfirmAction] {
        if (auto alive = weak.lock())
            alive->OnAgree(onComfirmAction);
    };
    UI.OnDisagreeHandler = [weak = weak_from_this(), onComfirmAction] {
        if (auto alive = weak.lock())
            alive->OnDisagree(onComfirmAction);
    };
    UI.Open();
}

void AgreementService::OnAgree(const std::function<void()>& onComfirmAction) {
    // Set before TryUpdateAgreement below, which asks the server only while this flag is true.
    IsAgreementAccepted = true;
    UI.Close();
    storage_.Set<bool>(kZeltoSDKAgreement, true);
    Logger::Info("用户已同意协议条款");
    // Must come before the update attempt: while the effective version is behind the remote one,
    // TryUpdateAgreement returns without asking the server.
    SyncLocalFromRemoteVersion();
    TryUpdateAgreement();
    if (onComfirmAction)
        onComfirmAction();
}

void AgreementService::OnDisagree(const std::function<void()>& onComfirmAction) {
    IsAgreementAccepted = false;
    UI.Close();
    // Deletes the key instead of storing false, so the user counts as not having answered and
    // SetVersion takes its first-time branch.
    storage_.DeleteKey(kZeltoSDKAgreement);
    Logger::Info("用户未同意协议条款");
    if (onComfirmAction)
        onComfirmAction();
}

}  // namespace Quorvel::Sdk::Privacy
