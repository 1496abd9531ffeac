/*
 * Each fake appends one line per call to a journal it co-owns, so a test that hands the same
 * pointer to all of them can check the order of calls across window, toasts, loader and binding
 * window. The login window also forwards to its base class after journaling, while the other fakes
 * stop at the journal. The pointer is dereferenced unchecked, so it must not be null.
 */
#pragma once
// Recording stand-ins of the login window, the toasts and the loading
// indicator, sharing one journal: "Open", "JumpTo <state> <extra>",
// "Close", "Toast <Normal|Success|Fail|Warning> <seconds> <text>",
// "Loader show", "Loader hide", and the binding window's "BindView
// <OpenForedPhoneUI|OpenEmailUI|OpenPhoneUI|Close>". The window keeps the
// headless window's state (IsLoaded, the same-page rule, PageChanged).
// Main thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Format.h"
#include "sdk/account/ui/BindViewUI.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/LoginUI.h"
#include "sdk/account/ui/ToastUI.h"

namespace testsupport {

using UiJournal = std::shared_ptr<std::vector<std::string>>;

class RecordingLoginUI final : public Quorvel::Sdk::Account::LoginUI {
public:
    RecordingLoginUI(Quorvel::Sdk::Account::ILoginUIHandler& handler, UiJournal journal)
        : LoginUI(handler), journal_(std::move(journal)) {}
    void Open() override {
        // Journaled before the base call, so lines that call may cause in the same journal come
        // after this one.
        journal_->push_back("Open");
        LoginUI::Open();
    }
    void JumpTo(const Quorvel::Sdk::Account::LoginUIPage& page) override {
        // The page state appears as its enum number, so renumbering the enum changes the expected
        // lines. A jump that the base then ignores is still journaled.
        journal_->push_back(platform::Format("JumpTo {0} {1}", static_cast<int>(page.PageState),
                                             page.Extra));
        LoginUI::JumpTo(page);
    }
    void Close() override {
        journal_->push_back("Close");
        LoginUI::Close();
    }

private:
    UiJournal journal_;
};

class RecordingToastUI final : public Quorvel::Sdk::Account::ToastUI {
public:
    explicit RecordingToastUI(UiJournal journal) : journal_(std::move(journal)) {}
    void Show(const std::string& message, float duration,
              Quorvel::Sdk::Account::ToastStyle style) override {
        static const char* const kStyles[] = {"Normal", "Success", "Fail"};
        // The style's numeric value is the index into the names, so their order must follow the
        // enum.
        Record(kStyles[static_cast<int>(style)], message, duration);
    }
    void ShowSuccess(const std::string& message, float duration) override {
        Record("Success", message, duration);
    }
    void ShowFail(const std::string& message, float duration) override {
        Record("Fail", message, duration);
    }
    void ShowWarning(const std::string& message, float duration) override {
        Record("Warning", message, duration);
    }

private:
    void Record(const char* style, const std::string& message, float duration) {
        // The text goes last, after style and duration, because it may contain spaces itself.
        journal_->push_back(platform::Format("Toast {0} {1} {2}", style, duration, message));
    }
    UiJournal journal_;
};

class RecordingLoader final : public Quorvel::Sdk::Account::Loader {
public:
    explicit RecordingLoader(UiJournal journal) : journal_(std::move(journal)) {}
    // Nothing is paired or counted: two shows in a row give two lines.
    void ShowIndicator() override { journal_->push_back("Loader show"); }
    void HideIndicator() override { journal_->push_back("Loader hide"); }

private:
    UiJournal journal_;
};

// The handler only goes to the base constructor; none of these overrides calls it or the base, so
// opening a page here leaves just the journal line.
class RecordingBindViewUI final : public Quorvel::Sdk::Account::BindViewUI {
public:
    RecordingBindViewUI(Quorvel::Sdk::Account::IBindViewUIHandler& handler, UiJournal journal)
        : BindViewUI(handler), journal_(std::move(journal)) {}
    void OpenForedPhoneUI() override { journal_->push_back("BindView OpenForedPhoneUI"); }
    void OpenEmailUI() override { journal_->push_back("BindView OpenEmailUI"); }
    void OpenPhoneUI() override { journal_->push_back("BindView OpenPhoneUI"); }
    void Close() override { journal_->push_back("BindView Close"); }

private:
    UiJournal journal_;
};

}  // namespace testsupport
