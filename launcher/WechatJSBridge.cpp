/*
 * Gives each bridge operation an empty body, so shared game code can call them without a platform
 * check.
 */
#include "launcher/WechatJSBridge.h"

namespace Quorvel::Launcher {

// Parameters are unnamed because they go unused; no call here reports back that nothing was done.
void WechatJSBridge::SetOpenId(std::string_view) {}
void WechatJSBridge::OnPurchase(int) {}
void WechatJSBridge::OnRegister() {}
void WechatJSBridge::OnReActive(int) {}
void WechatJSBridge::OnAddToWishlist(std::string_view) {}
void WechatJSBridge::OnShare(std::string_view) {}
void WechatJSBridge::OnCreateRole(std::string_view) {}
void WechatJSBridge::OnTutorialFinish() {}
void WechatJSBridge::OnUpdateLevel(int, int) {}
void WechatJSBridge::OnViewContent(std::string_view) {}
void WechatJSBridge::ShareToGameCenter(std::string_view, std::string_view, std::string_view) {}
void WechatJSBridge::WarmUp() {}

}  // namespace Quorvel::Launcher
