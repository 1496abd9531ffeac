// The gender and birthday form: presets, what a commit answers, the second
// Open, Close, and the main-thread entry.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/android/CoreClasses.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ui/AccountUi.h"
#include "sdk/account/ui/AdditionalInfoView.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"

namespace {

using Quorvel::Sdk::Account::AdditionalInfoView;
using Quorvel::Sdk::Account::SDKUIAdditionalInfoView;

// What the form's two actions heard, one text per call.
struct Heard {
    // Grows until a test clears it, so repeated clicks show up as repeated entries.
    std::vector<std::string> calls;
    // The actions are static and outlive a test, yet they capture this object. TearDown has to
    // reset them before it is destroyed.
    void Listen() {
        AdditionalInfoView::OnCommitAction = [this](const std::string& gender, const std::string& date) {
            // The brackets make blanks around the date visible, so a date that was not trimmed
            // would not match.
            calls.push_back("commit " + gender + " [" + date + "]");
        };
        AdditionalInfoView::OnNextTimeAction = [this] { calls.push_back("next time"); };
    }
};

class AdditionalInfoViewTest : public accounttest::AccountUiFixture {
protected:
    // Both actions point into heard_, which dies with the fixture. Left in place, they would be
    // called by a form of a later test through a dangling pointer.
    void TearDown() override {
        AdditionalInfoView::OnCommitAction = nullptr;
        AdditionalInfoView::OnNextTimeAction = nullptr;
        AccountUiFixture::TearDown();
    }
    static std::string Path(const std::string& below) {
        return std::string(AdditionalInfoView::kObjectName) + "/Panel/" + below;
    }
    // A click through the real input on the widget's centre, then a frame.
    void Click(const std::string& below) {
        std::string error;
        // A failed ASSERT leaves this helper but not the test that called it, which runs on with
        // the click missing.
        ASSERT_TRUE(platform::ui::UiDriver::Click(Path(below), &error)) << error;
        Frames(1);
    }
    void OpenWith(const std::string& gender, const std::string& date) {
        AdditionalInfoView::Open(gender, date);
        Frames(1);
    }
    // Dereferences without a check, so use it and the three readers below while a form is open.
    SDKUIAdditionalInfoView& View() { return *AdditionalInfoView::View(); }
    bool Male() { return View().maleToggle->IsOn(); }
    bool Female() { return View().femaleToggle->IsOn(); }
    std::string Date() { return View().dateText->text; }
    // Counts the objects in the Player, independent of what IsLoaded and View report, and so finds
    // a form that was left behind or made twice.
    std::size_t Forms() { return P().FindRoots(AdditionalInfoView::kObjectName).size(); }

    Heard heard_;
};

// A commit needs a gender and a date that is not blank. "   " trims to nothing and counts as no
// date, and "male" matches neither toggle, so both rows expect silence.
TEST_F(AdditionalInfoViewTest, CommitAnswersOnlyACompleteFormWithTheTrimmedDate) {
    const struct Case {
        const char* name;
        const char* gender;
        const char* date;
        const char* click;   // a gender toggle clicked before the commit, or null
        const char* answer;  // null: the commit does nothing
    } cases[] = {
        {"male", "MALE", "1990-01-01", nullptr, "commit MALE [1990-01-01]"},
        {"female, date trimmed", "FEMALE", " \t2000-02-29\xE3\x80\x80", nullptr, "commit FEMALE [2000-02-29]"},
        {"a date of blanks only", "MALE", "   ", nullptr, nullptr},
        {"no date preset", "FEMALE", "", nullptr, nullptr},
        {"no gender", "", "1990-01-01", nullptr, nullptr},
        {"lower-case gender presets nothing", "male", "1990-01-01", nullptr, nullptr},
        {"no gender, then the player picks one", "", "1990-01-01", "Gender/Female", "commit FEMALE [1990-01-01]"},
        {"the group keeps one gender", "MALE", "1990-01-01", "Gender/Female", "commit FEMALE [1990-01-01]"},
    };
    heard_.Listen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard_.calls.clear();
        // Opening again would reuse the form and keep its old values where a preset is empty.
        // Without Close, the row without a date would inherit the one of the row before and
        // answer.
        AdditionalInfoView::Close();
        OpenWith(c.gender, c.date);
        ASSERT_NE(AdditionalInfoView::View(), nullptr);
        if (c.click)
            Click(c.click);
        Click("Commit");
        // The second click shows that a commit neither locks nor empties the form: a complete one
        // answers twice with the same text.
        Click("Commit");
        const std::vector<std::string> expected =
            c.answer ? std::vector<std::string>{c.answer, c.answer} : std::vector<std::string>{};
        EXPECT_EQ(heard_.calls, expected);
        // The form stays open: closing it is the caller's task.
        EXPECT_TRUE(AdditionalInfoView::IsLoaded());
        EXPECT_TRUE(platform::ui::UiDriver::IsVisible(View().Owner()));
    }
}

TEST_F(AdditionalInfoViewTest, ASecondOpenReusesTheFormAndPresetsOnTop) {
    OpenWith("MALE", "1990-01-01");
    auto* first = AdditionalInfoView::View();
    EXPECT_TRUE(Male());
    EXPECT_FALSE(Female());

    // Neither argument is usable, one for its case and one for being empty, so the gender and date
    // of the first Open have to stay.
    OpenWith("male", "");
    EXPECT_EQ(AdditionalInfoView::View(), first);
    EXPECT_EQ(Forms(), 1u);
    EXPECT_TRUE(Male());
    EXPECT_EQ(Date(), "1990-01-01");

    // Valid presets do replace the old ones. Turning Female on also turns Male off, as one gender
    // can be chosen at a time.
    OpenWith("FEMALE", "2001-03-04");
    EXPECT_EQ(AdditionalInfoView::View(), first);
    EXPECT_FALSE(Male());
    EXPECT_TRUE(Female());
    EXPECT_EQ(Date(), "2001-03-04");
}

TEST_F(AdditionalInfoViewTest, NextTimeAndTheDateButtonAnswerNothingElse) {
    OpenWith("FEMALE", "1990-01-01");
    // Nobody listens yet: the buttons do nothing.
    Click("NextTime");
    // Both actions are still null here, so the click has no one to call.
    Click("Commit");
    heard_.Listen();
    // The date button reaches neither action and leaves the date as it was.
    Click("Birthday/Date");
    EXPECT_TRUE(heard_.calls.empty());
    EXPECT_EQ(Date(), "1990-01-01");
    Click("NextTime");
    // One entry in all: the clicks made before Listen were dropped, not kept for later.
    EXPECT_EQ(heard_.calls, std::vector<std::string>{"next time"});
    EXPECT_TRUE(AdditionalInfoView::IsLoaded());
}

TEST_F(AdditionalInfoViewTest, CloseDestroysTheFormAndTheNextOpenMakesAFreshOne) {
    OpenWith("MALE", "1990-01-01");
    AdditionalInfoView::Close();
    // The loaded state changes at once, while the object itself is looked for after a frame.
    EXPECT_FALSE(AdditionalInfoView::IsLoaded());
    EXPECT_EQ(AdditionalInfoView::View(), nullptr);
    Frames(1);
    EXPECT_EQ(Forms(), 0u);
    AdditionalInfoView::Close();  // nothing to close
    Frames(1);

    // Empty presets would leave old values alone, so blank toggles and an empty date prove that
    // this is a new form.
    OpenWith("", "");
    ASSERT_NE(AdditionalInfoView::View(), nullptr);
    EXPECT_EQ(Forms(), 1u);
    EXPECT_FALSE(Male());
    EXPECT_FALSE(Female());
    EXPECT_EQ(Date(), "");
}

TEST_F(AdditionalInfoViewTest, AFormDestroyedElsewhereIsMadeAgainByTheNextOpen) {
    OpenWith("MALE", "1990-01-01");
    // Destroys the object behind the back of AdditionalInfoView. The next Open must notice that
    // its form is gone instead of presetting a dead one.
    P().Destroy(View().Owner());
    Frames(1);
    ASSERT_EQ(Forms(), 0u);

    OpenWith("FEMALE", "2001-03-04");
    ASSERT_NE(AdditionalInfoView::View(), nullptr);
    EXPECT_EQ(Forms(), 1u);
    EXPECT_TRUE(Female());
    EXPECT_EQ(Date(), "2001-03-04");
}

TEST_F(AdditionalInfoViewTest, OpenAndCloseFromAWorkerThreadRunAtTheNextFrameInOrder) {
    // The thread is joined before any check, so both calls have been made and what remains is
    // their work on the main thread.
    std::thread([] {
        AdditionalInfoView::Open("MALE", "1990-01-01");
        AdditionalInfoView::Open("", "2001-03-04");
    }).join();
    EXPECT_EQ(Forms(), 0u);
    Frames(1);
    ASSERT_NE(AdditionalInfoView::View(), nullptr);
    // The result depends on the order. First MALE with 1990-01-01 is set, then the empty gender
    // keeps MALE and the date becomes 2001-03-04. The other way round the date would end as
    // 1990-01-01.
    EXPECT_TRUE(Male());
    EXPECT_EQ(Date(), "2001-03-04");

    std::thread([] { AdditionalInfoView::Close(); }).join();
    // Close has returned on the worker, but the form lives until the main thread runs a frame.
    EXPECT_TRUE(AdditionalInfoView::IsLoaded());
    Frames(2);
    EXPECT_FALSE(AdditionalInfoView::IsLoaded());
    EXPECT_EQ(Forms(), 0u);
}

// A Player whose resources lack the form.
class AdditionalInfoWithoutResourceTest : public testsupport::UiFixture {
protected:
    // Built on UiFixture and not on AccountUiFixture, so the shipped assets folder is not set. The
    // types are registered all the same, which leaves the resource as the one thing Open lacks.
    void SetUp() override {
        UiFixture::SetUp();
        host::android::RegisterCoreClasses();
        Quorvel::Sdk::Account::RegisterAccountUi();
    }
};

TEST_F(AdditionalInfoWithoutResourceTest, OpenLogsTheMissingResourceAndLoadsNothing) {
    AdditionalInfoView::Open("MALE", "1990-01-01");
    P().RunFrame(16);
    EXPECT_FALSE(AdditionalInfoView::IsLoaded());
    EXPECT_EQ(AdditionalInfoView::View(), nullptr);
    EXPECT_EQ(Logs().Matching(std::string("\"") + AdditionalInfoView::kResource + "\" is missing").size(), 1u);
    // Close after a failed Open finds nothing to close.
    AdditionalInfoView::Close();
}

}  // namespace
