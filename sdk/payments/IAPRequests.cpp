/*
 * Builds the bodies of the payment requests from orders, receipts or bare order ids; nothing is
 * sent here. Each constructor hands its path and device flag to PayRequest and then sets its
 * fields. The helpers in the unnamed namespace write field groups that several bodies share, and a
 * constructor's own Add calls carry on after them. An order without a product or payer is read
 * through a shared empty object, so its fields are still written.
 */
#include "sdk/payments/IAPRequests.h"

#include "sdk/payments/ZeltoIAP.h"

namespace Quorvel::Sdk::Payments {

namespace detail {
std::string UserIdOrZero(const std::string& userId) { return userId.empty() ? "0" : userId; }
}  // namespace detail

namespace {

// An order may carry no product, so this falls back to one empty product instead of dereferencing
// null. The fallback is static because a reference is returned and must outlive the call.
const IAPProduct& ProductOf(const IAPOrder& order) {
    static const IAPProduct none("", "", 0);
    return order.Product() ? *order.Product() : none;
}
// With no payer on the order, the payer fields come from a default-constructed IAPPayer.
const IAPPayer& PayerOf(const IAPOrder& order) {
    static const IAPPayer none;
    return order.Payer() ? *order.Payer() : none;
}
// The price goes out as text and is the product's alone: the quantity is not multiplied in but
// travels in its own field.
std::string Money(const IAPOrder& order) { return std::to_string(ProductOf(order).Price()); }

// "game_area" .. "money": who pays, and how much.
void AddPayerAndMoney(Core::ZeltoParameters& body, const IAPOrder& order) {
    const auto& payer = PayerOf(order);
    body.Set("game_area", payer.ServerInfo);
    body.Set("game_nickname", payer.Name);
    body.Set("game_uid", payer.Id);
    body.Set("money", Money(order));
}

// "product_id" .. "quantity".
void AddProductLine(Core::ZeltoParameters& body, const IAPOrder& order) {
    const auto& product = ProductOf(order);
    body.Set("product_id", product.Id());
    body.Set("product_name", product.Name());
    body.Set("quantity", order.Quantity());
}

// "user_id" .. "quantity" of the gateway's own order bodies.
void AddOrderLines(Core::ZeltoParameters& body, const IAPOrder& order) {
    // The id is set as it stands, even when empty; only the mini-game bodies turn an empty id into
    // "0".
    body.Set("user_id", order.UserID);
    AddPayerAndMoney(body, order);
    body.Set("currency", ProductOf(order).CurrencyCode());
    AddProductLine(body, order);
}

// "user_id" .. "extra" of the order-creation bodies.
void AddCreateBody(Core::ZeltoParameters& body, const IAPOrder& order) {
    // The shared group comes first because the body is kept in wire order; moving these calls
    // would move the fields.
    AddOrderLines(body, order);
    body.Set("pay_category", static_cast<int>(order.Payment()));
    body.Set("server_order_type", ZeltoIAP::GetServiceEnvTarget());
    body.Set("extra", order.Extra());
}

// "game_area" .. "user_id" of the Alipay and TikTok mini-game orders.
void AddMiniGameOrder(Core::ZeltoParameters& body, const std::string& platform,
                      const IAPOrder& order) {
    AddPayerAndMoney(body, order);
    AddProductLine(body, order);
    body.Set("platform_uid", ZeltoIAP::OpenId());
    body.Set("system", platform);
    body.Set("user_id", detail::UserIdOrZero(order.UserID));
}

}  // namespace

PostPayConfigRequest::PostPayConfigRequest(const std::string& userId)
    : PayRequest("/pay/config", true) {
    Add("user_id", userId);
}

PostCreateZeltoOrder::PostCreateZeltoOrder(const IAPOrder& order)
    : PayRequest("/pay/create_order", true) {
    AddCreateBody(Fields(), order);
}

// For an order still at hand: the ids come from the order, the receipt and "tx_id" from the
// details.
PostVerifyZeltoOrder::PostVerifyZeltoOrder(const IAPOrder& order,
                                           const AndroidPaymentDetails& details)
    : PayRequest("/pay/verify_order", true) {
    Add("order_id", order.ID());
    Add("pay_category", static_cast<int>(order.Payment()));
    Add("product_id", ProductOf(order).Id());
    Add("user_id", order.UserID);
    // ReceiptValue and TxId may be unset, so each is tested before it is dereferenced. An unset
    // one is still added, as a default OrderedJson.
    Add("receipt", details.ReceiptValue ? platform::OrderedJson(*details.ReceiptValue)
                                        : platform::OrderedJson());
    Add("tx_id", details.TxId ? platform::OrderedJson(*details.TxId) : platform::OrderedJson());
}

// Works without an order: order id, product and user are all read from the receipt, and the
// payment type has to be passed beside it.
PostVerifyZeltoOrder::PostVerifyZeltoOrder(PaymentType type, const IAPReceipt& receipt)
    : PayRequest("/pay/verify_order", true) {
    Add("order_id", receipt.Id());
    Add("pay_category", static_cast<int>(type));
    Add("product_id",
        receipt.ProductId ? platform::OrderedJson(*receipt.ProductId) : platform::OrderedJson());
    Add("receipt", receipt.ReceiptValue);
    Add("tx_id", receipt.TxId);
    Add("user_id", receipt.UserId);
}

// For callers that hold just the order id and the payment details. Unlike the two forms above,
// this body has no "user_id".
PostVerifyZeltoOrder::PostVerifyZeltoOrder(PaymentType type, const std::string& orderId,
                                           const AndroidPaymentDetails& details)
    : PayRequest("/pay/verify_order", true) {
    Add("order_id", orderId);
    Add("pay_category", static_cast<int>(type));
    Add("product_id",
        details.ProductId ? platform::OrderedJson(*details.ProductId) : platform::OrderedJson());
    Add("receipt", details.ReceiptValue ? platform::OrderedJson(*details.ReceiptValue)
                                        : platform::OrderedJson());
    Add("tx_id", details.TxId ? platform::OrderedJson(*details.TxId) : platform::OrderedJson());
}

// Same body as PostCreateZeltoOrder with another path, so a change to AddCreateBody reaches both.
PostCreateSandboxOrder::PostCreateSandboxOrder(const IAPOrder& order)
    : PayRequest("/pay/create_order_sandbox", true) {
    AddCreateBody(Fields(), order);
}

PostVerifySandboxOrderRequest::PostVerifySandboxOrderRequest(const IAPOrder& order)
    : PayRequest("/pay/verify_order_sandbox", true) {
    Add("order_id", order.ID());
    // Fixed to SandboxPay, so the order's own Payment() has no effect on this body.
    Add("pay_category", static_cast<int>(PaymentType::SandboxPay));
    Add("product_id", ProductOf(order).Id());
    Add("user_id", order.UserID);
}

PostSimCreateOrderRequest::PostSimCreateOrderRequest(const IAPOrder& order,
                                                     const std::string& system)
    : PayRequest("/pay/create_order_by_simulate", true) {
    // system_ already holds "android" here, since member initializers run before the constructor
    // body. An empty argument keeps it, while "ios" would replace it.
    if (!system.empty())
        system_ = system;
    // Uses AddOrderLines rather than AddCreateBody, so this body carries no "pay_category".
    AddOrderLines(Fields(), order);
    Add("extra", order.Extra());
    Add("server_order_type", ZeltoIAP::GetServiceEnvTarget());
    Add("system", system_);
}

PostSimOrderStatusRequest::PostSimOrderStatusRequest(const std::string& orderId)
    : PayRequest("/pay/get_order_by_simulate", true) {
    Add("order_id", orderId);
}

PostWeChatCreateOrder::PostWeChatCreateOrder(const std::string& wxVersion,
                                             const std::string& systemVersion,
                                             const std::string& platform, const IAPOrder& order)
    : PayRequest("/pay/create_order_wechat_jsapi", false) {
    // Calls the two small groups directly: the platform goes out as "wx_system" here, where
    // AddMiniGameOrder would write "system".
    AddPayerAndMoney(Fields(), order);
    AddProductLine(Fields(), order);
    Add("wx_code", "");
    Add("wx_system", platform);
    Add("user_id", detail::UserIdOrZero(order.UserID));
    Add("extra", order.Extra());
    Add("platform_uid", ZeltoIAP::OpenId());
    Add("wx_version", wxVersion);
    Add("wx_platform_systerm_version", systemVersion);
    Add("server_order_type", ZeltoIAP::GetServiceEnvTarget());
    Add("version", "v1.3");
}

// Delegates to the form below, so both build the same body.
PostWeChatOrderStatus::PostWeChatOrderStatus(const IAPOrder& order)
    : PostWeChatOrderStatus(order.ID(), PayerOf(order).Id, order.UserID) {}

// The payer id is moved into the member and stays out of the body; callers read it through
// PayerId().
PostWeChatOrderStatus::PostWeChatOrderStatus(const std::string& orderId, std::string payerId,
                                             const std::string& userId)
    : PayRequest("/pay/order_status", false), payerId_(std::move(payerId)) {
    Add("order_id", orderId);
    Add("wx_code", "");
    Add("user_id", detail::UserIdOrZero(userId));
}

PostAlipayCreateOrder::PostAlipayCreateOrder(const std::string& platform, const IAPOrder& order)
    : PayRequest("/pay/create_order_ali_mini_game", false) {
    AddMiniGameOrder(Fields(), platform, order);
    Add("extra", order.Extra());
    Add("server_order_type", ZeltoIAP::GetServiceEnvTarget());
    Add("code", "");
}

// Shares its path with the WeChat and TikTok status requests, but this body also carries
// "open_id".
PostAlipayOrderStatusRequest::PostAlipayOrderStatusRequest(const IAPOrder& order)
    : PayRequest("/pay/order_status", false) {
    Add("order_id", order.ID());
    Add("user_id", detail::UserIdOrZero(order.UserID));
    Add("wx_code", "");
    Add("open_id", ZeltoIAP::OpenId());
}

// Close to the Alipay order, but without "code" and with "extra" after "server_order_type".
PostTikTokCreateOrder::PostTikTokCreateOrder(const std::string& platform, const IAPOrder& order)
    : PayRequest("/pay/create_order_tiktok", false) {
    AddMiniGameOrder(Fields(), platform, order);
    Add("server_order_type", ZeltoIAP::GetServiceEnvTarget());
    Add("extra", order.Extra());
}

PostTikTokOrderStatusRequest::PostTikTokOrderStatusRequest(const IAPOrder& order)
    : PostTikTokOrderStatusRequest(order.ID(), PayerOf(order).Id, order.UserID) {}

// Keeps the payer id out of the body as the WeChat form does, and sends no "wx_code".
PostTikTokOrderStatusRequest::PostTikTokOrderStatusRequest(const std::string& orderId,
                                                           std::string payerId,
                                                           const std::string& userId)
    : PayRequest("/pay/order_status", false), payerId_(std::move(payerId)) {
    Add("order_id", orderId);
    Add("user_id", detail::UserIdOrZero(userId));
}

PostCancelOrder::PostCancelOrder(const IAPOrder& order) : PayRequest("/pay/cancel_order", false) {
    // The key is "id" here, not the "order_id" of the verify and status bodies.
    Add("id", order.ID());
}

}  // namespace Quorvel::Sdk::Payments
