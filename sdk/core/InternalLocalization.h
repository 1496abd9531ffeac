#pragma once
// The localization module: one merged string table for every file and
// language (key: identifier + "#" + language code), the current language
// (the device's until the game sets one) and its change event.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/Scene.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class InternalLocalization final : public IRegisterLocalization {
public:
    static const std::shared_ptr<InternalLocalization>& Service();  // created on first use

    std::string Identifier() const override { return ServiceIdentifier::Localization; }
    int Level() const override { return ModuleLevel::Localization; }
    // Finds the device-information module.
    void Setup() override;

    Event<PlatformLanguage>& OnLanguageChangeEvents() override { return languageChanged_; }
    // The set language once set; before that the device's (English before Setup).
    PlatformLanguage CurrentLanguage() override;
    // Chinese, ChineseSimplified -> "zh"; ChineseTraditional -> "zh-hant"; else "en".
    std::string CurrentLanguageCode() override;
    // Loads "ZSDK/Localization/<fileName>" (extension dropped) from the
    // engine resources; problems are logged and leave the table as it was.
    void LoadStringsFromResources(const std::string& fileName) override;
    // The text in the current language; the identifier itself when there is none.
    std::string GetLocalizedString(const std::string& identifier) override;
    // A language other than the current one becomes current and the event
    // is raised once, on the calling thread.
    void SetLanguage(PlatformLanguage language) override;

    static std::string LanguageCode(PlatformLanguage language);

private:
    void LoadTable(const std::string& fileName, const std::string& text);

    std::mutex switchMutex_;    // serializes SetLanguage; any thread
    mutable std::mutex mutex_;  // guards the two fields below; any thread
    std::shared_ptr<IRegisterNativePlatformInfo> NativePlatformInfo;
    std::map<std::string, std::string> localizedStrings_;
    std::atomic<bool> dynamicChanged_{false};
    std::atomic<PlatformLanguage> current_{PlatformLanguage::English};
    Event<PlatformLanguage> languageChanged_;
};

// The game's switch of the language.
class ZeltoLocalization {
public:
    static void SetLanguage(PlatformLanguage language);
};

// A text component's hook to language changes: subscribes when it wakes and
// unsubscribes when destroyed. It does nothing with the change.
class ZSDKEngineLocalizeStringEvent final : public platform::Component {
public:
    void Awake() override;
    void OnDestroy() override;

    std::string _identifier;  // set where the component is placed; not read

private:
    void OnLanguageChanged(PlatformLanguage language);

    Subscription languageSubscription_;
};

}  // namespace Quorvel::Sdk::Core
