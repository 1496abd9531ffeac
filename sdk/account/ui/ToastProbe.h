#pragma once
// What the test driver sees of the live toasts (tests and the player's
// walk): text, look, icon and opacity of every ZSDKToast and ZeltoUIToast,
// in creation order. Main thread.
#include <string>
#include <vector>

namespace Quorvel::Sdk::Account {

struct ToastInfo {
    std::string object;  // "ZSDKToast" or "ZeltoUIToast"
    std::string text;
    std::string look;  // "first", "second" (ZSDKToast) or "public"
    std::string icon;  // "success", "fail", "warning" or "none"
    float alpha = 0;
    bool visible = false;  // active in the hierarchy and alpha > 0
};

std::vector<ToastInfo> LiveToasts();

}  // namespace Quorvel::Sdk::Account
