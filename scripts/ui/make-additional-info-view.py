#!/usr/bin/env python3
"""Writes the gender and birthday form's resource, sdk/account/ui/assets/
Resources/ZeltoSDK/UI/AdditionalInfoView/AdditionalInfoView.json: the form
component at the root, two gender toggles in one group, the birthday label
on its button, submit and "not now". Flat colours only, with the login
window's building blocks (make-login-window.py). Run it again after
changing the layout; the JSON is kept in the repository."""
import importlib.util
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("login_window", os.path.join(HERE, "make-login-window.py"))
ui = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ui)

OUT = os.path.join(HERE, "..", "..", "sdk", "account", "ui", "assets", "Resources", "ZeltoSDK", "UI",
                   "AdditionalInfoView", "AdditionalInfoView.json")

P = "Panel"


def gender_toggle(name, text, pos):
    """A radio-like toggle of the gender group: the whole row is its hit box."""
    me = P + "/Gender/" + name
    return ui.node(name, [ui.rt((260, 72), pos), {"type": "Image", "color": "#FFFFFF00"},
                          {"type": "Toggle", "group": "@" + P + "/Gender", "graphic": "@" + me + "/Box/Check"}], [
        ui.node("Box", [ui.rt((48, 48), (-100, 0)), {"type": "Image", "color": "#D5D7DE", "raycastTarget": False}],
                [ui.node("Check", [ui.rt((30, 30)), {"type": "Image", "color": ui.BLUE, "raycastTarget": False}])]),
        ui.label("Label", text, (180, 60), (40, 0), font=32, align="MiddleLeft"),
    ])


def form():
    view = {"type": "SDKUIAdditionalInfoView", "maleToggle": "@" + P + "/Gender/Male",
            "femaleToggle": "@" + P + "/Gender/Female", "dateButton": "@" + P + "/Birthday/Date",
            "dateText": "@" + P + "/Birthday/Date/Text", "commitButton": "@" + P + "/Commit",
            "nextTimeButton": "@" + P + "/NextTime"}
    gender = ui.node("Gender", [ui.rt((640, 80), (0, 115)), {"type": "ToggleGroup"}], [
        ui.label("Caption", "Gender", (160, 60), (-240, 0), font=30, colour=ui.MUTED, align="MiddleLeft"),
        gender_toggle("Male", "Male", (-10, 0)),
        gender_toggle("Female", "Female", (230, 0)),
    ])
    # The birthday is only shown: the label holds what the caller presets.
    birthday = ui.node("Birthday", [ui.rt((640, 84), (0, 5))], [
        ui.label("Caption", "Birthday", (160, 60), (-240, 0), font=30, colour=ui.MUTED, align="MiddleLeft"),
        ui.node("Date", [ui.rt((460, 84), (90, 0)), {"type": "Image", "color": ui.FIELD}, {"type": "Button"}], [
            ui.label("Text", "", (420, 84), (0, 0), font=32, align="MiddleLeft")]),
    ])
    panel = ui.node(P, [ui.rt((960, 640)), {"type": "Image", "color": ui.WHITE}], [
        ui.label("Title", "About you", (700, 70), (0, 260), font=40, bold=True),
        ui.label("Subtitle", "Tell us your gender and birthday", (760, 50), (0, 200), font=28, colour=ui.MUTED),
        gender, birthday,
        ui.button("Commit", "Submit", (640, 96), (0, -120)),
        ui.link("NextTime", "Not now", (400, 64), (0, -230)),
    ])
    return {"name": "AdditionalInfoView", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "sortingOrder": 100},
        {"type": "CanvasScaler", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5},
        view],
        "children": [ui.node("Dim", [ui.fill(), {"type": "Image", "color": "#0B0E1499"}]), panel]}


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump(form(), f, ensure_ascii=False, indent=1)
        f.write("\n")
