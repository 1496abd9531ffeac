// Scenario "ui-forms": the account module's forms that nothing in the
// product opens yet, shown for a person (and the UI walk's shots:
// -- --frames out/frames --ui-script scripts/ui/forms.json). The gender and
// birthday form opens preset (FEMALE, 1995-08-17); a second Open with
// "male" and no date reuses it and changes nothing; Submit answers the
// preset values and the form stays open; "Not now" answers; the game closes
// it. Then the binding window's one-step forms: the phone form
// (BindViewUI::OpenPhoneUI) and the e-mail form (OpenEmailUI), each closed
// by its × button; the window's handler here only records, so nothing is
// sent. Without the walk nothing presses the buttons and the scenario
// fails after 60 s.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/ui/AdditionalInfoView.h"
#include "sdk/account/ui/BindViewUI.h"
#include "sdk/account/ui/SDKUIBindView.h"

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

// The binding window's handler for the shots: counts the closes, records
// any other call (none is expected: the one-step forms send nothing).
class RecordingBindHandler final : public Account::IBindViewUIHandler {
public:
    bool IsForedBindPhone() const override { return false; }
    void CloseUI() override { ++closes; }
    void ForedBindAccountWithPhone(const std::string&, const std::string&) override { ++others; }
    void NewForedBindAccountWithPhone(const std::string&, const std::string&,
                                      std::function<void(const Quorvel::Sdk::Core::ServiceError&)>) override {
        ++others;
    }
    void BindAccountWithPhone(Account::InnerTokenPtr, const std::string&, const std::string&) override {
        ++others;
    }
    void BindAccountWithEmail(Account::InnerTokenPtr, const std::string&, const std::string&,
                              const std::string&) override {
        ++others;
    }
    void SendVerificationCode(const std::string&, Account::CodeCategory, Account::CodeAction,
                              std::function<void(Account::SendCodeStatus)>) override {
        ++others;
    }

    int closes = 0;
    int others = 0;
};

bool Shown(const platform::ComponentRef<platform::ui::InputField>& field) {
    const auto* f = field.Get();
    return f && platform::ui::UiDriver::IsVisible(f->Owner());
}

std::size_t BindRoots() {
    return platform::Player::Current().FindRoots(Account::BindViewUI::kObjectName).size();
}

// One one-step form: opened, checked, closed by the walk's click on ×.
platform::Task<void> ShowBindForm(ScenarioRun& run, Account::BindViewUI& window, RecordingBindHandler& handler,
                                  bool email) {
    const int closes = handler.closes;
    if (email)
        window.OpenEmailUI();
    else
        window.OpenPhoneUI();
    co_await platform::NextFrame();
    auto* form = window.View();
    run.Check(form && BindRoots() == 1, "one window \"ZeltoBindView\"");
    if (form && email) {
        run.Check(Shown(form->emailInputField) && Shown(form->pwdInputField) && Shown(form->codeInputField) &&
                      !Shown(form->phoneInputField),
                  "the e-mail, password and code fields, no phone field");
    } else if (form) {
        run.Check(Shown(form->phoneInputField) && Shown(form->codeInputField) && !Shown(form->emailInputField) &&
                      !Shown(form->pwdInputField),
                  "the phone and code fields, no e-mail or password field");
    }
    run.Note("press × (ZeltoBindView/OldBindView/Close)");
    co_await run.WaitFor([&] { return handler.closes > closes; }, kPressLimitMs, "the close button asked to close");
    window.Close();
    co_await platform::NextFrame();
    run.Check(!window.IsLoaded() && BindRoots() == 0, "the window is gone");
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

    RecordingBindHandler handler;
    Account::BindViewUI window(handler);
    run.Step("the binding window's one-step phone form");
    co_await ShowBindForm(run, window, handler, false);
    run.Step("the binding window's one-step e-mail form");
    co_await ShowBindForm(run, window, handler, true);
    run.Check(handler.closes == 2 && handler.others == 0, "nothing but the two closes reached the handler");
}

}  // namespace sample
