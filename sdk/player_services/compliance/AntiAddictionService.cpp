/*
 * Decides from the player's real-name status whether play may go on, and drives the poll,
 * countdown, dialogs and observers accordingly. Login fills CerModel from the account's extra
 * data; ExecuteAntiAddiction or StartChildProtectionRules then picks a branch, and later poll
 * answers update the model and renew or end the countdown. Full mode opens the view and alerts,
 * while ViewLess reports through observers and the log. Request and timer callbacks that need the
 * service hold alive_ weakly, and the destructor nulls its target, so late answers do not reach a
 * destroyed service. State is unlocked and belongs to the main thread.
 */
#include "sdk/player_services/compliance/AntiAddictionService.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "platform/ui/TypeRegistry.h"
#include "platform/ui/UIResource.h"
#include "sdk/player_services/compliance/ComplianceLogger.h"
#include "sdk/player_services/compliance/SDKUIComplianceView.h"

namespace Quorvel::Sdk::Compliance {

namespace {

constexpr const char* kHealthTitle = "健康系统提示";
constexpr const char* kKnown = "我知道了";
constexpr const char* kNoPlayTimeContent =
    "尊敬的用户，根据国家最新发布的游戏防沉迷规定，不满 18 岁的未成年人仅能在周五、周六、周日和法定节假日 20 时至 21  "
    "时登录游戏。为了您的身心健康，请合理安排时间。";
constexpr const char* kTimeUpContent = "您好，防沉迷时间已到，该账号将退出游戏。请您注意休息。";

void CheckMainThread() {
    // Passes when there is no current player, and disappears entirely in builds with NDEBUG.
    assert(!platform::Player::HasCurrent() || platform::Player::Current().MainThread().IsMainThread());
}

std::shared_ptr<Core::IRegisterAccountService> Account() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
}

// Runs one observer's action; what it throws is one Error line.
template <class F>
void Guarded(const F& action) {
    // Catching here keeps one throwing observer from cutting off those after it in the notify
    // loops.
    try {
        action();
    } catch (...) {
        Logger::Error("合规观察者回调出错 - " + Core::ExceptionMessage(std::current_exception()));
    }
}

}  // namespace

LogManager& Logger::Manager() {
    static LogManager manager;
    return manager;
}

AntiAddictionService::AntiAddictionService(std::unique_ptr<IPlatformComplianceService> platform)
    : PService(platform ? PlatformService(std::move(platform)) : PlatformService()) {}

// Callbacks test the pointee as well as the lock, so even one holding a locked copy of alive_ sees
// that the service is gone.
AntiAddictionService::~AntiAddictionService() { *alive_ = nullptr; }

void AntiAddictionService::Setup() {
    // The account events are hooked up only when the SDK announces its initialization, and the
    // account module is looked up at that moment.
    Core::NotificationCenter::Default().AddObserver(initObserver_, Core::NotificationSdkKeys::Initialize, [this] {
        auto account = Account();
        if (!account)
            return;
        login_ = account->OnLoginEvent().Add([this] { OnLogin(); });
        logout_ = account->OnLogoutEvent().Add([this] { OnLogout(); });
    });
    // Creates the poll object ahead of use; polling itself does not start here.
    Heartbeat();
    Logger::Info("合规模块初始化成功");
}

AntiAddictionHeartbeat& AntiAddictionService::Heartbeat() {
    // Reuses the component while the reference still resolves. A newly built one has no check
    // action until SetPollAction installs it.
    if (auto* heartbeat = heartbeat_.Get())
        return *heartbeat;
    auto& player = platform::Player::Current();
    auto object = player.CreateObject(AntiAddictionHeartbeat::kObjectName);
    // Keeps the object across scene loads, so a running poll is not lost with the scene.
    player.DontDestroyOnLoad(*object);
    auto& heartbeat = object->AddComponent<AntiAddictionHeartbeat>();
    heartbeat_ = &heartbeat;
    return heartbeat;
}

void AntiAddictionService::ReadModelFromExtraData() {
    auto account = Account();
    if (!account)
        return;
    try {
        // Parsing into a local leaves CerModel untouched when from_json throws halfway. Missing or
        // null extra data still stores a default model, so CerModel is then set rather than empty.
        RealnameCerResult model;
        if (auto extra = account->ExtraData(); extra && !extra->is_null())
            from_json(*extra, model);
        CerModel = model;
    } catch (const std::exception& e) {
        Logger::Error(platform::Format("登录解析实名模型出错 -> {0}", e.what()));
    }
}

void AntiAddictionService::OnLogin() {
    CheckMainThread();
    ReadModelFromExtraData();
}

void AntiAddictionService::OnLogout() {
    CheckMainThread();
    // A model left here could be applied to the next account: CheckSignedIn reads the extra data
    // only when CerModel is empty, and a failed parse in OnLogin keeps the old value.
    CerModel.reset();
    Logger::Info("重置防沉迷提示状态");
    PService.Service->ResetComplianceWarning();
    PService.Service->StopAntiAddictionCountdown();
}

bool AntiAddictionService::CheckSignedIn() {
    auto account = Account();
    // A missing account module and a missing profile are reported to the observers alike, as error
    // -1.
    if (!account || !account->Profile()) {
        NotifyResult(nullptr, std::make_shared<ZComplianceError>(-1, kNotSignedIn));
        return false;
    }
    // Covers a model that was never read or that a poll answer has cleared. Reading can fail, so
    // true means signed in, not that CerModel is set; callers still test it.
    if (!CerModel)
        ReadModelFromExtraData();
    return true;
}

// Hands out a copy, so a result kept by an observer does not change with later poll answers.
std::shared_ptr<const RealnameCerResult> AntiAddictionService::ModelPointer() const {
    return CerModel ? std::make_shared<const RealnameCerResult>(*CerModel) : nullptr;
}

void AntiAddictionService::NotifyResult(std::shared_ptr<const RealnameCerResult> result,
                                        std::shared_ptr<const ZComplianceError> error) {
    // An action may add or remove observers, which would invalidate iteration over _observers. The
    // copy also keeps each observer alive; one removed during the loop is still called in this
    // round.
    const auto snapshot = _observers;
    for (const auto& observer : snapshot) {
        if (observer->OnRealnameCerResultAction)
            Guarded([&] { observer->OnRealnameCerResultAction(result, error); });
    }
}

// Takes a pointer to the member, so one loop serves all the events without arguments. Unset
// actions are skipped.
void AntiAddictionService::NotifyEach(std::function<void()> AntiAddictionObserver::*action) {
    const auto snapshot = _observers;
    for (const auto& observer : snapshot) {
        if (const auto& f = (*observer).*action)
            Guarded(f);
    }
}

template <class T>
void AntiAddictionService::SendRequest(std::shared_ptr<Core::ZeltoRequestAbstract<T>> request,
                                       Core::ResultCallable<T> callable) {
    auto network = Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    // The failure is answered inside the call, through the same callable as a transport error, so
    // callers need no separate path.
    if (!network) {
        Core::AnswerFailure(callable, Core::ServiceError(-1, "网络模块未集成"));
        return;
    }
    network->Send(std::move(request), std::move(callable));
}

void AntiAddictionService::ExecuteAntiAddiction() {
    CheckMainThread();
    if (!CheckSignedIn())
        return;
    // Installed before any branch can start the poll; it also replaces an action left by the other
    // mode.
    SetPollAction(Mode::Full);
    // No model counts as 3, which falls through to the last branch. The status 1 branches can
    // therefore dereference CerModel without a test.
    const int status = CerModel ? CerModel->_NppaStatus : 3;
    // Status 2 polls without a countdown, as the outcome is still to come from a poll answer.
    if (status == 2) {
        StartPoll();
        NotifyResult(ModelPointer(), nullptr);
    } else if (status == 1 && CerModel->IsAdult) {
        NotifyResult(ModelPointer(), nullptr);
    } else if (status == 1 && CerModel->RemainTime <= 0) {
        // Observers get the result first and the no-play-time event after it.
        NotifyResult(ModelPointer(), nullptr);
        NoPlayTimeStep();
    } else if (status == 1) {
        // A minor with RemainTime 600 gets a countdown from 600, the poll and then the result. An
        // adult, handled above, gets the result alone.
        StartCountdown(Mode::Full, CerModel->RemainTime);
        StartPoll();
        NotifyResult(ModelPointer(), nullptr);
    } else {
        // Every remaining status opens the real-name view, and no result goes to the observers at
        // this point.
        OpenView();
    }
}

void AntiAddictionService::StartChildProtectionRules() {
    CheckMainThread();
    if (!CheckSignedIn())
        return;
    SetPollAction(Mode::ViewLess);
    if (!CerModel)
        return;
    // Adults and statuses other than 1 and 2 start nothing here. Unlike ExecuteAntiAddiction, this
    // path sends no result and opens no view.
    if (CerModel->_NppaStatus == 1 && !CerModel->IsAdult) {
        if (CerModel->RemainTime <= 0) {
            NotifyEach(&AntiAddictionObserver::OnNotDuringGameTimeAction);
            return;
        }
        StartCountdown(Mode::ViewLess, CerModel->RemainTime);
        StartPoll();
    } else if (CerModel->_NppaStatus == 2) {
        StartPoll();
    }
}

// Continues from the model that CommitInfoAuth has stored. It installs no poll action itself, so
// the poll uses whichever one SetPollAction set earlier.
void AntiAddictionService::OnSuccessAuth() {
    CheckMainThread();
    CloseView();
    if (!CerModel)
        return;
    if (CerModel->IsAdult) {
        NotifyResult(ModelPointer(), nullptr);
        return;
    }
    // Tested before the remaining time, so a status 2 model starts the poll even when its
    // RemainTime is 0.
    if (CerModel->_NppaStatus == 2) {
        StartPoll();
    } else if (CerModel->RemainTime <= 0) {
        NoPlayTimeStep();
    } else {
        StartCountdown(Mode::Full, CerModel->RemainTime);
        StartPoll();
    }
}

void AntiAddictionService::SetPollAction(Mode mode) {
    std::weak_ptr<AntiAddictionService*> weak = alive_;
    // The mode is captured by value, so an answer is handled in the mode its request was sent in,
    // even if the mode has changed meanwhile.
    Heartbeat().OnCheckHeartbeatAction = [weak, mode] {
        auto alive = weak.lock();
        if (!alive || !*alive)
            return;
        AntiAddictionService* self = *alive;
        // A new request each tick: the transport writes the one it refreshed for.
        self->SendRequest<RealnameCerResult>(
            std::make_shared<PostAntiHeartbeatRequest>(),
            Core::ResultCallable<RealnameCerResult>(
                [weak, mode](const RealnameCerResult& answer) {
                    if (auto a = weak.lock(); a && *a)
                        (*a)->HandlePollAnswer(mode, answer);
                },
                [mode](const Core::ServiceError& error) {
                    // A failed request is only logged: the poll and countdown carry on, and the
                    // next tick asks again.
                    Logger::Error(std::string(mode == Mode::Full ? "" : "<API>") + "心跳请求失败 - " +
                                  error.Message());
                }));
    };
}

void AntiAddictionService::HandlePollAnswer(Mode mode, const RealnameCerResult& answer) {
    CheckMainThread();
    // Still undecided: the model stays as it is and the poll goes on.
    if (answer._NppaStatus == 2)
        return;
    if (answer._NppaStatus == 1) {
        CerModel = answer;
        if (answer.IsAdult) {
            StopPoll();
            PService.Service->StopAntiAddictionCountdown();
        } else {
            // The answer's remaining time takes over from the local count: with 480 seconds left
            // locally and 450 in the answer, 450 is handed to the countdown.
            StartCountdown(mode, answer.RemainTime);
        }
        return;
    }
    // Any other status ends the session's checks. Poll, countdown and model are cleared before the
    // observers hear of it, so an action that starts the rules again is not undone by these lines.
    StopPoll();
    PService.Service->StopAntiAddictionCountdown();
    CerModel.reset();
    NotifyEach(&AntiAddictionObserver::OnRetryRealnameAuthAction);
    // In ViewLess mode it is left to the observers to ask for the real name again.
    if (mode == Mode::Full)
        OpenView();
}

void AntiAddictionService::StartCountdown(Mode mode, std::int64_t remain) {
    std::weak_ptr<AntiAddictionService*> weak = alive_;
    // Wraps the liveness test once for the timer callbacks, which may fire after the service has
    // been destroyed.
    auto call = [weak](auto&& f) {
        if (auto a = weak.lock(); a && *a)
            f(**a);
    };
    std::function<void()> timeUp;
    std::function<void(int)> timeLeft;
    if (mode == Mode::Full) {
        timeUp = [call] { call([](AntiAddictionService& s) { s.FullTimeUp(); }); };
        timeLeft = [call](int seconds) { call([seconds](AntiAddictionService& s) { s.FullWarning(seconds); }); };
    } else {
        timeUp = [call] {
            call([](AntiAddictionService& s) {
                // Stopped before the observers are told, so a poll started again from their action
                // keeps running.
                s.StopPoll();
                s.NotifyEach(&AntiAddictionObserver::OnNotDuringGameTimeAction);
            });
        };
        // Touches no member of the service, so it needs no liveness test.
        timeLeft = [](int seconds) { Logger::Warning(platform::Format("当前用户剩余 {0} 秒可游玩时间", seconds)); };
    }
    PService.Service->StartupAntiAddictionCountdown(ClampSeconds(remain), std::move(timeUp), std::move(timeLeft));
}

// Calling this while the poll runs changes nothing, so the current interval is not restarted.
void AntiAddictionService::StartPoll() { Heartbeat().StartHeartbeat(); }

void AntiAddictionService::StopPoll() { Heartbeat().StopHeartbeat(); }

void AntiAddictionService::ConfirmNotPlayable() {
    Logger::Info("不可游玩弹窗点击回调");
    // The click closes no session by itself; acting on it is up to the observers.
    NotifyEach(&AntiAddictionObserver::OnNotDuringGameTimeConfirmAction);
}

// Wraps a method for a dialog button, whose click may come after the service is gone; the call is
// then dropped.
std::function<void()> AntiAddictionService::Bound(void (AntiAddictionService::*method)()) {
    std::weak_ptr<AntiAddictionService*> weak = alive_;
    return [weak, method] {
        if (auto a = weak.lock(); a && *a)
            ((*a)->*method)();
    };
}

void AntiAddictionService::NoPlayTimeStep() {
    Logger::Info("实名认证完成，但已无可游玩时间");
    NotifyEach(&AntiAddictionObserver::OnNotDuringGameTimeAction);
    // A poll may still be running from an earlier call, even though the branch leading here
    // started none.
    StopPoll();
    OpenAlert(kHealthTitle, kNoPlayTimeContent, kKnown, Bound(&AntiAddictionService::ConfirmNotPlayable));
}

void AntiAddictionService::FullTimeUp() {
    Logger::Info("可游玩时间结束");
    NotifyEach(&AntiAddictionObserver::OnNotDuringGameTimeAction);
    StopPoll();
    OpenAlert(kHealthTitle, kTimeUpContent, "退出游戏", Bound(&AntiAddictionService::ConfirmNotPlayable));
}

void AntiAddictionService::FullWarning(int seconds) {
    Logger::Info(platform::Format("剩余 {0}s 游玩时间", seconds));
    // The dialog shows whole minutes rounded down while the click log keeps the fraction: 125
    // seconds shows 2 and logs about 2.08.
    const auto minutes = static_cast<long long>(std::floor(seconds / 60.0));
    const double exact = seconds / 60.0;
    OpenAlert(kHealthTitle, platform::Format("未成年可游玩时间剩余{0}分钟，请合理安排时间，注意休息～", minutes), kKnown,
              [exact] { Logger::Info(platform::Format("{0} 分钟警告弹窗点击回调", exact)); });
}

// Without a model the answer is false, so false does not prove a minor.
bool AntiAddictionService::IsAdults() { return CerModel && CerModel->IsAdult; }

void AntiAddictionService::OpenAlert(const std::string& title, const std::string& content,
                                     const std::string& buttonText, std::function<void()> onClick) {
    CheckMainThread();
    Logger::Info("打开防沉迷提示弹窗, 标题: " + title + ", 内容: " + content + ", 按钮文案: " + buttonText);
    PService.Service->OpenAlertUI(title, content, buttonText, std::move(onClick));
}

void AntiAddictionService::OpenView() {
    // The flag alone is not enough: if the view was destroyed elsewhere, IsLoaded is still true
    // but the reference is empty, and a new view is opened.
    if (IsLoaded && _view)
        return;
    std::shared_ptr<platform::GameObject> object;
    try {
        object = platform::ui::UIResource::Instantiate(kViewResource);
    } catch (const std::exception& e) {
        Logger::Error(std::string("实名认证界面加载失败 - ") + e.what());
        return;
    }
    object->SetName(kViewName);
    auto* view = object->GetComponentInChildren<SDKUIComplianceView>(true);
    if (!view) {
        // Without this the instantiated object would stay in the scene with nothing referring to
        // it.
        platform::Player::Current().Destroy(*object);
        Logger::Error(std::string("实名认证界面加载失败 - ") + kViewResource + " has no SDKUIComplianceView");
        return;
    }
    view->RealnameAuthImpl = this;
    _view = view;
    IsLoaded = true;
}

void AntiAddictionService::CloseView() {
    if (auto* view = _view.Get()) {
        // Cleared before the destruction, so the view no longer points at the service while it is
        // being taken down.
        view->RealnameAuthImpl = nullptr;
        // The component may sit below the object that was instantiated, so the whole tree is
        // destroyed from its top.
        platform::GameObject* root = &view->Owner();
        while (root->Parent()) root = root->Parent();
        platform::Player::Current().Destroy(*root);
    }
    // Also done when the view was already gone, so the next OpenView starts from a consistent
    // state.
    _view = nullptr;
    IsLoaded = false;
}

void AntiAddictionService::CommitInfoAuth(const std::string& name, const std::string& idNumber,
                                          Core::ResultCallable<RealnameCerResult> callable) {
    CheckMainThread();
    std::weak_ptr<AntiAddictionService*> weak = alive_;
    SendRequest<RealnameCerResult>(
        std::make_shared<PostRealnameCerRequest>(name, idNumber),
        Core::ResultCallable<RealnameCerResult>(
            [weak, callable](const RealnameCerResult& answer) {
                CheckMainThread();
                // The model is stored before the caller is answered, because OnSuccessAuth reads
                // it. The caller gets its answer even if the service no longer exists.
                if (auto a = weak.lock(); a && *a)
                    (*a)->CerModel = answer;
                Core::AnswerSuccess(callable, answer);
            },
            [callable](const Core::ServiceError& error) { Core::AnswerFailure(callable, error); }));
}

void AntiAddictionService::SwitchOtherAccount() {
    CheckMainThread();
    CloseView();
    NotifyEach(&AntiAddictionObserver::OnSwitchOtherAction);
}

std::shared_ptr<const RealnameCerResult> AntiAddictionService::GetCurrentRealnameCer() {
    if (!CerModel)
        return nullptr;
    auto copy = std::make_shared<RealnameCerResult>(CerModel->Clone());
    // The stored RemainTime dates from the last answer, so a minor gets the running countdown's
    // value instead, and an adult gets -1. Only the copy is changed.
    copy->RemainTime = copy->IsAdult ? -1 : PService.Service->GetCurrentTimerSeconds();
    return copy;
}

void AntiAddictionService::AddObserver(const ObserverPtr& observer) {
    // Null and already listed observers are ignored, so each one is called once per event.
    if (observer && std::find(_observers.begin(), _observers.end(), observer) == _observers.end())
        _observers.push_back(observer);
}

void AntiAddictionService::RemoveObserver(const ObserverPtr& observer) {
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

void AntiAddictionService::RemoveAllObserver() { _observers.clear(); }

// The answer goes to the model and the observers only; neither poll, countdown nor dialog is
// started from it.
void AntiAddictionService::ExecuteRealnameCertification(const RealnameInfo& info) {
    CheckMainThread();
    std::weak_ptr<AntiAddictionService*> weak = alive_;
    SendRequest<RealnameCerResult>(
        std::make_shared<PostRealnameCerRequest>(info.Realname, info.IdCardNumber),
        Core::ResultCallable<RealnameCerResult>(
            [weak](const RealnameCerResult& answer) {
                if (auto a = weak.lock(); a && *a) {
                    (*a)->CerModel = answer;
                    (*a)->NotifyResult(std::make_shared<const RealnameCerResult>(answer), nullptr);
                }
            },
            [weak](const Core::ServiceError& error) {
                if (auto a = weak.lock(); a && *a)
                    (*a)->NotifyResult(nullptr, std::make_shared<const ZComplianceError>(error));
            }));
}

// Sends the same request as the poll but leaves CerModel unchanged; the answer goes to the
// observers alone.
void AntiAddictionService::FetchRealnameCertificationResult() {
    CheckMainThread();
    std::weak_ptr<AntiAddictionService*> weak = alive_;
    SendRequest<RealnameCerResult>(
        std::make_shared<PostAntiHeartbeatRequest>(),
        Core::ResultCallable<RealnameCerResult>(
            [weak](const RealnameCerResult& answer) {
                if (auto a = weak.lock(); a && *a)
                    (*a)->NotifyResult(std::make_shared<const RealnameCerResult>(answer), nullptr);
            },
            [weak](const Core::ServiceError& error) {
                if (auto a = weak.lock(); a && *a)
                    (*a)->NotifyResult(nullptr, std::make_shared<const ZComplianceError>(error));
            }));
}

std::shared_ptr<AntiAddictionService> ZeltoCompliance::AntiService() {
    // Shared ownership lets the module register and the API hold this same instance.
    static const auto service = std::make_shared<AntiAddictionService>();
    return service;
}

InnerApi& ZeltoCompliance::API() {
    // AntiService() is evaluated first, so the service is built before the API and, as statics go
    // in reverse order, destroyed after it.
    static InnerApi api(AntiService());
    return api;
}

void RegisterComplianceModules() { Core::ModuleRegister::Service().Register(ZeltoCompliance::AntiService()); }

// Binds string names to members for the UI type registry. Renaming a C++ member does not change
// the string beside it, so the two have to be kept in step by hand.
void RegisterComplianceUiTypes() {
    using namespace platform::ui;
    using H = SDKUIComplianceCommitHandler;
    RegisterType<H>("SDKUIComplianceCommitHandler")
        .Required("nameInputField", &H::nameInputField)
        .Required("idInputField", &H::idInputField)
        .Required("commitButton", &H::commitButton)
        .Field("nameInputFieldNormalState", &H::nameInputFieldNormalState)
        .Field("nameInputFieldFocusedState", &H::nameInputFieldFocusedState)
        .Field("idInputFieldNormalState", &H::idInputFieldNormalState)
        .Field("idInputFieldFocusedState", &H::idInputFieldFocusedState)
        .Method("OnNameInputFieldNormalState", &H::OnNameInputFieldNormalState)
        .Method("OnNameInputFieldFocusedState", &H::OnNameInputFieldFocusedState)
        .Method("OnIdInputFieldNormalState", &H::OnIdInputFieldNormalState)
        .Method("OnIdInputFieldFocusedState", &H::OnIdInputFieldFocusedState);
    using V = SDKUIComplianceView;
    RegisterType<V>("SDKUIComplianceView")
        .Required("nameInputField", &V::nameInputField)
        .Required("idInputField", &V::idInputField)
        .Required("commitButton", &V::commitButton)
        .Required("switchButton", &V::switchButton)
        .Required("commitHandler", &V::commitHandler);
}

}  // namespace Quorvel::Sdk::Compliance
