#!/usr/bin/env python3
"""Writes the binding window's resource, sdk/account/ui/assets/Resources/
ZSDKBindView/BindView.json: the form at the root, the one-step form (phone
or e-mail with password, the code row), step 1 of the forced phone binding
(the number) and step 2 (the code in six digit boxes), both steps inactive.
It uses the login window's widget helpers (make-login-window.py). Run it
again after changing the layout; the JSON is kept in the repository."""
import importlib.util
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "sdk", "account", "ui", "assets", "Resources", "ZSDKBindView",
                   "BindView.json")

_spec = importlib.util.spec_from_file_location("login_window", os.path.join(HERE, "make-login-window.py"))
lw = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(lw)

ROOT = "BindView"
BOXES = 6
SEND_BLUE = "#2F86F6"


def old_bind_view():
    p = "OldBindView"
    form = lw.node(p, [lw.rt((960, 760)), {"type": "Image", "color": lw.WHITE}], [
        lw.label("PhoneTitle", "绑定手机号", (700, 70), (0, 320), font=40, bold=True),
        lw.label("EmailTitle", "Bind an e-mail address", (700, 70), (0, 320), font=40, bold=True),
        lw.button("Close", "×", (72, 72), (430, 330), colour="#E4E5EA", ink=lw.INK, font=40),
        lw.field(p, "Phone", "手机号", (640, 84), (0, 200), content="IntegerNumber", helpers={"clear": True}),
        lw.field(p, "Email", "E-mail address", (640, 84), (0, 200), helpers={"clear": True}),
        lw.field(p, "Password", "Password (8 or more characters)", (640, 84), (0, 90), content="Password",
                 helpers={"clear": True, "eye": True}),
        lw.code_row(p, "CodeRow", "Code", "Send", (0, -20)),
        lw.button("Bind", "绑定", (640, 96), (0, -150)),
    ])
    return form


def step_one():
    p = "NewBindPhoneView"
    view = {"type": "SDKUINewBindPhoneView", "mainBindView": "@", "phoneInputField": "@" + p + "/Phone",
            "nextButton": "@" + p + "/Next"}
    return lw.node(p, [lw.rt((960, 760)), {"type": "Image", "color": lw.WHITE}, view], [
        lw.label("Title", "绑定手机号", (700, 70), (0, 320), font=40, bold=True),
        lw.label("Tips", "为了您的账号安全，请绑定手机号", (820, 60), (0, 230), font=30, colour=lw.MUTED),
        lw.field(p, "Phone", "请输入手机号", (640, 84), (0, 100), content="IntegerNumber"),
        lw.button("Next", "下一步", (640, 96), (0, -60)),
    ], active=False)


def digit_box(p, i, x):
    me = p + "/Boxes/Box" + str(i + 1)
    click = [{"target": "@" + p, "component": "SDKUINewPhoneView", "method": "OnFocusNumberAction"}]
    return lw.node("Box" + str(i + 1), [lw.rt((88, 100), (x, 0)), {"type": "Image", "color": lw.FIELD},
                                        {"type": "Button", "onClick": click}],
                   [lw.node("Digit", [lw.fill(), {"type": "Text", "text": "", "fontSize": 48, "color": lw.INK,
                                                  "alignment": "MiddleCenter", "raycastTarget": False}])])


def step_two():
    p = "NewSendCodeView"
    boxes = [p + "/Boxes/Box" + str(i + 1) for i in range(BOXES)]
    view = {"type": "SDKUINewPhoneView", "mainBindView": "@", "mainInputField": "@" + p + "/CodeInput",
            "contentText": "@" + p + "/Content", "warnText": "@" + p + "/Warn", "sendCodeBtn": "@" + p + "/Send",
            "numberBtn": ["@" + b for b in boxes]}
    back = lw.button("Back", "‹", (72, 72), (-430, 330), colour="#E4E5EA", ink=lw.INK, font=44)
    back["components"][2]["onClick"] = [{"target": "@" + p, "component": "SDKUINewPhoneView",
                                         "method": "OnBackInputPhoneNumberAction"}]
    # The field that takes the code lies under the boxes: a box click focuses it.
    code = lw.node("CodeInput", [lw.rt((640, 100), (0, 60)),
                                 {"type": "InputField", "contentType": "IntegerNumber",
                                  "keyboardType": "NumberPad",
                                  "textComponent": "@" + p + "/CodeInput/Text"}],
                   [lw.node("Text", [lw.fill(), {"type": "Text", "text": "", "fontSize": 2, "color": "#FFFFFF00",
                                                 "raycastTarget": False}])])
    step = 104
    first = -step * (BOXES - 1) / 2
    row = lw.node("Boxes", [lw.rt((640, 100), (0, 60))],
                  [digit_box(p, i, first + i * step) for i in range(BOXES)])
    return lw.node(p, [lw.rt((960, 760)), {"type": "Image", "color": lw.WHITE}, view], [
        lw.label("Title", "输入验证码", (700, 70), (0, 320), font=40, bold=True), back,
        lw.label("Content", "", (820, 80), (0, 210), font=30, colour=lw.MUTED),
        code, row,
        lw.label("Warn", "验证码错误，请重新输入", (640, 50), (0, -30), font=28, colour="#E5484D"),
        lw.button("Send", "获取验证码", (400, 72), (0, -150), colour="#FFFFFF00", ink=SEND_BLUE, font=30),
    ], active=False)


def window():
    o = "OldBindView"
    form = {"type": "SDKUIBindView", "phoneBindTitle": "@" + o + "/PhoneTitle",
            "emailBindTitle": "@" + o + "/EmailTitle", "closeButton": "@" + o + "/Close",
            "bindButton": "@" + o + "/Bind", "sendCodeButton": "@" + o + "/CodeRow/Send",
            "timerHandler": "@" + o + "/CodeRow/Send", "emailInputField": "@" + o + "/Email",
            "phoneInputField": "@" + o + "/Phone", "pwdInputField": "@" + o + "/Password",
            "codeInputField": "@" + o + "/CodeRow/Code", "oldBindView": "@" + o,
            "newBindPhoneView": "@NewBindPhoneView", "newSendCodeView": "@NewSendCodeView"}
    return {"name": ROOT, "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "sortingOrder": 110},
        {"type": "CanvasScaler", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5},
        form],
        "children": [lw.node("Dim", [lw.fill(), {"type": "Image", "color": "#0B0E1499"}]),
                     old_bind_view(), step_one(), step_two()]}


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump(window(), f, ensure_ascii=False, indent=1)
        f.write("\n")
