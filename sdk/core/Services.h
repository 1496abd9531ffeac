#pragma once
// The service interfaces through which SDK modules reach each other. Each is
// looked up in ModuleRegister by its identifier (ServiceIdentifier) and cast:
//   auto storage =
//   ModuleRegister::Service().Get<IRegisterDataStorage>(ServiceIdentifier::DataStorage);
// A null result means the module is not integrated.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/Json.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/Event.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Logging.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/PlatformLanguage.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Core {

// "quorvel.sdk.internal.configuration": the game's configuration and the
// server configuration.
class IRegisterConfiguration : public virtual IZeltoModule {
public:
    virtual std::string AppID() const = 0;
    virtual std::string Channel() const = 0;
    virtual ServiceTarget SdkServiceTarget() const = 0;
    virtual ServiceEnvironment Environment() const = 0;
    // Base URL of the SDK API; empty when the target and environment have none.
    virtual std::string ServiceApiBaseURL() const = 0;
    virtual bool IsUpdated() const = 0;
    // The last stored server configuration; null before the first.
    virtual AppServerConfigPtr ServerConfig() const = 0;
    // A fresh copy of the game's extra configurations.
    virtual std::vector<std::shared_ptr<IExtraConfig>> ExraConfigs() const = 0;
    // An empty callable is allowed.
    virtual void FetchServerConfig(ResultCallable<AppServerConfigPtr> callable) = 0;
};

// The request model (defined with the network module): the members every
// request has, and the typed base whose T is the decoded 2xx body.
class ZeltoRequestBase;
template <class T>
class ZeltoRequestAbstract;

// The callable of one send with its result type erased, as the transports
// hold it. Answers follow the answer-once rule (Results.h).
class ErasedResultCallable {
public:
    ErasedResultCallable() = default;
    template <class T>
    explicit ErasedResultCallable(ResultCallable<T> callable) {
        auto shared = std::make_shared<const ResultCallable<T>>(std::move(callable));
        decode_ = [shared](const std::string& body) -> std::function<void()> {
            auto result = std::make_shared<const T>(DecodeJson<T>(body));
            return [shared, result] { AnswerSuccess(*shared, *result); };
        };
        fail_ = [shared](const ServiceError& error) { AnswerFailure(*shared, error); };
    }

    // Decodes a 2xx body into the callable's type and returns the success
    // answer to give; throws when the body does not decode (nothing answered).
    std::function<void()> DecodeSuccess(const std::string& body) const { return decode_(body); }
    void Fail(const ServiceError& error) const { fail_(error); }

private:
    std::function<std::function<void()>(const std::string&)> decode_;
    std::function<void(const ServiceError&)> fail_;
};

// "quorvel.sdk.internal.network": sends requests to the API gateway.
class IRegisterNetwork : public virtual IZeltoModule {
public:
    // Sends `request`; `callable` is answered once, later, on the thread that
    // delivers the answer.
    template <class T>
    void Send(std::shared_ptr<ZeltoRequestAbstract<T>> request, ResultCallable<T> callable) {
        SendErased(std::move(request), ErasedResultCallable(std::move(callable)));
    }
    virtual void SendErased(std::shared_ptr<ZeltoRequestBase> request,
                            ErasedResultCallable callable) = 0;
};

// "quorvel.sdk.internal.data.storage": persistent values kept as JSON text.
class IRegisterDataStorage : public virtual IZeltoModule {
public:
    // Stores the compact JSON text of `value`. A failure is logged as
    // "存储失败 - {0}" (without the value) and not passed on.
    template <class T>
    void Set(const std::string& key, const T& value) {
        try {
            SetText(key, EncodeJson(value));
        } catch (...) {
            Logger::Error(
                platform::Format("存储失败 - {0}", ExceptionMessage(std::current_exception())));
        }
    }
    // The stored value; `defaultValue` when nothing, an empty text or a text
    // that does not decode into T is stored (JSON null decodes into the empty
    // value of texts and records, and fails for plain values: see JsonCodec.h).
    template <class T>
    T Get(const std::string& key, T defaultValue) {
        try {
            std::optional<std::string> text = GetText(key);
            if (!text || text->empty())
                return defaultValue;
            return DecodeJson<T>(*text);
        } catch (...) {
            return defaultValue;
        }
    }
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;

    // The stored texts themselves.
    virtual void SetText(const std::string& key, const std::string& text) = 0;
    virtual std::optional<std::string> GetText(const std::string& key) = 0;
};

// "quorvel.sdk.internal.localization": string tables and the current language.
class IRegisterLocalization : public virtual IZeltoModule {
public:
    // Raised with the new language when it changes.
    virtual Event<PlatformLanguage>& OnLanguageChangeEvents() = 0;
    virtual PlatformLanguage CurrentLanguage() = 0;
    // "zh", "zh-hant" or "en".
    virtual std::string CurrentLanguageCode() = 0;
    virtual void LoadStringsFromResources(const std::string& fileName) = 0;
    virtual std::string GetLocalizedString(const std::string& identifier) = 0;
    virtual void SetLanguage(PlatformLanguage language) = 0;
};

// "quorvel.sdk.internal.native.platform.info": app and device facts. The
// default bodies answer from the engine's facts.
class IRegisterNativePlatformInfo : public virtual IZeltoModule {
public:
    virtual std::string AppName();
    virtual std::string AppVersion();
    virtual std::string PackageName();
    virtual std::string DeivceUniqueIdentifier();
    virtual std::string DeviceModel();
    virtual PlatformLanguage CurrentLanguage();
    std::string CodeName() const { return "android"; }
};

// The signed-in user's inner token and profile, as other modules read them.
class IModelInnerToken {
public:
    virtual ~IModelInnerToken() = default;
    virtual std::string Value() const = 0;
    virtual std::string RefreshValue() const = 0;
};

class IModelProfile {
public:
    virtual ~IModelProfile() = default;
    virtual std::string UserID() const = 0;
    virtual std::string UserName() const = 0;
    virtual bool IsGuest() const = 0;
    virtual std::string LoginOptionName() const = 0;
};

// "quorvel.sdk.internal.account.service".
class IRegisterAccountService : public virtual IZeltoModule {
public:
    virtual Event<>& OnLoginEvent() = 0;
    virtual Event<>& OnLogoutEvent() = 0;
    // Null when no token is held.
    virtual std::shared_ptr<const IModelInnerToken> InnerToken() const = 0;
    // Null while nobody is signed in.
    virtual std::shared_ptr<const IModelProfile> Profile() const = 0;
    virtual void RefreshInnerToken(ResultCallable<> callable) = 0;
    // The signed-in account's extra data: the account service's one live
    // JSON object (filled at login, emptied at logout, never replaced).
    // Main thread.
    virtual std::shared_ptr<platform::Json> ExtraData() const = 0;
};

// "quorvel.sdk.internal.agreement.service": addresses of the agreement pages.
class IRegisterAgreementService : public virtual IZeltoModule {
public:
    virtual std::string GetTermsOfUseURL() = 0;
    virtual std::string GetPrivacyProtocolURL() = 0;
    virtual std::string GetChildProtocolURL() = 0;
};

// "quorvel.sdk.internal.compliance.service".
class IRegisterCompliance : public virtual IZeltoModule {
public:
    virtual bool IsAdults() = 0;
    virtual void OpenAlert(const std::string& title, const std::string& content,
                           const std::string& buttonText, std::function<void()> onClick) = 0;
};

}  // namespace Quorvel::Sdk::Core
