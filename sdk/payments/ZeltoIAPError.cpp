/*
 * Pairs each fixed payment error with its code and message, building a new immutable value through
 * Make on every call. Because equality looks at the code alone, codes must stay distinct here,
 * while a message can be reworded without affecting comparisons.
 */
#include "sdk/payments/ZeltoIAPError.h"

namespace Quorvel::Sdk::Payments {
namespace {
ZeltoIAPErrorPtr Make(int code, const char* message) {
    return std::make_shared<const ZeltoIAPError>(code, message);
}
}  // namespace

ZeltoIAPErrorPtr ZeltoIAPError::NotLogin() { return Make(-2001, "当前未登录账号"); }
ZeltoIAPErrorPtr ZeltoIAPError::ProductDataInvalid() {
    return Make(-2002, "商品数据错误，请检查商品编号与商品价格是否正确");
}
ZeltoIAPErrorPtr ZeltoIAPError::Cancelled() { return Make(-2003, "订单已被取消"); }
ZeltoIAPErrorPtr ZeltoIAPError::NoAnyPayment() { return Make(-2004, "无任何服务可供支付"); }
ZeltoIAPErrorPtr ZeltoIAPError::LineOfLimit() { return Make(-2005, "支付额度限制"); }
ZeltoIAPErrorPtr ZeltoIAPError::NetworkConnectFailed() { return Make(-2100, "网络连接失败"); }
ZeltoIAPErrorPtr ZeltoIAPError::PackageNameInvalid() {
    return Make(31000, "当前应用包名配置不正确，请检查后台与本地配置是否一致");
}

}  // namespace Quorvel::Sdk::Payments
