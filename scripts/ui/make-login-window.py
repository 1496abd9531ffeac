#!/usr/bin/env python3
"""Writes the login window's resource, sdk/account/ui/assets/Resources/
ZSDKLoginView/LoginController.json: the controller at the root, the page
views below it (each inactive), every widget their code names, flat colours
only. Run it again after changing the layout; the JSON is kept in the
repository."""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "sdk", "account", "ui", "assets",
                   "Resources", "ZSDKLoginView", "LoginController.json")

INK, MUTED, BLUE, FIELD, WHITE = "#1F1F24", "#6B6B78", "#2F6BFF", "#F0F1F5", "#FFFFFF"


def rt(size, pos=(0, 0), **more):
    c = {"type": "RectTransform", "sizeDelta": list(size), "anchoredPosition": list(pos)}
    c.update(more)
    return c


def fill():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def node(name, components, children=(), active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    n["components"] = components
    if children:
        n["children"] = list(children)
    return n


def label(name, text, size, pos=(0, 0), font=32, colour=INK, align="MiddleCenter", bold=False):
    t = {"type": "Text", "text": text, "fontSize": font, "color": colour, "alignment": align,
         "raycastTarget": False}
    if bold:
        t["bold"] = True
    return node(name, [rt(size, pos), t])


def button(name, text, size, pos=(0, 0), colour=BLUE, ink=WHITE, font=32, extra=()):
    return node(name, [rt(size, pos), {"type": "Image", "color": colour}, {"type": "Button"}] + list(extra),
                [node("Label", [fill(), {"type": "Text", "text": text, "fontSize": font, "color": ink,
                                         "alignment": "MiddleCenter", "raycastTarget": False}])])


def link(name, text, size, pos):
    return button(name, text, size, pos, colour="#FFFFFF00", ink=BLUE, font=28)


def field(path, name, hint, size, pos, content="Standard", helpers=None, extra_children=(), active=True):
    """An input field with its text and placeholder; `helpers` adds the
    input add-on (clear, history and eye buttons on the right)."""
    me = path + "/" + name
    w, h = size
    components = [rt(size, pos), {"type": "Image", "color": FIELD},
                  {"type": "InputField", "contentType": content, "textComponent": "@" + me + "/Text",
                   "placeholder": "@" + me + "/Placeholder"}]
    children = [node("Text", [rt((w - 140, h), (-50, 0)),
                              {"type": "Text", "text": "", "fontSize": 32, "color": INK,
                               "alignment": "MiddleLeft", "raycastTarget": False}]),
                node("Placeholder", [rt((w - 140, h), (-50, 0)),
                                     {"type": "Text", "text": hint, "fontSize": 30, "color": MUTED,
                                      "alignment": "MiddleLeft", "raycastTarget": False}])]
    if helpers is not None:
        ext = {"type": "QVInputFieldExtension"}
        x = w / 2 - 40
        if helpers.get("clear"):
            ext.update(enableClear=True, clearButton="@" + me + "/Clear")
            children.append(button("Clear", "×", (56, 56), (x, 0), colour="#D5D7DE", ink=INK, font=34))
            x -= 64
        if helpers.get("eye"):
            ext.update(enableEye=True, openEyeButton="@" + me + "/OpenEye", closeEyeButton="@" + me + "/CloseEye",
                       contentType="Standard")
            children.append(button("OpenEye", "◉", (56, 56), (x, 0), colour="#D5D7DE", ink=INK, font=30))
            children.append(button("CloseEye", "◎", (56, 56), (x, 0), colour="#D5D7DE", ink=INK, font=30))
            x -= 64
        if helpers.get("record"):
            ext.update(enableRecord=True, recordButton="@" + me + "/Record",
                       onRecordButtonClick=[{"target": "@" + helpers["record"],
                                             "component": "QVInputRecordScrollView", "method": "Show"}])
            children.append(button("Record", "▼", (56, 56), (x, 0), colour="#D5D7DE", ink=INK, font=28))
        components.append(ext)
    return node(name, components, children + list(extra_children), active)


def code_row(path, name, field_name, button_name, pos, active=True):
    me = path + "/" + name
    sms = me + "/" + button_name
    return node(name, [rt((640, 80), pos)], [
        field(me, field_name, "Verification code", (400, 80), (-120, 0), content="IntegerNumber"),
        button(button_name, "Send code", (220, 80), (210, 0),
               extra=[{"type": "QVSmsCodeButtonTimerHandler", "smsButton": "@" + sms,
                       "smsText": "@" + sms + "/Label", "timerSeconds": 60}]),
    ], active)


def panel(name, view, children, size=(960, 760)):
    return node(name, [rt(size), {"type": "Image", "color": WHITE}, view], children, active=False)


def head(title, back=True):
    items = [label("Title", title, (700, 70), (0, 320), font=40, bold=True),
             button("Close", "×", (72, 72), (430, 330), colour="#E4E5EA", ink=INK, font=40)]
    if back:
        items.append(button("Back", "‹", (72, 72), (-430, 330), colour="#E4E5EA", ink=INK, font=44))
    return items


def select_view():
    p = "SelectView"
    providers = [("Facebook", "f"), ("Twitter", "X"), ("Google", "G"), ("Apple", ""), ("WeChat", "W"),
                 ("QQ", "Q"), ("TapTap", "T")]
    view = {"type": "SDKUILoginSelectView", "closeButton": "@" + p + "/Close",
            "quorvelLoginButton": "@" + p + "/QuorvelLogin", "guestLoginButton": "@" + p + "/GuestLogin",
            "protocolContainer": "@" + p + "/Protocol", "protocolToggle": "@" + p + "/Protocol/Consent",
            "agreementButton": "@" + p + "/Protocol/Terms", "privacyProtocolButton": "@" + p + "/Protocol/Privacy",
            "providerLoginContainer": "@" + p + "/Providers"}
    for n, _ in providers:
        view[n.lower() + "Button"] = "@" + p + "/Providers/" + n
    row = node("Providers", [rt((860, 96), (0, -120)),
                             {"type": "HorizontalLayoutGroup", "spacing": 20, "childAlignment": "MiddleCenter",
                              "childForceExpandWidth": False, "childForceExpandHeight": False}],
               [button(n, mark or n[0], (96, 96), colour="#3A3F4B", font=36) for n, mark in providers])
    protocol = node("Protocol", [rt((860, 70), (0, -260))], [
        node("Consent", [rt((48, 48), (-360, 0)), {"type": "Image", "color": "#D5D7DE"},
                         {"type": "Toggle", "graphic": "@" + p + "/Protocol/Consent/Check"}],
             [node("Check", [rt((30, 30)), {"type": "Image", "color": BLUE, "raycastTarget": False}])]),
        label("Agree", "I agree to the", (240, 60), (-200, 0), font=26, colour=MUTED),
        link("Terms", "Terms of use", (200, 60), (10, 0)),
        link("Privacy", "Privacy policy", (220, 60), (230, 0)),
    ])
    return panel(p, view, head("Sign in", back=False) + [
        label("Subtitle", "Choose how to sign in", (700, 50), (0, 250), font=28, colour=MUTED),
        button("QuorvelLogin", "E-mail account", (640, 96), (0, 130)),
        button("GuestLogin", "Play as guest", (640, 96), (0, 10), colour="#3A3F4B"),
        row, protocol])


def record_list(path):
    me = path + "/RecordList"
    template = me + "/Template"
    row = node("Template", [rt((600, 64)), {"type": "SDKUIRecordItem", "titleLabel": "@" + template + "/Select/Title",
                                             "selectButton": "@" + template + "/Select",
                                             "removeButton": "@" + template + "/Remove"}], [
        node("Select", [rt((520, 60), (-40, 0)), {"type": "Image", "color": WHITE}, {"type": "Button"}],
             [node("Title", [rt((490, 60)), {"type": "Text", "text": "", "fontSize": 28, "color": INK,
                                             "alignment": "MiddleLeft", "raycastTarget": False}])]),
        button("Remove", "×", (60, 60), (270, 0), colour="#E4E5EA", ink=INK, font=30),
    ], active=False)
    return node("RecordList", [rt((640, 260), (0, 20)), {"type": "Image", "color": "#E8EAF0"},
                               {"type": "QVInputRecordScrollView", "scrollContent": "@" + me + "/Content",
                                "itemTemplate": "@" + template}], [
        node("Content", [rt((620, 240)),
                         {"type": "VerticalLayoutGroup", "spacing": 8, "padding": [10, 10, 10, 10],
                          "childAlignment": "UpperCenter", "childControlWidth": False,
                          "childControlHeight": False, "childForceExpandWidth": False,
                          "childForceExpandHeight": False}]),
        row], active=False)


def pwd_view():
    p = "PwdView"
    view = {"type": "SDKUIEmailOrPhonePwdView",
            "emailInputField": "@" + p + "/Email", "emailPlaceholder": "@" + p + "/Email/Placeholder",
            "phoneInputField": "@" + p + "/Phone", "phonePlaceholder": "@" + p + "/Phone/Placeholder",
            "pwdContainer": "@" + p + "/PwdRow", "pwdInputField": "@" + p + "/PwdRow/Password",
            "retrieveButton": "@" + p + "/Links/Retrieve", "registerButton": "@" + p + "/Links/Register",
            "loginButton": "@" + p + "/Login", "smsCodeViewButton": "@" + p + "/CodeMode",
            "pwdViewButton": "@" + p + "/PwdMode", "closeButton": "@" + p + "/Close",
            "backButton": "@" + p + "/Back", "verifyCodeContainer": "@" + p + "/CodeRow",
            "timerHandler": "@" + p + "/CodeRow/Send", "smsInputField": "@" + p + "/CodeRow/Code",
            "smsButton": "@" + p + "/CodeRow/Send", "recordScrollView": "@" + p + "/RecordList"}
    history = {"clear": True, "record": p + "/RecordList"}
    return panel(p, view, head("Account login") + [
        field(p, "Email", "E-mail address", (640, 84), (0, 200), helpers=history),
        field(p, "Phone", "Phone number", (640, 84), (0, 200), content="IntegerNumber", helpers=history,
              active=False),
        node("PwdRow", [rt((640, 84), (0, 90))], [
            field(p + "/PwdRow", "Password", "Password (8 or more characters)", (640, 84), (0, 0),
                  content="Password", helpers={"clear": True, "eye": True})]),
        code_row(p, "CodeRow", "Code", "Send", (0, 90), active=False),
        node("Links", [rt((640, 60), (0, 0))], [
            link("Retrieve", "Forgot password?", (300, 60), (-170, 0)),
            link("Register", "Create an account", (300, 60), (170, 0))]),
        button("Login", "Log in", (640, 96), (0, -110)),
        link("CodeMode", "Log in with a code", (400, 64), (0, -230)),
        link("PwdMode", "Log in with a password", (400, 64), (0, -230)),
        record_list(p)])


def register_view():
    p = "RegisterView"
    view = {"type": "SDKUIRegisterAndRetrieveView", "backButton": "@" + p + "/Back", "closeButton": "@" + p + "/Close",
            "emailInputField": "@" + p + "/Email", "emailPlaceholder": "@" + p + "/Email/Placeholder",
            "phoneInputField": "@" + p + "/Phone", "phonePlaceholder": "@" + p + "/Phone/Placeholder",
            "pwdContainer": "@" + p + "/PwdRow", "pwdInputField": "@" + p + "/PwdRow/Password",
            "newPwdContainer": "@" + p + "/NewPwdRow", "newPwdInputField": "@" + p + "/NewPwdRow/NewPassword",
            "verifyCodeContainer": "@" + p + "/CodeRow", "timerHandler": "@" + p + "/CodeRow/Send",
            "smsInputField": "@" + p + "/CodeRow/Code", "smsButton": "@" + p + "/CodeRow/Send",
            "retrieveVCodeContainer": "@" + p + "/ResetCodeRow", "retTimerHandler": "@" + p + "/ResetCodeRow/Send",
            "retSmsInputField": "@" + p + "/ResetCodeRow/Code", "retSmsButton": "@" + p + "/ResetCodeRow/Send",
            "registerButton": "@" + p + "/Register", "retrieveButton": "@" + p + "/Retrieve"}
    # Each title shows with its code row, at the page's head (row at y -20).
    register_title = label("Title", "Create an account", (700, 70), (0, 340), font=40, bold=True)
    reset_title = label("Title", "Reset the password", (700, 70), (0, 340), font=40, bold=True)
    code = code_row(p, "CodeRow", "Code", "Send", (0, -20))
    code["children"].append(register_title)
    reset = code_row(p, "ResetCodeRow", "Code", "Send", (0, -20))
    reset["children"].append(reset_title)
    return panel(p, view, head("") + [
        field(p, "Email", "E-mail address", (640, 84), (0, 200), helpers={"clear": True}),
        field(p, "Phone", "Phone number", (640, 84), (0, 200), content="IntegerNumber", helpers={"clear": True},
              active=False),
        node("PwdRow", [rt((640, 84), (0, 90))], [
            field(p + "/PwdRow", "Password", "Password (8 or more characters)", (640, 84), (0, 0),
                  content="Password", helpers={"clear": True, "eye": True})]),
        node("NewPwdRow", [rt((640, 84), (0, 90))], [
            field(p + "/NewPwdRow", "NewPassword", "New password (8 or more characters)", (640, 84), (0, 0),
                  content="Password", helpers={"clear": True, "eye": True})]),
        code, reset,
        button("Register", "Register and log in", (640, 96), (0, -150)),
        button("Retrieve", "Reset the password", (640, 96), (0, -150))])


def limit_view():
    p = "LimitView"
    view = {"type": "SDKUILoginLimitView", "closeButton": "@" + p + "/Close", "contentText": "@" + p + "/Content",
            "otherLoginButton": "@" + p + "/OtherLogin", "contactButton": "@" + p + "/Contact"}
    return panel(p, view, head("Login restricted", back=False) + [
        label("Content", "This account cannot log in at the moment.", (820, 260), (0, 90), font=32),
        button("OtherLogin", "Log in with another account", (640, 96), (0, -130)),
        link("Contact", "Contact customer service", (460, 64), (0, -250))])


def cool_down_view():
    p = "CoolDownView"
    old, new = p + "/OldView", p + "/NewView"
    view = {"type": "SDKUICoolDownTipsView", "closeButton": "@" + old + "/Close", "contentLabel": "@" + old + "/Content",
            "recallButton": "@" + old + "/Recall", "switchButton": "@" + old + "/Switch",
            "oldView": "@" + old, "newView": "@" + new, "activeBtn": "@" + new + "/Active",
            "otherBtn": "@" + new + "/Other", "contentLabelNew": "@" + new + "/Content", "tips": "@" + new + "/Tips"}
    return panel(p, view, [
        node("OldView", [fill()], head("Account deletion pending", back=False) + [
            label("Content", "This account asked for its deletion.", (820, 260), (0, 90), font=32),
            button("Recall", "Keep my account", (640, 96), (0, -130)),
            link("Switch", "Log in with another account", (460, 64), (0, -250))]),
        node("NewView", [fill()], [
            label("Title", "账号删除冷静期", (700, 70), (0, 320), font=40, bold=True),
            label("Tips", "该账号已申请删除，处于冷静期中。", (820, 80), (0, 200), font=30, colour=MUTED),
            label("Content", "", (820, 220), (0, 60), font=32),
            button("Active", "撤销删除并登录", (640, 96), (0, -130)),
            link("Other", "登录其他账号", (460, 64), (0, -250))], active=False)])


def anti_addiction_view():
    p = "AntiAddictionView"
    view = {"type": "SDKUIAntiAddictionView", "closeButton": "@" + p + "/Close", "nameInputField": "@" + p + "/Name",
            "idInputField": "@" + p + "/IdNumber", "commitButton": "@" + p + "/Commit",
            "otherLoginButton": "@" + p + "/OtherLogin"}
    return panel(p, view, head("实名认证", back=False) + [
        field(p, "Name", "姓名", (640, 84), (0, 190)),
        field(p, "IdNumber", "身份证号", (640, 84), (0, 80)),
        button("Commit", "提交", (640, 96), (0, -60)),
        link("OtherLogin", "登录其他账号", (460, 64), (0, -200))])


RED = "#E5484D"


def call(target, component, method, **more):
    c = {"target": "@" + target, "component": component, "method": method}
    c.update(more)
    return c


def on_click(*calls):
    return {"type": "Button", "onClick": list(calls)}


def mainland_field(path, name, hint, pos, size, content="Standard", page="NewLoginView", focus=""):
    """A mainland row's field: the placeholder is its first text label, the
    row's focus events bound to the page."""
    me = path + "/" + name
    w, h = size
    view = "SDKUINewLoginView"
    comp = {"type": "InputField", "contentType": content, "textComponent": "@" + me + "/Text",
            "placeholder": "@" + me + "/Placeholder",
            "onSelect": [call(page, view, "On" + focus + "InputFieldSelected")],
            "onDeselect": [call(page, view, "On" + focus + "InputFieldDeselected")]}
    return node(name, [rt(size, pos), {"type": "Image", "color": FIELD}, comp], [
        node("Placeholder", [rt((w - 40, h)), {"type": "Text", "text": hint, "fontSize": 30, "color": MUTED,
                                               "alignment": "MiddleLeft", "raycastTarget": False}]),
        node("Text", [rt((w - 40, h)), {"type": "Text", "text": "", "fontSize": 32, "color": INK,
                                        "alignment": "MiddleLeft", "raycastTarget": False}])])


def decorations(width, x=0):
    """Normal, focused and error lines under a row."""
    return [node(n, [rt((width, 4), (x, -44)), {"type": "Image", "color": c, "raycastTarget": False}], active=a)
            for n, c, a in (("Normal", "#C9CCD6", True), ("Selected", BLUE, False), ("Tips", RED, False))]


AGREE = ("我已阅读并同意<a i=#usage>《用户协议》</a>、<a i=#privacy>《隐私协议》</a>"
         "和<a i=#child>《儿童隐私协议》</a>")
PROMPT = ("为了保障您的权益，请阅读并同意<a i=#usage>《用户协议》</a>、<a i=#privacy>《隐私协议》</a>"
          "和<a i=#child>《儿童隐私协议》</a>后登录。")


def link_text(name, text, size, pos, page, method, font=24):
    return node(name, [rt(size, pos),
                       {"type": "SDKUILinkText", "text": text, "fontSize": font, "color": MUTED,
                        "alignment": "MiddleLeft"},
                       {"type": "SDKUILinkEvent",
                        "onLinkClick": [call(page, "SDKUINewLoginView", method, dynamic=True)]}])


def new_login_view():
    p = "NewLoginView"
    v = "SDKUINewLoginView"
    view = {"type": v, "phoneInputField": "@" + p + "/PhoneRow/Phone", "codeInputField": "@" + p + "/CodeRow/Code",
            "pwdInputField": "@" + p + "/PwdRow/Password", "commitButton": "@" + p + "/Login",
            "agreeToggle": "@" + p + "/Agree/Consent", "privacyPolicyText": "@" + p + "/Agree/Sentence",
            "agreeContainer": "@" + p + "/Agree", "agreeAlertView": "@" + p + "/AgreeAlert",
            "sendCodeButton": "@" + p + "/CodeRow/Send", "timerHandler": "@" + p + "/CodeRow/Send",
            "otherLoginContaniner": "@" + p + "/Others"}
    for row, key in (("PhoneRow", "phone"), ("CodeRow", "code"), ("PwdRow", "pwd")):
        view[key + "InputNormalState"] = "@" + p + "/" + row + "/Normal"
        view[key + "InputSelectedState"] = "@" + p + "/" + row + "/Selected"
        view[key + "InputTipsState"] = "@" + p + "/" + row + "/Tips"
    ways = [("phoneLoginButton", "Carrier", "本机", None), ("appleLoginButton", "Apple", "A", "OnAppleSignInAction"),
            ("wechatLoginButton", "WeChat", "微", "OnWeChatSignInAction"),
            ("qqLoginButton", "QQ", "Q", "OnQQSignInAction"),
            ("tapTapLoginButton", "TapTap", "T", "OnTapTapSignInAction"),
            ("douyinLoginButton", "Douyin", "抖", "OnDouyinSignInAction"),
            ("pwdSwitchButton", "PwdSwitch", "密码", "OnPwdOrCodeSwitchAction")]
    buttons = []
    for key, n, mark, method in ways:
        view[key] = "@" + p + "/Others/" + n
        extra = [on_click(call(p, v, method))] if method else [{"type": "Button"}]
        b = button(n, mark, (96, 96), colour="#3A3F4B", font=30)
        b["components"] = [c for c in b["components"] if c["type"] != "Button"] + extra
        buttons.append(b)
    close = button("Close", "×", (72, 72), (430, 330), colour="#E4E5EA", ink=INK, font=40)
    close["components"][-1] = on_click(call(p, v, "OnCancelLoginAction"))
    sms = p + "/CodeRow/Send"
    login = button("Login", "登录", (640, 96), (0, -20),
                   extra=[{"type": "SDKUINewLoginButton", "phoneInputField": "@" + p + "/PhoneRow/Phone",
                           "codeInputField": "@" + p + "/CodeRow/Code",
                           "passwordInputField": "@" + p + "/PwdRow/Password"}])
    alert = p + "/AgreeAlert"
    cancel = button("Cancel", "取消", (260, 88), (-150, -110), colour="#E4E5EA", ink=INK)
    cancel["components"][-1] = on_click(call(p, v, "AgreeAlertCancelAction"))
    ok = button("Ok", "同意", (260, 88), (150, -110))
    ok["components"][-1] = on_click(call(p, v, "AgreeAlertOkAction"))
    prompt = node("AgreeAlert", [fill(), {"type": "Image", "color": "#0B0E1466"}], [
        node("Box", [rt((720, 380)), {"type": "Image", "color": WHITE}], [
            label("Title", "温馨提示", (600, 60), (0, 140), font=36, bold=True),
            link_text("Sentence", PROMPT, (640, 150), (0, 20), p, "OnAlertTipsClickOpenLink", font=26),
            cancel, ok])], active=False)
    return panel(p, view, [label("Title", "手机号登录", (700, 70), (0, 320), font=40, bold=True), close,
                           node("PhoneRow", [rt((640, 84), (0, 200))],
                                [mainland_field(p + "/PhoneRow", "Phone", "手机号注册/登录", (0, 0), (640, 84),
                                                content="IntegerNumber", focus="Phone")] + decorations(640)),
                           node("CodeRow", [rt((640, 84), (0, 90))],
                                [mainland_field(p + "/CodeRow", "Code", "请输入验证码", (-120, 0), (400, 84),
                                                content="IntegerNumber", focus="Code"),
                                 button("Send", "发送验证码", (220, 84), (210, 0), font=28,
                                        extra=[{"type": "QVSmsCodeButtonTimerHandler", "smsButton": "@" + sms,
                                                "smsText": "@" + sms + "/Label", "timerSeconds": 60}])]
                                + decorations(400, -120)),
                           node("PwdRow", [rt((640, 84), (0, 90))],
                                [mainland_field(p + "/PwdRow", "Password", "请输入密码", (0, 0), (640, 84),
                                                content="Password", focus="Pwd")] + decorations(640), active=False),
                           login,
                           node("Agree", [rt((860, 64), (0, -120))], [
                               node("Consent", [rt((44, 44), (-400, 0)), {"type": "Image", "color": "#D5D7DE"},
                                                {"type": "Toggle", "graphic": "@" + p + "/Agree/Consent/Check"}],
                                    [node("Check", [rt((28, 28)), {"type": "Image", "color": BLUE,
                                                                   "raycastTarget": False}])]),
                               link_text("Sentence", AGREE, (780, 64), (30, 0), p, "OnClickOpenLink")]),
                           node("Others", [rt((860, 96), (0, -250)),
                                           {"type": "HorizontalLayoutGroup", "spacing": 24,
                                            "childAlignment": "MiddleCenter", "childForceExpandWidth": False,
                                            "childForceExpandHeight": False}], buttons),
                           prompt])


def sync_view():
    p = "MiniGameSyncView"
    tips, sync = p + "/TipsPanel", p + "/SyncDataPanel"
    view = {"type": "SDKUIMiniGameSyncView", "TipsPanel": "@" + tips, "tipsTitleText": "@" + tips + "/Title",
            "tipsContentText": "@" + tips + "/Content", "tipsCancelButton": "@" + tips + "/Cancel",
            "tipsCreateButton": "@" + tips + "/Create", "tipsBindButton": "@" + tips + "/Bind",
            "SyncDataPanel": "@" + sync, "syncTitleText": "@" + sync + "/Title",
            "syncContentText": "@" + sync + "/Content", "syncContentSmallText": "@" + sync + "/Small",
            "syncCancelButton": "@" + sync + "/Cancel", "syncConfirmButton": "@" + sync + "/Confirm",
            "syncFinnishButton": "@" + sync + "/Finish", "enableBtnColor": WHITE, "disableBtnColor": "#9AA0AE",
            "syncToggle": "@" + sync + "/Opened"}
    back = {"colour": "#E4E5EA", "ink": INK, "font": 40}
    return panel(p, view, [
        node("TipsPanel", [fill()], [
            label("Title", "小游戏数据同步", (700, 70), (0, 320), font=40, bold=True),
            button("Cancel", "‹", (72, 72), (-430, 330), **back),
            label("Content", "", (820, 160), (0, 150), font=32),
            button("Create", "没有玩过，直接登录", (640, 96), (0, -40), colour="#3A3F4B"),
            button("Bind", "玩过，先同步数据", (640, 96), (0, -160))]),
        node("SyncDataPanel", [fill()], [
            label("Title", "同步小游戏数据", (700, 70), (0, 320), font=40, bold=True),
            button("Cancel", "‹", (72, 72), (-430, 330), **back),
            label("Content", "请在微信小游戏中完成数据同步，然后回到这里继续登录。", (820, 120), (0, 190), font=30),
            label("Small", "打开小游戏后，同步完成按钮才可使用", (820, 60), (0, 110), font=24, colour=MUTED),
            node("Opened", [rt((44, 44), (-300, 30)), {"type": "Image", "color": "#D5D7DE"},
                            {"type": "Toggle", "interactable": False, "graphic": "@" + sync + "/Opened/Check"}],
                 [node("Check", [rt((28, 28)), {"type": "Image", "color": BLUE, "raycastTarget": False}])]),
            label("OpenedLabel", "已打开小游戏", (400, 60), (-60, 30), font=28, colour=MUTED, align="MiddleLeft"),
            button("Confirm", "打开小游戏", (640, 96), (0, -80)),
            button("Finish", "同步完成，继续登录", (640, 96), (0, -200))], active=False)])


def window():
    pages = [select_view(), register_view(), pwd_view(), limit_view(), cool_down_view(), anti_addiction_view(),
             new_login_view(), sync_view()]
    return {"name": "LoginController", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "sortingOrder": 100},
        {"type": "CanvasScaler", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5},
        {"type": "SDKUILoginController", "loginSelectView": "@SelectView", "registerAndRetrieveView": "@RegisterView",
         "emailOrPhonePwdView": "@PwdView", "loginLimitView": "@LimitView", "coolDownTipsView": "@CoolDownView",
         "antiAddictionView": "@AntiAddictionView", "newLoginView": "@NewLoginView",
         "miniGameSyncView": "@MiniGameSyncView"}],
        "children": [node("Dim", [fill(), {"type": "Image", "color": "#0B0E1499"}])] + pages}


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump(window(), f, ensure_ascii=False, indent=1)
        f.write("\n")
