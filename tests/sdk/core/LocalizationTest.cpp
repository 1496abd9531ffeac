/*
 * Checks how CSV text is split into rows and cells, and how such tables become strings looked up
 * by identifier in the current language. The CSV tests call ZeltoCSV::LoadText directly. The
 * LocalizationTest fixture writes table files under the resources folder, has InternalLocalization
 * load them by name, and reads back strings, language codes and log lines. Files must be written
 * before they are loaded, and the device language set on CoreWrapper counts until a test sets a
 * language itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/android/CoreWrapper.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;
using Rows = std::vector<std::vector<std::string>>;

struct CsvCase {
    const char* name;
    std::string text;
    Rows rows;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CsvCase.
// Printing the name keeps the very long cells out of the test output.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class ZeltoCsvTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ZeltoCsvTest, ReadsRowsAndCells) {
    EXPECT_EQ(ZeltoCSV::LoadText(GetParam().text, ','), GetParam().rows);
}

// The LongRow case joins two of these and a z into a single line of 10003 characters.
const std::string kLongCell(5000, 'x');

// Each separator ends a cell, and an empty cell left at the end of the line is dropped, so ",,"
// gives two cells, not three. Backslash escapes work only inside quotes. In c\" the backslash is
// therefore kept and the quote opens an empty quoted part. A closing quote ends its cell, which is
// why the e after "c,d" starts a new one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltoCsvTest,
    ::testing::Values(
        CsvCase{"Empty", "", {}}, CsvCase{"Simple", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"CrLfEndsALineOnce", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"LoneCarriageReturn", "a\rb", {{"a"}, {"b"}}},
        CsvCase{"BlankLinesGiveNoRows", "\n\na\n\r\n\nb\n", {{"a"}, {"b"}}},
        CsvCase{"TrailingSeparatorDropsTheEmptyLastCell", "x,y,\n", {{"x", "y"}}},
        CsvCase{"TwoSeparatorsGiveTwoEmptyCells", ",,\n", {{"", ""}}},
        CsvCase{"EmptyCellInTheMiddle", "a,,c", {{"a", "", "c"}}},
        CsvCase{"QuotedSeparator", "\"a,b\",c", {{"a,b", "c"}}},
        CsvCase{"DoubledQuotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        CsvCase{"BackslashQuoteInQuotes", "\"a\\\"b\"", {{"a\"b"}}},
        CsvCase{"BackslashNInQuotes", "\"line1\\nline2\"", {{"line1\nline2"}}},
        CsvCase{"LineEndsKeptInQuotes", "\"a\r\nb\",c", {{"a\r\nb", "c"}}},
        CsvCase{"BackslashOrdinaryOutsideQuotes", "a\\nb,c\\\"", {{"a\\nb", "c\\"}}},
        CsvCase{"QuoteInsideACell", "ab\"c,d\"e", {{"abc,d", "e"}}},
        CsvCase{"EmptyQuotedCell", "a,\"\",b", {{"a", "", "b"}}},
        CsvCase{"UnterminatedQuoteKeepsTheRest", "a,\"b\nc", {{"a", "b\nc"}}},
        CsvCase{"Utf8Cells", "登录,로그인\n", {{"登录", "로그인"}}},
        CsvCase{"LongRow", kLongCell + "," + kLongCell + ",z", {{kLongCell, kLongCell, "z"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZeltoCsvOtherSeparatorTest, OnlyTheGivenSeparatorSplits) {
    EXPECT_EQ(ZeltoCSV::LoadText("a;b,c\n", ';'), (Rows{{"a", "b,c"}}));
}

// Tables in the player's resources folder, device language from the Linux Android side.
class LocalizationTest : public testsupport::SdkFixture {
protected:
    // The order matters: Loc() dereferences the registered service, so the core modules must be
    // registered before Setup is called on it. With zh-CN as device language, the tests start out
    // in Chinese.
    void SetUp() override {
        SdkFixture::SetUp();
        host::android::CoreWrapper::Instance().SetLanguage("zh-CN");
        ZeltoInitializer::SetDebugLog(true);
        RegisterCoreModules();
        Loc().Setup();
    }
    InternalLocalization& Loc() { return *InternalLocalization::Service(); }
    // Binary mode keeps the line ends exactly as given. An existing file is overwritten, and the
    // temporary stream closes at the end of its statement, so the text is complete on disk before
    // a load follows.
    void WriteTable(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_.Path() / "Resources" / "ZSDK" / "Localization" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
};

TEST_F(LocalizationTest, LooksUpTheCurrentLanguageWithTheIdentifierAsFallback) {
    WriteTable("account_ui_i18n.csv",
               "Identifier,zh,zh-hant,en\n"
               "login,登录,登錄,Login\n"
               "only_en,,,English only\n"
               " padded ,  两边 ,\t,x\n");
    Loc().LoadStringsFromResources("account_ui_i18n");

    EXPECT_EQ(Loc().CurrentLanguage(), PlatformLanguage::Chinese);
    EXPECT_EQ(Loc().GetLocalizedString("login"), "登录");
    EXPECT_EQ(Loc().GetLocalizedString("only_en"), "");  // stored empty cell
    // Data cells are kept as read, spaces and all.
    EXPECT_EQ(Loc().GetLocalizedString(" padded "), "  两边 ");
    // Identifiers are matched exactly, so the name without its spaces is unknown and comes back as
    // itself.
    EXPECT_EQ(Loc().GetLocalizedString("padded"), "padded");
    EXPECT_EQ(Loc().GetLocalizedString("unknown"), "unknown");
    EXPECT_EQ(Loc().GetLocalizedString(""), "");

    struct Case {
        PlatformLanguage language;
        const char* code;
        const char* login;
    };
    // Japanese has no column of its own and uses the en code, while ChineseSimplified shares zh
    // with plain Chinese.
    for (const Case& c : {Case{PlatformLanguage::ChineseTraditional, "zh-hant", "登錄"},
                          Case{PlatformLanguage::English, "en", "Login"},
                          Case{PlatformLanguage::Japanese, "en", "Login"},
                          Case{PlatformLanguage::ChineseSimplified, "zh", "登录"}}) {
        // The table is not loaded again between languages, so loading must keep all the language
        // columns and not just the current one.
        Loc().SetLanguage(c.language);
        EXPECT_EQ(Loc().CurrentLanguageCode(), c.code);
        EXPECT_EQ(Loc().GetLocalizedString("login"), c.login);
    }
}

// The current language is Chinese and the table has only an en column. The lookup then yields the
// identifier, not the English text.
TEST_F(LocalizationTest, NoFallbackToAnotherLanguage) {
    WriteTable("t.csv", "identifier,en\nonly,English\n");
    Loc().LoadStringsFromResources("t");
    EXPECT_EQ(Loc().GetLocalizedString("only"), "only");
}

TEST_F(LocalizationTest, HeaderCellsAreTrimmedAndCaseIsIgnored) {
    // Spaces, tabs and letter case vary in the header alone; unlike the header, data cells are not
    // trimmed.
    for (const char* header :
         {" IDENTIFIER , ZH ,En ", "identifier,zh,en", "\tIdentifier\t,Zh,EN"}) {
        WriteTable("h.csv", std::string(header) + "\nk,中,E\n");
        Loc().LoadStringsFromResources("h");
        EXPECT_EQ(Loc().GetLocalizedString("k"), "中") << header;
    }
}

TEST_F(LocalizationTest, CellsLeftOfTheIdentifierColumnAreUnreachable) {
    WriteTable("left.csv", "zh,Identifier\n左,k\n");
    Loc().LoadStringsFromResources("left");
    // The zh cell stands before the identifier in its row, so it is not stored for k and the
    // lookup falls back to the identifier.
    EXPECT_EQ(Loc().GetLocalizedString("k"), "k");
}

TEST_F(LocalizationTest, LaterRowsAndFilesWinAndAFileNameMayCarryItsExtension) {
    WriteTable("a.csv", "Identifier,zh\nk,first\nk,second\n");
    WriteTable("b.txt", "Identifier,zh\nk,third\n");
    Loc().LoadStringsFromResources("a");
    EXPECT_EQ(Loc().GetLocalizedString("k"), "second");
    // The strings of table a stay loaded; loading b replaces the value of the identifier they
    // share.
    Loc().LoadStringsFromResources("b.txt");
    EXPECT_EQ(Loc().GetLocalizedString("k"), "third");
    // Every occurrence of the extension goes.
    WriteTable("c.csv", "Identifier,zh\nk,fourth\n");
    // The name shrinks from c.txt.txt to c, which then finds c.csv although the extension given
    // was a different one.
    Loc().LoadStringsFromResources("c.txt.txt");
    EXPECT_EQ(Loc().GetLocalizedString("k"), "fourth");
}

TEST_F(LocalizationTest, ALongRowStopsLoadingWithOneErrorLine) {
    // The header has two columns and row b has three cells. Its second cell is stored before the
    // third one stops the load, so row c is not read and its lookup gives the identifier.
    WriteTable("long.csv", "Identifier,zh\na,甲\nb,乙,extra\nc,丙\n");
    Loc().LoadStringsFromResources("long");
    EXPECT_EQ(Loc().GetLocalizedString("a"), "甲");
    EXPECT_EQ(Loc().GetLocalizedString("b"), "乙");  // cells before the extra one stay
    EXPECT_EQ(Loc().GetLocalizedString("c"), "c");
    const auto lines = CoreLines();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 is a starts-with test; the rest of the message is left
    // open.
    EXPECT_EQ(lines[0].rfind("本地化文件 long 解析失败，", 0), 0u) << lines[0];
    EXPECT_EQ(logs_->Lines().back().level, platform::LogLevel::Error);
}

// When file is null nothing is written and text is ignored, which is how the cases without a file
// are set up.
struct LoadProblem {
    const char* name;
    const char* file;  // written under Localization/, or nullptr
    const char* text;
    const char* load;
    const char* warning;
};

void PrintTo(const LoadProblem& p, std::ostream* os) {
    *os << p.name;
}

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added here.
class LocalizationWarningTest : public LocalizationTest,
                                public ::testing::WithParamInterface<LoadProblem> {};

TEST_P(LocalizationWarningTest, LogsTheWarningAndLoadsNothing) {
    const auto& p = GetParam();
    if (p.file)
        WriteTable(p.file, p.text);
    Loc().LoadStringsFromResources(p.load);
    // Comparing the whole list also proves that there was exactly one line, so the setup itself
    // must not log any core line.
    EXPECT_EQ(CoreLines(), (std::vector<std::string>{p.warning}));
    EXPECT_EQ(logs_->Lines().back().level, platform::LogLevel::Warning);
    EXPECT_EQ(Loc().GetLocalizedString("k"), "k");
}

// A name that climbs out of the folder gets the same message as a missing file, with the name as
// it was passed. A usable table needs at least one row below the header, more than one column and
// an Identifier column, and each of these has its own message.
INSTANTIATE_TEST_SUITE_P(
    Problems, LocalizationWarningTest,
    ::testing::Values(LoadProblem{"Missing", nullptr, "", "nothing_here",
                                  "本地化文件不存在，请检查语言文件 nothing_here 是否存在于 "
                                  "Resources/ZSDK/Localization 目录下"},
                      LoadProblem{"OutsideTheFolder", nullptr, "", "../../escape",
                                  "本地化文件不存在，请检查语言文件 ../../escape 是否存在于 "
                                  "Resources/ZSDK/Localization 目录下"},
                      LoadProblem{"OnlyAHeader", "only.csv", "Identifier,zh\n", "only",
                                  "本地化文件 only 解析失败，请检查文件格式"},
                      LoadProblem{"OneColumn", "one.csv", "Identifier\nk\n", "one",
                                  "本地化文件 one 解析失败，列数必须大于 1"},
                      LoadProblem{"NoIdentifierColumn", "noid.csv", "key,zh\nk,值\n", "noid",
                                  "本地化文件 noid 解析失败，缺少 Identifier 列"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty name returns silently, whereas an unknown name logs a warning.
TEST_F(LocalizationTest, AnEmptyFileNameDoesNothing) {
    Loc().LoadStringsFromResources("");
    EXPECT_TRUE(CoreLines().empty());
}

TEST_F(LocalizationTest, LanguageChangeEventOnlyWhenTheLanguageDiffers) {
    // Declared before the subscription so that it is destroyed after it, because the handler
    // writes to it by reference.
    std::vector<PlatformLanguage> seen;
    auto subscription =
        Loc().OnLanguageChangeEvents().Add([&](PlatformLanguage l) { seen.push_back(l); });

    Loc().SetLanguage(PlatformLanguage::Chinese);  // the device language: no change
    // The static call acts on the same service, so the handler sees it. Chinese and
    // ChineseSimplified are different values although both use the zh code, so this counts as a
    // change.
    ZeltoLocalization::SetLanguage(PlatformLanguage::ChineseSimplified);
    Loc().SetLanguage(PlatformLanguage::ChineseSimplified);
    EXPECT_EQ(seen, (std::vector<PlatformLanguage>{PlatformLanguage::ChineseSimplified}));

    // Once set, the device language is not asked again.
    host::android::CoreWrapper::Instance().SetLanguage("en-US");
    EXPECT_EQ(Loc().CurrentLanguage(), PlatformLanguage::ChineseSimplified);
}

TEST_F(LocalizationTest, TheDeviceLanguageIsAskedAtEveryReadUntilOneIsSet) {
    host::android::CoreWrapper::Instance().SetLanguage("zh-TW");
    EXPECT_EQ(Loc().CurrentLanguage(), PlatformLanguage::ChineseTraditional);
    EXPECT_EQ(Loc().CurrentLanguageCode(), "zh-hant");
    // A language without a code of its own reads as en.
    host::android::CoreWrapper::Instance().SetLanguage("fr-FR");
    EXPECT_EQ(Loc().CurrentLanguageCode(), "en");
}

TEST_F(LocalizationTest, TextComponentFollowsLanguageChangesWhileItLives) {
    auto object = P().CreateObject("label");
    object->AddComponent<ZSDKEngineLocalizeStringEvent>();
    EXPECT_TRUE(Loc().OnLanguageChangeEvents().HasHandlers());
    P().Destroy(*object);
    // The handler is expected to be gone once a frame has run after Destroy.
    P().RunFrame(16);
    EXPECT_FALSE(Loc().OnLanguageChangeEvents().HasHandlers());
}

// Uses a bare instance without the fixture: nothing is registered here and Setup is not called, so
// the language has to come from the built-in default.
TEST(LocalizationBeforeSetupTest, EnglishUntilTheDeviceModuleIsKnown) {
    InternalLocalization localization;
    EXPECT_EQ(localization.CurrentLanguage(), PlatformLanguage::English);
    EXPECT_EQ(localization.Identifier(), "quorvel.sdk.internal.localization");
    EXPECT_EQ(localization.Level(), 980);
}

}  // namespace
