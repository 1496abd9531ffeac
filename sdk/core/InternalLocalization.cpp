/*
 * Loads localization tables from CSV text and answers string lookups for the current language.
 * LoadStringsFromResources hands a file's text to LoadTable, which stores each cell under
 * "identifier#language"; GetLocalizedString builds the same key from CurrentLanguage. The device's
 * language applies until SetLanguage switches to another, which then takes over and is announced
 * to subscribers. Strings and the device module share one mutex, while language switches have
 * their own.
 */
#include "sdk/core/InternalLocalization.h"

#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/EngineResources.h"
#include "sdk/core/ZeltoCSV.h"

namespace Quorvel::Sdk::Core {
namespace {

// Path.GetExtension: from the last dot of the last segment, when it is not
// the last character.
std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot in a folder name does not count: "v1.2/ui" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot + 1 == path.size()) {
        return "";
    }
    return path.substr(dot);
}

std::string ResourcePath(const std::string& fileName) {
    std::string path = "ZSDK/Localization/" + fileName;
    const std::string ext = ExtensionOf(path);
    if (ext.empty())
        return path;
    // Each occurrence of the extension goes, not just the last: "a.csv/b.csv" becomes
    // "ZSDK/Localization/a/b".
    for (auto at = path.find(ext); at != std::string::npos; at = path.find(ext, at))
        path.erase(at, ext.size());
    return path;
}

}  // namespace

const std::shared_ptr<InternalLocalization>& InternalLocalization::Service() {
    static auto* service = new std::shared_ptr<InternalLocalization>(
        std::make_shared<InternalLocalization>());  // lives until the process ends
    return *service;
}

void InternalLocalization::Setup() {
    // Looked up before locking, so the module registry is not called with the mutex held.
    auto info = ModuleRegister::Service().Get<IRegisterNativePlatformInfo>(
        ServiceIdentifier::NativePlatformInfo);
    std::lock_guard lock(mutex_);
    NativePlatformInfo = std::move(info);
}

PlatformLanguage InternalLocalization::CurrentLanguage() {
    if (dynamicChanged_.load())
        return current_.load();
    std::shared_ptr<IRegisterNativePlatformInfo> info;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer is copied under the lock; the module itself is asked after the lock is
        // released.
        info = NativePlatformInfo;
    }
    return info ? info->CurrentLanguage() : current_.load();
}

std::string InternalLocalization::LanguageCode(PlatformLanguage language) {
    switch (language) {
        case PlatformLanguage::Chinese:
        case PlatformLanguage::ChineseSimplified:
            return "zh";
        case PlatformLanguage::ChineseTraditional:
            return "zh-hant";
        default:
            return "en";
    }
}

std::string InternalLocalization::CurrentLanguageCode() {
    return LanguageCode(CurrentLanguage());
}

std::string InternalLocalization::GetLocalizedString(const std::string& identifier) {
    if (identifier.empty())
        return "";
    // CurrentLanguage takes the mutex itself, so the key is built before locking. For "login" in
    // traditional Chinese it is "login#zh-hant"; the language part is lower-cased to match the
    // table headers, while the identifier stays case-sensitive.
    const std::string key = identifier + "#" + platform::ToLowerAscii(CurrentLanguageCode());
    std::lock_guard lock(mutex_);
    auto it = localizedStrings_.find(key);
    // A missing translation shows the identifier itself; no other language is tried.
    return it != localizedStrings_.end() ? it->second : identifier;
}

void InternalLocalization::SetLanguage(PlatformLanguage language) {
    {
        std::lock_guard lock(switchMutex_);
        // Choosing the language already in effect raises no event and leaves the override flag as
        // it was, so a device language still being followed stays followed.
        if (language == CurrentLanguage())
            return;
        // The language is stored before the flag; the other way round, a concurrent
        // CurrentLanguage could see the flag and return the old value.
        current_.store(language);
        dynamicChanged_.store(true);
    }
    // Raised after the switch lock is released, so a subscriber may call SetLanguage again.
    languageChanged_.Raise(CurrentLanguage());
}

void InternalLocalization::LoadStringsFromResources(const std::string& fileName) {
    if (fileName.empty())
        return;
    auto text = platform::EngineResources::LoadText(ResourcePath(fileName));
    if (!text) {
        Logger::Warning("本地化文件不存在，请检查语言文件 " + fileName +
                        " 是否存在于 Resources/ZSDK/Localization 目录下");
        return;
    }
    LoadTable(fileName, *text);
}

void InternalLocalization::LoadTable(const std::string& fileName, const std::string& text) {
    auto rows = ZeltoCSV::LoadText(text, ',');
    // A usable table needs the header row and at least one row of strings.
    if (rows.size() < 2) {
        Logger::Warning("本地化文件 " + fileName + " 解析失败，请检查文件格式");
        return;
    }
    std::vector<std::string> header;
    // Header cells become the language part of the keys, so " ZH-Hant " is stored as "zh-hant",
    // the form the lookup uses.
    for (const auto& cell : rows.front())
        header.push_back(platform::ToLowerAscii(platform::TrimAscii(cell)));
    if (header.size() < 2) {
        Logger::Warning("本地化文件 " + fileName + " 解析失败，列数必须大于 1");
        return;
    }
    // The header size is one past the last column and stands for "not found".
    std::size_t idColumn = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (platform::EqualsIgnoreCaseAscii(header[i], "Identifier")) {
            idColumn = i;
            break;
        }
    }
    if (idColumn == header.size()) {
        Logger::Warning("本地化文件 " + fileName + " 解析失败，缺少 Identifier 列");
        return;
    }
    // The message is collected under the lock and logged after it. A failure stops the loading,
    // but cells stored before it remain.
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t r = 1; r < rows.size() && failure.empty(); ++r) {
            const auto& row = rows[r];
            std::string identifier;
            for (std::size_t c = 0; c < row.size(); ++c) {
                // A row longer than the header is an error, reported with a one-based row number:
                // r = 1 is row 2. A shorter row is accepted and simply stores nothing for its
                // missing languages.
                if (c >= header.size()) {
                    failure = platform::Format("row {0} has {1} cells, the header has {2}", r + 1,
                                               row.size(), header.size());
                    break;
                }
                // Cells are read left to right and the key needs the identifier, so the Identifier
                // column has to precede the language columns.
                if (c == idColumn) {
                    identifier = row[c];
                } else {
                    // Assignment overwrites, so for a repeated key the row or file loaded last
                    // wins.
                    localizedStrings_[identifier + "#" + header[c]] = row[c];
                }
            }
        }
    }
    if (!failure.empty())
        Logger::Error(platform::Format("本地化文件 {0} 解析失败，{1}", fileName, failure));
}

void ZeltoLocalization::SetLanguage(PlatformLanguage language) {
    InternalLocalization::Service()->SetLanguage(language);
}

void ZSDKEngineLocalizeStringEvent::Awake() {
    // The callback captures this component, so the subscription is kept in a member and OnDestroy
    // resets it.
    languageSubscription_ = InternalLocalization::Service()->OnLanguageChangeEvents().Add(
        [this](PlatformLanguage language) { OnLanguageChanged(language); });
}

void ZSDKEngineLocalizeStringEvent::OnDestroy() {
    languageSubscription_.Reset();
}

void ZSDKEngineLocalizeStringEvent::OnLanguageChanged(PlatformLanguage /*language*/) {}

}  // namespace Quorvel::Sdk::Core
