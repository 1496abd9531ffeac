/*
 * Ties each payment call to its path, its body and the type of its answer. PayRequest stores path,
 * device flag and body, and answers what the transport asks through ZeltoRequestAbstract. A
 * concrete request passes path and flag to the protected constructor and fills the body with Add
 * or Fields; after construction no public method changes it.
 */
#pragma once
// The payment requests: "POST", version "v1", 15 s, signed, with the app id,
// no bearer token (the gateway fixes this form; it grants nothing before it
// verifies). Each builds its body once, in the constructor, in wire order;
// the transport appends "app_id" and, with the device flag, "device_id" and
// "device_name".
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "sdk/core/ZeltoRequestAbstract.h"
#include "sdk/payments/IAPModels.h"

namespace Quorvel::Sdk::Payments {

namespace detail {

// T is the answer type, which SendPay reads as ResultType to type the success action. A request
// class therefore fixes at compile time what its caller receives.
template <class T>
class PayRequest : public Core::ZeltoRequestAbstract<T> {
public:
    std::string Method() const override { return "POST"; }
    std::string Path() const override { return path_; }
    bool AppID() const override { return true; }
    bool Signature() const override { return true; }
    bool DeviceInfo() const override { return deviceInfo_; }
    // Returns a new copy on each call, so fields the transport appends do not end up in
    // parameters_ and a second call starts from the same body.
    std::shared_ptr<Core::ZeltoParameters> Parameters() override {
        return std::make_shared<Core::ZeltoParameters>(parameters_);
    }
    // Refers to the stored body, so the reference is valid only while the request lives.
    const Core::ZeltoParameters& Body() const { return parameters_; }

protected:
    // Runs to its end before the derived constructor's body starts, which is why Add and Fields
    // can be used there.
    PayRequest(std::string path, bool deviceInfo) : path_(std::move(path)), deviceInfo_(deviceInfo) {}
    void Add(const std::string& name, platform::OrderedJson value) {
        parameters_.Set(name, std::move(value));
    }
    // The body, for the field groups several requests share.
    Core::ZeltoParameters& Fields() { return parameters_; }

private:
    std::string path_;
    // True for the config, gateway, sandbox and simulated calls, false for the mini-game and
    // cancel calls.
    bool deviceInfo_;
    Core::ZeltoParameters parameters_;
};

// The order's user id, or "0" when it is empty (mini-game requests).
std::string UserIdOrZero(const std::string& userId);

}  // namespace detail

// Needs no order: the body set here is the user id alone, passed on even when empty.
class PostPayConfigRequest final : public detail::PayRequest<IAPConfigRespone> {
public:
    explicit PostPayConfigRequest(const std::string& userId);
};

class PostCreateZeltoOrder final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    explicit PostCreateZeltoOrder(const IAPOrder& order);
};

// Three ways into one path: with the order, with a receipt, or with an order id and details. The
// answer has the same type as that of order creation.
class PostVerifyZeltoOrder final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    PostVerifyZeltoOrder(const IAPOrder& order, const AndroidPaymentDetails& details);
    PostVerifyZeltoOrder(PaymentType type, const IAPReceipt& receipt);
    PostVerifyZeltoOrder(PaymentType type, const std::string& orderId,
                         const AndroidPaymentDetails& details);
};

class PostCreateSandboxOrder final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    explicit PostCreateSandboxOrder(const IAPOrder& order);
};

class PostVerifySandboxOrderRequest final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    explicit PostVerifySandboxOrderRequest(const IAPOrder& order);
};

// Keeps the chosen system beside the body, so System() tells which value was set.
class PostSimCreateOrderRequest final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    // `system` "android" unless a non-empty text is given.
    explicit PostSimCreateOrderRequest(const IAPOrder& order, const std::string& system = "");
    const std::string& System() const { return system_; }

private:
    std::string system_ = "android";
};

// Asks by order id alone, on a path of its own apart from "/pay/order_status".
class PostSimOrderStatusRequest final : public detail::PayRequest<IAPOrderStatusRespone> {
public:
    explicit PostSimOrderStatusRequest(const std::string& orderId);
};

// Mini-game paths, never sent by this build.
class PostWeChatCreateOrder final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    PostWeChatCreateOrder(const std::string& wxVersion, const std::string& systemVersion,
                          const std::string& platform, const IAPOrder& order);
};

class PostWeChatOrderStatus final : public detail::PayRequest<IAPOrderStatusRespone> {
public:
    explicit PostWeChatOrderStatus(const IAPOrder& order);
    PostWeChatOrderStatus(const std::string& orderId, std::string payerId,
                          const std::string& userId);
    // The reference is tied to the request; copy the id if it must outlive it.
    const std::string& PayerId() const { return payerId_; }

private:
    std::string payerId_;
};

class PostAlipayCreateOrder final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    PostAlipayCreateOrder(const std::string& platform, const IAPOrder& order);
};

// Unlike the WeChat and TikTok status requests, this one keeps no payer id and is built only from
// an order.
class PostAlipayOrderStatusRequest final : public detail::PayRequest<IAPOrderStatusRespone> {
public:
    explicit PostAlipayOrderStatusRequest(const IAPOrder& order);
};

class PostTikTokCreateOrder final : public detail::PayRequest<IAPCreateOrderRespone> {
public:
    PostTikTokCreateOrder(const std::string& platform, const IAPOrder& order);
};

class PostTikTokOrderStatusRequest final : public detail::PayRequest<IAPOrderStatusRespone> {
public:
    explicit PostTikTokOrderStatusRequest(const IAPOrder& order);
    PostTikTokOrderStatusRequest(const std::string& orderId, std::string payerId,
                                 const std::string& userId);
    const std::string& PayerId() const { return payerId_; }

private:
    std::string payerId_;
};

// The answer is plain JSON instead of a payment answer type, so callers read its fields
// themselves.
class PostCancelOrder final : public detail::PayRequest<platform::Json> {
public:
    explicit PostCancelOrder(const IAPOrder& order);
};

}  // namespace Quorvel::Sdk::Payments
