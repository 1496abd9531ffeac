// The account module's string table as the player ships it: every key the
// account services use, in each language, with its arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sdk/core/InternalLocalization.h"
#include "tests/sdk/account/AccountFixture.h"

namespace {

namespace Core = Quorvel::Sdk::Core;

class StringTableTest : public accounttest::AccountFixture {};

TEST_F(StringTableTest, EveryKeyInEveryLanguageKeepsItsArguments) {
    const std::filesystem::path rel = "Resources/ZSDK/Localization/account_ui_i18n.csv";
    // The copy keeps the relative path the table has in the shipped assets. copy_file does not
    // create missing directories, so the parent has to exist first.
    std::filesystem::create_directories((assetsDir_.Path() / rel).parent_path());
    std::filesystem::copy_file(std::filesystem::path(QUORVEL_ACCOUNT_UI_ASSETS) / rel,
                               assetsDir_.Path() / rel);
    auto localization = Core::InternalLocalization::Service();
    localization->LoadStringsFromResources("account_ui_i18n");
    struct Key {
        const char* identifier;
        int arguments;
    };
    // The number counts placeholders from {0} upwards: 3 requires {0}, {1} and {2}, while 1
    // requires {0} and forbids {1} and {2}.
    const std::vector<Key> keys = {
        {"account.message.account.expired", 0},   {"message.account.delete.tips.afterlogin", 3},
        {"account.page.block.hours", 1},          {"account.page.block.forever", 0},
        {"account.message.code.send.succeeded", 0}, {"account.message.code.send.failed", 0},
        {"account.login.tips.phone.empty", 0},      {"account.login.tips.phone.invalid", 0},
        {"account.login.tips.email.empty", 0},      {"account.login.tips.email.invalid", 0},
        {"account.login.tips.password.empty", 0},   {"account.login.tips.password.length.require", 0},
        {"account.page.login.code.title", 0},       {"account.login.sending.code.title", 0},
    };
    std::vector<std::string> seen;
    for (const auto language : {Core::PlatformLanguage::ChineseSimplified,
                                Core::PlatformLanguage::ChineseTraditional,
                                Core::PlatformLanguage::English}) {
        localization->SetLanguage(language);
        for (const auto& key : keys) {
            const std::string text = localization->GetLocalizedString(key.identifier);
            // A text equal to its own key counts as a missing translation; the comparison is by
            // content, as one side is a std::string.
            EXPECT_NE(text, key.identifier) << key.identifier;
            EXPECT_FALSE(text.empty()) << key.identifier;
            for (int i = 0; i < 3; ++i) {
                // Checks both directions, so a lost placeholder fails as well as a surplus one.
                // Only {0} to {2} are looked at; a key with more arguments needs a longer loop.
                EXPECT_EQ(text.find("{" + std::to_string(i) + "}") != std::string::npos,
                          i < key.arguments)
                    << key.identifier << ": " << text;
            }
            seen.push_back(text);
        }
    }
    // Texts are appended language by language, 14 keys each, so seen[0] and seen[14] are the first
    // key in simplified and in traditional Chinese. Equal texts would mean that SetLanguage had no
    // effect.
    EXPECT_NE(seen[0], seen[keys.size()]) << "the languages differ";
    EXPECT_TRUE(Logs().Matching("本地化文件").empty());
}

}  // namespace
