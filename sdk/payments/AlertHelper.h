#pragma once
// The spending-limit alert, shown by the compliance module. Main thread.
#include <functional>
#include <string>

namespace Quorvel::Sdk::Payments {

struct AlertHelper {
    // The compliance module's OpenAlert with "健康系统提示", `content` and
    // "我知道了"; without the module Warning "没有可弹窗模块".
    static void OpenPayLimitTips(const std::string& content, std::function<void()> onClickAction);
};

}  // namespace Quorvel::Sdk::Payments
