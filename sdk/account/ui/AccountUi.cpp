/*
 * Tells the platform's type registry which C++ classes and members stand behind the names used in
 * the account module's resources. A chain starts with a type name and pairs text keys with member
 * pointers, so the quoted text is a contract with the resources while the pointer follows the C++
 * code. Registration is split by window, and RegisterAccountUi runs the groups and then binds
 * UiThread to the player's main thread. Renaming a C++ member needs a new pointer but the old key;
 * changing a key means changing the resources with it.
 */
#include "sdk/account/ui/AccountUi.h"

#include "platform/engine/Player.h"
#include "platform/ui/TypeRegistry.h"
#include "sdk/account/ui/AdditionalInfoView.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/InputHelpers.h"
#include "sdk/account/ui/LimitPages.h"
#include "sdk/account/ui/QVInputRecordScrollView.h"
#include "sdk/account/ui/QVSmsCodeButtonTimerHandler.h"
#include "sdk/account/ui/SDKUIBindView.h"
#include "sdk/account/ui/SDKUIEmailOrPhonePwdView.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/account/ui/SDKUILinkText.h"
#include "sdk/account/ui/SDKUILoginSelectView.h"
#include "sdk/account/ui/SDKUIMiniGameSyncView.h"
#include "sdk/account/ui/SDKUINewLoginView.h"
#include "sdk/account/ui/SDKUINewBindPhoneView.h"
#include "sdk/account/ui/SDKUINewPhoneView.h"
#include "sdk/account/ui/SDKUIRegisterAndRetrieveView.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/SDKUIToast.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/XUIToast.h"

namespace Quorvel::Sdk::Account {

namespace {

// The mainland pages: the selection page with its login button and link
// label, the mini-game sync page.
void RegisterMainlandTypes() {
    using platform::ui::RegisterType;
    // The base type is given by name and is not registered here, so the platform's own UI types
    // have to be in the registry beforehand.
    RegisterType<SDKUILinkText>("SDKUILinkText").Inherit("Text");
    // The event is exposed as a Field under its own type, apart from SDKUILinkText, so a resource
    // names the two separately.
    RegisterType<SDKUILinkEvent>("SDKUILinkEvent").Field("onLinkClick", &SDKUILinkEvent::onLinkClick);
    using B = SDKUINewLoginButton;
    // The button has its own references to the inputs. Its password key is passwordInputField,
    // while the page below uses pwdInputField; the two belong to different types and must not be
    // merged.
    RegisterType<B>("SDKUINewLoginButton")
        .Required("phoneInputField", &B::phoneInputField)
        .Required("codeInputField", &B::codeInputField)
        .Required("passwordInputField", &B::passwordInputField);
    using N = SDKUINewLoginView;
    // Phone, code and password inputs come with three state objects apiece: normal, selected and
    // tips. The Method entries make handlers reachable by name, so one without a C++ caller may
    // still be used by a resource; search the resources before removing it. Keys such as
    // otherLoginContaniner have to keep their exact spelling.
    RegisterType<N>("SDKUINewLoginView")
        .Required("phoneInputField", &N::phoneInputField)
        .Required("codeInputField", &N::codeInputField)
        .Required("pwdInputField", &N::pwdInputField)
        .Required("commitButton", &N::commitButton)
        .Required("agreeToggle", &N::agreeToggle)
        .Required("privacyPolicyText", &N::privacyPolicyText)
        .Required("phoneInputNormalState", &N::phoneInputNormalState)
        .Required("phoneInputSelectedState", &N::phoneInputSelectedState)
        .Required("phoneInputTipsState", &N::phoneInputTipsState)
        .Required("codeInputNormalState", &N::codeInputNormalState)
        .Required("codeInputSelectedState", &N::codeInputSelectedState)
        .Required("codeInputTipsState", &N::codeInputTipsState)
        .Required("pwdInputNormalState", &N::pwdInputNormalState)
        .Required("pwdInputSelectedState", &N::pwdInputSelectedState)
        .Required("pwdInputTipsState", &N::pwdInputTipsState)
        .Required("agreeContainer", &N::agreeContainer)
        .Required("agreeAlertView", &N::agreeAlertView)
        .Required("sendCodeButton", &N::sendCodeButton)
        .Required("timerHandler", &N::timerHandler)
        .Required("otherLoginContaniner", &N::otherLoginContaniner)
        .Required("phoneLoginButton", &N::phoneLoginButton)
        .Required("appleLoginButton", &N::appleLoginButton)
        .Required("wechatLoginButton", &N::wechatLoginButton)
        .Required("qqLoginButton", &N::qqLoginButton)
        .Required("tapTapLoginButton", &N::tapTapLoginButton)
        .Required("douyinLoginButton", &N::douyinLoginButton)
        .Required("pwdSwitchButton", &N::pwdSwitchButton)
        .Method("OnAppleSignInAction", &N::OnAppleSignInAction)
        .Method("OnWeChatSignInAction", &N::OnWeChatSignInAction)
        .Method("OnQQSignInAction", &N::OnQQSignInAction)
        .Method("OnTapTapSignInAction", &N::OnTapTapSignInAction)
        .Method("OnDouyinSignInAction", &N::OnDouyinSignInAction)
        .Method("OnPwdOrCodeSwitchAction", &N::OnPwdOrCodeSwitchAction)
        .Method("OnCancelLoginAction", &N::OnCancelLoginAction)
        .Method("AgreeAlertOkAction", &N::AgreeAlertOkAction)
        .Method("AgreeAlertCancelAction", &N::AgreeAlertCancelAction)
        .Method("OnClickOpenLink", &N::OnClickOpenLink)
        .Method("OnAlertTipsClickOpenLink", &N::OnAlertTipsClickOpenLink)
        .Method("OnPhoneInputFieldSelected", &N::OnPhoneInputFieldSelected)
        .Method("OnPhoneInputFieldDeselected", &N::OnPhoneInputFieldDeselected)
        .Method("OnCodeInputFieldSelected", &N::OnCodeInputFieldSelected)
        .Method("OnCodeInputFieldDeselected", &N::OnCodeInputFieldDeselected)
        .Method("OnPwdInputFieldSelected", &N::OnPwdInputFieldSelected)
        .Method("OnPwdInputFieldDeselected", &N::OnPwdInputFieldDeselected)
        .Method("SwitchCodePageStyle", &N::SwitchCodePageStyle)
        .Method("SwitchPasswordPageStyle", &N::SwitchPasswordPageStyle);
    using M = SDKUIMiniGameSyncView;
    // One component covers two panels, TipsPanel and SyncDataPanel, with the prefixes tips and
    // sync telling their widgets apart. The two button colours are declared with Field, unlike the
    // references around them. Keep the keys as spelled, including the capitals of the panel names
    // and syncFinnishButton.
    RegisterType<M>("SDKUIMiniGameSyncView")
        .Required("TipsPanel", &M::TipsPanel)
        .Required("tipsTitleText", &M::tipsTitleText)
        .Required("tipsContentText", &M::tipsContentText)
        .Required("tipsCancelButton", &M::tipsCancelButton)
        .Required("tipsCreateButton", &M::tipsCreateButton)
        .Required("tipsBindButton", &M::tipsBindButton)
        .Required("SyncDataPanel", &M::SyncDataPanel)
        .Required("syncTitleText", &M::syncTitleText)
        .Required("syncContentText", &M::syncContentText)
        .Required("syncContentSmallText", &M::syncContentSmallText)
        .Required("syncCancelButton", &M::syncCancelButton)
        .Required("syncConfirmButton", &M::syncConfirmButton)
        .Required("syncFinnishButton", &M::syncFinnishButton)
        .Field("enableBtnColor", &M::enableBtnColor)
        .Field("disableBtnColor", &M::disableBtnColor)
        .Required("syncToggle", &M::syncToggle);
}

// The login window: its controller, pages and input helpers.
void RegisterLoginWindowTypes() {
    using platform::ui::RegisterType;
    using C = SDKUILoginController;
    // The controller holds one reference per page, eight in all. The page classes are registered
    // separately, so adding a page takes a key here as well as a RegisterType chain of its own.
    RegisterType<C>("SDKUILoginController")
        .Required("loginSelectView", &C::loginSelectView)
        .Required("registerAndRetrieveView", &C::registerAndRetrieveView)
        .Required("emailOrPhonePwdView", &C::emailOrPhonePwdView)
        .Required("loginLimitView", &C::loginLimitView)
        .Required("coolDownTipsView", &C::coolDownTipsView)
        .Required("antiAddictionView", &C::antiAddictionView)
        .Required("newLoginView", &C::newLoginView)
        .Required("miniGameSyncView", &C::miniGameSyncView);
    using S = SDKUILoginSelectView;
    // The provider buttons follow providerLoginContainer in the chain. Their keys differ from
    // those of SDKUINewLoginView even for the same provider: taptapButton here, tapTapLoginButton
    // there. Copying an entry between the two pages therefore needs its key checked.
    RegisterType<S>("SDKUILoginSelectView")
        .Required("closeButton", &S::closeButton)
        .Required("quorvelLoginButton", &S::quorvelLoginButton)
        .Required("guestLoginButton", &S::guestLoginButton)
        .Required("protocolContainer", &S::protocolContainer)
        .Required("protocolToggle", &S::protocolToggle)
        .Required("agreementButton", &S::agreementButton)
        .Required("privacyProtocolButton", &S::privacyProtocolButton)
        .Required("providerLoginContainer", &S::providerLoginContainer)
        .Required("facebookButton", &S::facebookButton)
        .Required("twitterButton", &S::twitterButton)
        .Required("googleButton", &S::googleButton)
        .Required("appleButton", &S::appleButton)
        .Required("wechatButton", &S::wechatButton)
        .Required("qqButton", &S::qqButton)
        .Required("taptapButton", &S::taptapButton);
    using P = SDKUIEmailOrPhonePwdView;
    // E-mail and phone inputs are both registered because the target is chosen at run time:
    // AccountFields takes both references and shows the one that applies. Password and code entry
    // likewise share this page, through pwdContainer and verifyCodeContainer.
    RegisterType<P>("SDKUIEmailOrPhonePwdView")
        .Required("emailInputField", &P::emailInputField)
        .Required("emailPlaceholder", &P::emailPlaceholder)
        .Required("phoneInputField", &P::phoneInputField)
        .Required("phonePlaceholder", &P::phonePlaceholder)
        .Required("pwdContainer", &P::pwdContainer)
        .Required("pwdInputField", &P::pwdInputField)
        .Required("retrieveButton", &P::retrieveButton)
        .Required("registerButton", &P::registerButton)
        .Required("loginButton", &P::loginButton)
        .Required("smsCodeViewButton", &P::smsCodeViewButton)
        .Required("pwdViewButton", &P::pwdViewButton)
        .Required("closeButton", &P::closeButton)
        .Required("backButton", &P::backButton)
        .Required("verifyCodeContainer", &P::verifyCodeContainer)
        .Required("timerHandler", &P::timerHandler)
        .Required("smsInputField", &P::smsInputField)
        .Required("smsButton", &P::smsButton)
        .Required("recordScrollView", &P::recordScrollView);
    using R = SDKUIRegisterAndRetrieveView;
    // Two sets of code widgets live on this page, one under verifyCodeContainer and one under
    // retrieveVCodeContainer, the second with the prefix ret on its timer, input and button. Where
    // two members have the same type, a swapped pointer still compiles, so compare key and pointer
    // by eye when editing.
    RegisterType<R>("SDKUIRegisterAndRetrieveView")
        .Required("backButton", &R::backButton)
        .Required("closeButton", &R::closeButton)
        .Required("emailInputField", &R::emailInputField)
        .Required("emailPlaceholder", &R::emailPlaceholder)
        .Required("phoneInputField", &R::phoneInputField)
        .Required("phonePlaceholder", &R::phonePlaceholder)
        .Required("pwdContainer", &R::pwdContainer)
        .Required("pwdInputField", &R::pwdInputField)
        .Required("newPwdContainer", &R::newPwdContainer)
        .Required("newPwdInputField", &R::newPwdInputField)
        .Required("verifyCodeContainer", &R::verifyCodeContainer)
        .Required("timerHandler", &R::timerHandler)
        .Required("smsInputField", &R::smsInputField)
        .Required("smsButton", &R::smsButton)
        .Required("retrieveVCodeContainer", &R::retrieveVCodeContainer)
        .Required("retTimerHandler", &R::retTimerHandler)
        .Required("retSmsInputField", &R::retSmsInputField)
        .Required("retSmsButton", &R::retSmsButton)
        .Required("registerButton", &R::registerButton)
        .Required("retrieveButton", &R::retrieveButton);
    using L = SDKUILoginLimitView;
    // A plain set of references, three buttons and a text, with no handler exposed by name.
    RegisterType<L>("SDKUILoginLimitView")
        .Required("closeButton", &L::closeButton)
        .Required("contentText", &L::contentText)
        .Required("otherLoginButton", &L::otherLoginButton)
        .Required("contactButton", &L::contactButton);
    using D = SDKUICoolDownTipsView;
    // Old and new layouts share this one component: oldView and newView are both registered, and
    // there are two content labels, contentLabel and contentLabelNew. Both sets of keys are needed
    // as long as the type serves both layouts.
    RegisterType<D>("SDKUICoolDownTipsView")
        .Required("closeButton", &D::closeButton)
        .Required("contentLabel", &D::contentLabel)
        .Required("recallButton", &D::recallButton)
        .Required("switchButton", &D::switchButton)
        .Required("oldView", &D::oldView)
        .Required("newView", &D::newView)
        .Required("activeBtn", &D::activeBtn)
        .Required("otherBtn", &D::otherBtn)
        .Required("contentLabelNew", &D::contentLabelNew)
        .Required("tips", &D::tips);
    using A = SDKUIAntiAddictionView;
    // Two inputs and three buttons make up this form; what the inputs must contain is not declared
    // here.
    RegisterType<A>("SDKUIAntiAddictionView")
        .Required("closeButton", &A::closeButton)
        .Required("nameInputField", &A::nameInputField)
        .Required("idInputField", &A::idInputField)
        .Required("commitButton", &A::commitButton)
        .Required("otherLoginButton", &A::otherLoginButton);
    // Called without asking for the target, so the mainland names are known in an overseas run
    // too. RegisterAccountUi reaches these types through this call alone; a second call there
    // would register them twice.
    RegisterMainlandTypes();
    using T = QVSmsCodeButtonTimerHandler;
    // Pages refer to this component through keys such as timerHandler and retTimerHandler. The
    // length of the countdown is data, set through timerSeconds, so it can differ from one button
    // to the next.
    RegisterType<T>("QVSmsCodeButtonTimerHandler")
        .Required("smsButton", &T::smsButton)
        .Required("smsText", &T::smsText)
        .Field("timerSeconds", &T::timerSeconds);
    using H = QVInputRecordScrollView;
    // The list is described by a content object and an item template. Its two callbacks are Field
    // entries, and Show and Hide can be called by name.
    RegisterType<H>("QVInputRecordScrollView")
        .Required("scrollContent", &H::scrollContent)
        .Required("itemTemplate", &H::itemTemplate)
        .Field("onSelectRecord", &H::onSelectRecord)
        .Field("onRemoveAllItem", &H::onRemoveAllItem)
        .Method("Show", &H::Show)
        .Method("Hide", &H::Hide);
    using I = SDKUIRecordItem;
    // The parts of one record row: a label, a button to select it and one to remove it.
    RegisterType<I>("SDKUIRecordItem")
        .Required("titleLabel", &I::titleLabel)
        .Required("selectButton", &I::selectButton)
        .Required("removeButton", &I::removeButton);
    using E = QVInputFieldExtension;
    using platform::ui::ContentType;
    // Clear, record and eye each pair an enable flag with their buttons, and the eye has two, one
    // for open and one for close. All of these are declared with Field, not Required, unlike the
    // buttons of the pages. The Enum entry turns text into a constant: "Pin" gives
    // ContentType::Pin. Its table lists four texts, so a resource that needs another content type
    // needs a row added here first.
    RegisterType<E>("QVInputFieldExtension")
        .Field("enableClear", &E::enableClear)
        .Field("clearButton", &E::clearButton)
        .Field("enableRecord", &E::enableRecord)
        .Field("recordButton", &E::recordButton)
        .Field("enableEye", &E::enableEye)
        .Field("openEyeButton", &E::openEyeButton)
        .Field("closeEyeButton", &E::closeEyeButton)
        .Enum("contentType", &E::contentType,
              {{"Standard", ContentType::Standard},
               {"IntegerNumber", ContentType::IntegerNumber},
               {"Password", ContentType::Password},
               {"Pin", ContentType::Pin}})
        .Field("onRecordButtonClick", &E::onRecordButtonClick)
        .Method("SetInputFieldContent", &E::SetInputFieldContent)
        .Method("UpdateMeunItemRecord", &E::UpdateMeunItemRecord);
    // The input fields are this type's single setting, under a plural key.
    RegisterType<QVInputFieldSyncValueChangeHandler>("QVInputFieldSyncValueChangeHandler")
        .Field("inputFields", &QVInputFieldSyncValueChangeHandler::inputFields);
    // The click callback is all that a resource can set on this type.
    RegisterType<QVUIBackgroundHandler>("QVUIBackgroundHandler")
        .Field("onClick", &QVUIBackgroundHandler::onClick);
    // Has no members to set, yet the registration is needed for a resource to be able to name the
    // type.
    RegisterType<QVUIContainerAutoScale>("QVUIContainerAutoScale");
    // Both the type name and the key ImgName are matched as text, so keep their unusual spelling
    // and capitals.
    RegisterType<QVUIImageReplaceHanlder>("QVUIImageReplaceHanlder")
        .Field("ImgName", &QVUIImageReplaceHanlder::ImgName);
}

// The binding window: its form and the two steps of the forced binding.
void RegisterBindWindowTypes() {
    using platform::ui::RegisterType;
    using B = SDKUIBindView;
    // The single-letter aliases are local to their function: B, N and C stand for other classes in
    // the functions above, so a chain cannot be moved without its using line. This component
    // covers the old form, oldBindView, and the two steps of the new one, newBindPhoneView and
    // newSendCodeView.
    RegisterType<B>("SDKUIBindView")
        .Required("phoneBindTitle", &B::phoneBindTitle)
        .Required("emailBindTitle", &B::emailBindTitle)
        .Required("closeButton", &B::closeButton)
        .Required("bindButton", &B::bindButton)
        .Required("sendCodeButton", &B::sendCodeButton)
        .Required("timerHandler", &B::timerHandler)
        .Required("emailInputField", &B::emailInputField)
        .Required("phoneInputField", &B::phoneInputField)
        .Required("pwdInputField", &B::pwdInputField)
        .Required("codeInputField", &B::codeInputField)
        .Required("oldBindView", &B::oldBindView)
        .Required("newBindPhoneView", &B::newBindPhoneView)
        .Required("newSendCodeView", &B::newSendCodeView);
    using N = SDKUINewBindPhoneView;
    // The step points back to the window through mainBindView, so the window and its step refer to
    // each other and both ends have to be set in the resource.
    RegisterType<N>("SDKUINewBindPhoneView")
        .Required("mainBindView", &N::mainBindView)
        .Required("phoneInputField", &N::phoneInputField)
        .Required("nextButton", &N::nextButton);
    using C = SDKUINewPhoneView;
    // The other step also points back through mainBindView, but its input is keyed mainInputField,
    // not phoneInputField. Its two handlers, for focusing the number and for going back to the
    // phone input, are exposed by name.
    RegisterType<C>("SDKUINewPhoneView")
        .Required("mainBindView", &C::mainBindView)
        .Required("mainInputField", &C::mainInputField)
        .Required("contentText", &C::contentText)
        .Required("warnText", &C::warnText)
        .Required("sendCodeBtn", &C::sendCodeBtn)
        .Required("numberBtn", &C::numberBtn)
        .Method("OnFocusNumberAction", &C::OnFocusNumberAction)
        .Method("OnBackInputPhoneNumberAction", &C::OnBackInputPhoneNumberAction);
}

}  // namespace

// No flag remembers an earlier call, so calling this again registers the whole set again, which a
// restart in the tests relies on.
void RegisterAccountUi() {
    using platform::ui::RegisterType;
    // The toast carries an old and a new module with a label for each, label and newToastLabel, so
    // a change to one look leaves the other's keys alone.
    RegisterType<SDKUIToast>("SDKUIToast")
        .Required("canvasGroup", &SDKUIToast::canvasGroup)
        .Required("verticalLayoutGroup", &SDKUIToast::verticalLayoutGroup)
        .Required("failLogo", &SDKUIToast::failLogo)
        .Required("successLogo", &SDKUIToast::successLogo)
        .Required("label", &SDKUIToast::label)
        .Required("oldToastModule", &SDKUIToast::oldToastModule)
        .Required("newToastModule", &SDKUIToast::newToastModule)
        .Required("newToastLabel", &SDKUIToast::newToastLabel);
    // A separate toast type with a warning icon in place of the fail and success logos; its keys
    // canvasGroup and label match those of SDKUIToast by name but belong to this type.
    RegisterType<XUIToast>("XUIToast")
        .Required("canvasGroup", &XUIToast::canvasGroup)
        .Required("warningIcon", &XUIToast::warningIcon)
        .Required("label", &XUIToast::label);
    // Title, content and two buttons are registered as references; their texts are not set here.
    RegisterType<SDKUIAlert>("SDKUIAlert")
        .Required("titleLabel", &SDKUIAlert::titleLabel)
        .Required("contentLabel", &SDKUIAlert::contentLabel)
        .Required("cancelButton", &SDKUIAlert::cancelButton)
        .Required("okButton", &SDKUIAlert::okButton);
    // The speed is a plain value declared with Field, so it can be tuned in the resource without
    // touching the code.
    RegisterType<SDKUILoading>("SDKUILoading")
        .Required("circleView", &SDKUILoading::circleView)
        .Field("rotationSpeed", &SDKUILoading::rotationSpeed);
    // This brings in the mainland pages and the input helpers as well.
    RegisterLoginWindowTypes();
    RegisterBindWindowTypes();
    // Defined in AdditionalInfoView.cpp, which keeps that form's keys beside its class.
    RegisterAdditionalInfoTypes();
    // Entry points such as AdditionalInfoView::Open go through UiThread::Run, so the dispatcher
    // has to be bound before they are used. The handle belongs to the current player; a new player
    // needs this call again.
    UiThread::Bind(platform::Player::Current().MainThreadHandle());
}

}  // namespace Quorvel::Sdk::Account
