#pragma once
// Calls into the WeChat mini-game host's JavaScript side. The Android build
// has no such host: every operation does nothing.
#include <string_view>

namespace Quorvel::Launcher {

class WechatJSBridge {
public:
    static void SetOpenId(std::string_view openid);
    static void OnPurchase(int purchaseValue);
    static void OnRegister();
    static void OnReActive(int backFlowDay);
    static void OnAddToWishlist(std::string_view type);
    static void OnShare(std::string_view target);
    static void OnCreateRole(std::string_view roleName);
    static void OnTutorialFinish();
    static void OnUpdateLevel(int level, int power);
    static void OnViewContent(std::string_view item);
    static void ShareToGameCenter(std::string_view tempFilePath, std::string_view title,
                                  std::string_view content);
    static void WarmUp();
};

}  // namespace Quorvel::Launcher
