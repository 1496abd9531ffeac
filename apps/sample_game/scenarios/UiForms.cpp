// Scenario "ui-forms": the account module's forms that nothing in the
// product opens yet, shown for a person (and the UI walk's shots:
// -- --frames out/frames --ui-script scripts/ui/forms.json). The gender and
// birthday form opens preset (FEMALE, 1995-08-17); a second Open with
// "male" and no date reuses it and changes nothing; Submit answers the
// preset values and the form stays open; "Not now" answers; the game closes
// it. Without the walk nothing presses the buttons and the scenario fails
// after 60 s.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "sdk/account/ui/AdditionalInfoView.h"

namespace sample {
namespace {

namespace Account = Quorvel::Sdk::Account;

// Time for the person (or the walk) to press a button.
constexpr std::int64_t kPressLimitMs = 60000;
constexpr const char* kGender = "FEMALE";
constexpr const char* kBirthday = "1995-08-17";

// What the form answered the game. Main thread.
struct FormAnswers {
    int commits = 0;
    std::string gender;
    std::string date;
    int nextTimes = 0;
};

std::size_t FormRoots() {
    return platform::Player::Current().FindRoots(Account::AdditionalInfoView::kObjectName).size();
}

bool Preset(Account::SDKUIAdditionalInfoView* view) {
    return view && view->femaleToggle && view->femaleToggle->IsOn() && view->maleToggle &&
           !view->maleToggle->IsOn() && view->dateText && view->dateText->text == kBirthday;
}

}  // namespace

platform::Task<void> UiFormsScenario(ScenarioRun& run) {
    using Account::AdditionalInfoView;
    auto answers = std::make_shared<FormAnswers>();
    // The walk may press before the scenario waits: the answers are noted after the wait.
    AdditionalInfoView::OnCommitAction = [answers](const std::string& gender, const std::string& date) {
        ++answers->commits;
        answers->gender = gender;
        answers->date = date;
    };
    AdditionalInfoView::OnNextTimeAction = [answers] { ++answers->nextTimes; };

    run.Step(std::string("the additional-info form opens preset (") + kGender + ", " + kBirthday + ")");
    AdditionalInfoView::Open(kGender, kBirthday);
    co_await platform::NextFrame();
    auto* view = AdditionalInfoView::View();
    run.Check(FormRoots() == 1 && AdditionalInfoView::IsLoaded(), "one form \"ZeltoAdditionalInfoView\"");
    run.Check(Preset(view), "FEMALE is on, MALE off, the birthday shown");

    run.Step("a second Open with \"male\" and no date");
    AdditionalInfoView::Open("male", "");
    co_await platform::NextFrame();
    run.Check(AdditionalInfoView::View() == view && FormRoots() == 1, "the same form is reused");
    run.Check(Preset(AdditionalInfoView::View()), "its preset is unchanged");

    run.Step("Submit answers the form's values");
    run.Note("press Submit (ZeltoAdditionalInfoView/Panel/Commit)");
    co_await run.WaitFor([&] { return answers->commits > 0; }, kPressLimitMs, "the commit action ran");
    run.Note("[game] commit: " + answers->gender + " " + answers->date);
    run.Check(answers->commits == 1 && answers->gender == kGender && answers->date == kBirthday,
              "once, with FEMALE and the birthday");
    run.Check(AdditionalInfoView::IsLoaded() && FormRoots() == 1, "the form stays open");

    run.Step("\"Not now\" answers the next-time action");
    run.Note("press Not now (ZeltoAdditionalInfoView/Panel/NextTime)");
    co_await run.WaitFor([&] { return answers->nextTimes > 0; }, kPressLimitMs, "the next-time action ran");
    run.Note("[game] next time");
    run.Check(answers->nextTimes == 1 && answers->commits == 1, "once, and no further commit");

    run.Step("the game closes the form");
    AdditionalInfoView::Close();
    co_await platform::NextFrame();
    run.Check(!AdditionalInfoView::IsLoaded() && FormRoots() == 0, "the form is gone");
    AdditionalInfoView::OnCommitAction = nullptr;
    AdditionalInfoView::OnNextTimeAction = nullptr;
}

}  // namespace sample
