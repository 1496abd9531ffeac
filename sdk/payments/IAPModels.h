#pragma once
// The payment records: orders, products, payers and receipts as the game
// sees them, the server's answers and the Android payment SDK's records,
// with their JSON names (member order kept). Orders share their product and
// payer records between shallow copies.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "sdk/payments/IAPJson.h"

namespace Quorvel::Sdk::Payments {

enum class OrderStatus : int { Waiting = 1, Success = 2, Failure = 3 };
enum class OrderEnvironment : int { Production = 1, Simulate = 2 };
enum class PaymentType : int {
    Unknown = 0,
    AppleInAppPurchase = 1,
    GooglePay = 2,
    AliPay = 3,
    WeChatPay = 4,
    WeChatPayVirtualGameItem = 5,
    WeChatPayVirtualCurrency = 6,
    TikTokGamePay = 7,
    SandboxPay = 99999,
};
// Member names for log lines; a value outside the enum prints its number.
std::string ToString(PaymentType type);
std::string ToString(OrderStatus status);

class IProductIdentifier {
public:
    virtual ~IProductIdentifier() = default;
    virtual std::string IdentifierValue() const = 0;
};

class IAPProduct : public IProductIdentifier {
public:
    // A custom product: currency "CNY"; a negative price is stored as "0".
    IAPProduct(std::string id, std::string name, std::int64_t price);
    // A product known only by its id (data from the payment SDK).
    static std::shared_ptr<IAPProduct> ProviderProduct(const std::string& identifier);
    static std::shared_ptr<IProductIdentifier> FromProductId(const std::string& value);

    std::string IdentifierValue() const override { return id_; }
    const std::string& Id() const { return id_; }
    const std::string& Name() const { return name_; }
    const std::string& Description() const { return description_; }
    void SetDescription(std::string value) { description_ = std::move(value); }
    const std::string& PriceText() const { return price_; }
    // The price text read as a 64-bit integer; 0 when it does not parse.
    std::int64_t Price() const;
    void SetPrice(std::int64_t value) { price_ = std::to_string(value); }
    // The display text when set, else "￥" with the price in yuan and fen.
    std::string DisplayPrice() const;
    void SetDisplayPrice(std::string value) { displayPrice_ = std::move(value); }
    const std::string& CurrencyCode() const { return currencyCode_; }
    bool IsProviderProduct() const { return isProviderProduct_; }
    std::shared_ptr<IAPProduct> Clone() const { return std::make_shared<IAPProduct>(*this); }

    std::string ImgPath;
    std::string ImgMessagePath;

    template <class J>
    friend void to_json(J& j, const IAPProduct& p) {
        j = J::object();
        j["id"] = p.id_;
        j["name"] = p.name_;
        j["description"] = p.description_;
        j["price"] = p.price_;
        j["displayPrice"] = p.displayPrice_;
        j["currencyCode"] = p.currencyCode_;
    }
    // "id", "name" and "price" (an integer, or an integral text) build the
    // product; "description", "displayPrice", "currencyCode" when present.
    template <class J>
    static IAPProduct FromJson(const J& j) {
        std::string id;
        std::string name;
        detail::ReadPayMember(j, "id", id);
        detail::ReadPayMember(j, "name", name);
        std::int64_t price = 0;
        if (const J* member = detail::FindPayMember(j, "price"); member && !member->is_null())
            price = member->is_string() ? ParseIntegralText(member->template get<std::string>())
                                        : platform::JsonInteger<std::int64_t>(*member);
        IAPProduct product(std::move(id), std::move(name), price);
        detail::ReadPayMember(j, "description", product.description_);
        detail::ReadPayMember(j, "displayPrice", product.displayPrice_);
        detail::ReadPayMember(j, "currencyCode", product.currencyCode_);
        return product;
    }

private:
    IAPProduct() = default;
    // Throws std::invalid_argument unless the whole text is an integer.
    static std::int64_t ParseIntegralText(const std::string& text);

    std::string id_;
    std::string name_;
    std::string description_;
    std::string price_ = "0";
    std::string displayPrice_;
    std::string currencyCode_;
    bool isProviderProduct_ = false;
};
using IAPProductPtr = std::shared_ptr<IAPProduct>;

class IAPPayer {
public:
    IAPPayer() = default;
    IAPPayer(std::string id, std::string name, std::string serverInfo)
        : Id(std::move(id)), Name(std::move(name)), ServerInfo(std::move(serverInfo)) {}
    std::shared_ptr<IAPPayer> Clone() const { return std::make_shared<IAPPayer>(*this); }

    std::string Id;          // "id": the game's user id
    std::string Name;        // "name": nickname
    std::string ServerInfo;  // "info": game server or area

    template <class J>
    friend void to_json(J& j, const IAPPayer& p) {
        j = J{{"id", p.Id}, {"name", p.Name}, {"info", p.ServerInfo}};
    }
    template <class J>
    friend void from_json(const J& j, IAPPayer& p) {
        detail::ReadPayMember(j, "id", p.Id);
        detail::ReadPayMember(j, "name", p.Name);
        detail::ReadPayMember(j, "info", p.ServerInfo);
    }
};

class IAPOrder {
public:
    // Copies of both records.
    IAPOrder(const IAPProduct& product, const IAPPayer& payer);
    // An IAPProduct is copied; any other identifier becomes a provider
    // product of its IdentifierValue.
    IAPOrder(const IProductIdentifier& identifier, const IAPPayer& payer);
    // A shallow copy: product and payer records shared.
    std::shared_ptr<IAPOrder> Clone() const { return std::make_shared<IAPOrder>(*this); }
    void UpdateProduct(IAPProductPtr product) { product_ = std::move(product); }

    const std::string& ID() const { return id_; }
    OrderEnvironment Environment() const { return environment_; }
    OrderStatus Status() const { return status_; }
    const IAPProductPtr& Product() const { return product_; }
    const std::shared_ptr<IAPPayer>& Payer() const { return payer_; }
    PaymentType Payment() const { return static_cast<PaymentType>(paymentValue_); }
    int Quantity() const { return quantity_; }
    void SetQuantity(int value) { quantity_ = value; }
    const std::string& Extra() const { return extra_; }
    void SetExtra(std::string value) { extra_ = std::move(value); }

    // The module's writes.
    void SetID(std::string value) { id_ = std::move(value); }
    void SetEnvironment(OrderEnvironment value) { environment_ = value; }
    void SetStatus(OrderStatus value) { status_ = value; }
    void SetPayment(PaymentType value) { paymentValue_ = static_cast<int>(value); }

    bool AutoCancelOrderOnError = true;  // not read
    std::string UserID;                  // the SDK user id, set when the payment starts

    template <class J>
    friend void to_json(J& j, const IAPOrder& o) {
        j = J::object();
        j["order_id"] = o.id_;
        j["status"] = static_cast<int>(o.status_);
        j["product"] = o.product_ ? J(*o.product_) : J();
        j["payer"] = o.payer_ ? J(*o.payer_) : J();
        j["payment"] = o.paymentValue_;
        j["quantity"] = o.quantity_;
        j["extra"] = o.extra_;
    }

private:
    std::string id_;
    OrderEnvironment environment_ = OrderEnvironment::Production;
    OrderStatus status_ = OrderStatus::Waiting;
    IAPProductPtr product_;
    std::shared_ptr<IAPPayer> payer_;
    int paymentValue_ = 0;
    int quantity_ = 1;
    std::string extra_;
};
using IAPOrderPtr = std::shared_ptr<IAPOrder>;

// A purchase the payment SDK reports as not finished.
class IAPReceipt {
public:
    IAPReceipt() = default;
    explicit IAPReceipt(std::string id) : id_(std::move(id)) {}
    const std::string& Id() const { return id_; }
    std::int64_t ProductPrice() const { return 0; }

    std::optional<std::string> ProductId;  // "product_id", left out when null
    std::string TxId;                      // "tx_id"
    std::string ReceiptValue;              // "receipt"
    std::string UserId;                    // never read from JSON

    template <class J>
    friend void to_json(J& j, const IAPReceipt& r) {
        j = J::object();
        j["order_id"] = r.id_;
        detail::WriteUnlessNull(j, "product_id", r.ProductId);
        j["tx_id"] = r.TxId;
        j["receipt"] = r.ReceiptValue;
    }
    template <class J>
    friend void from_json(const J& j, IAPReceipt& r) {
        detail::ReadPayMember(j, "order_id", r.id_);
        if (const J* member = detail::FindPayMember(j, "product_id"); member && !member->is_null())
            r.ProductId = member->template get<std::string>();
        detail::ReadPayMember(j, "tx_id", r.TxId);
        detail::ReadPayMember(j, "receipt", r.ReceiptValue);
    }

private:
    std::string id_;
};

class IAPOrderTemp {
public:
    IAPOrderTemp(std::string id, int price) : id_(std::move(id)), price_(price) {}
    const std::string& ID() const { return id_; }
    int Price() const { return price_; }
    std::shared_ptr<IAPOrderTemp> Clone() const { return std::make_shared<IAPOrderTemp>(*this); }

private:
    std::string id_;
    int price_ = 0;
};

// A holder of raw JSON text.
class IAPValue {
public:
    static const IAPValue& Empty();
    static IAPValue Create(std::optional<std::string> value) { return IAPValue(std::move(value)); }
    bool IsEmpty() const { return !raw_ || raw_->empty(); }
    const std::optional<std::string>& RawValue() const { return raw_; }
    // False and a default target for an empty text; a JSON decoding error is
    // logged ("IAPValue Deserialize error. ...") and gives false; other
    // errors go to the caller.
    template <class T>
    bool TryGet(T& target) const {
        target = T{};
        if (IsEmpty())
            return false;
        try {
            target = Core::DecodeJson<T>(*raw_);
            return true;
        } catch (const platform::Json::exception& e) {
            LogDecodeError(e);
            return false;
        }
    }

private:
    explicit IAPValue(std::optional<std::string> raw) : raw_(std::move(raw)) {}
    static void LogDecodeError(const std::exception& e);
    std::optional<std::string> raw_;
};

// Answer of "/pay/config".
struct IAPConfigRespone {
    int RetCode = 0;                                  // "ret_code"
    std::optional<std::string> Message = std::string();  // "message", left out when null
    bool SimulateEnable = false;                      // "simulate_enable"
};
// Answer of order creation and verification.
struct IAPCreateOrderRespone {
    int RetCode = 0;                                 // "ret_code"
    std::optional<std::string> Message;              // "message"
    std::string OrderId;                             // "order_id"
    std::optional<std::string> PrepayId;             // "prepare_id"
    std::optional<std::string> UUID;                 // "uuid"
    std::optional<platform::OrderedJson> Extra;      // "wechat_params"
    std::optional<platform::OrderedJson> ExtendWechat;  // "extend_wechat"
    std::optional<std::string> PayMethod;            // "pay_method"
    std::optional<std::string> AliPayMethod;         // "alipay_method"
    bool SimulateEnable = false;                     // "simulate_enable"
};
// Answer of the order-status requests.
struct IAPOrderStatusRespone {
    int PayStatusRaw = 0;  // "pay_status"
    // 1 Waiting, 2 Success, every other value Failure.
    OrderStatus Status() const;
    bool IsCanceled() const { return PayStatusRaw == 5; }
};
// Success answer of the Android payment.
struct AndroidPaymentDetails {
    std::optional<std::string> ReceiptValue = std::string();  // "receipt"
    std::optional<std::string> TxId = std::string();          // "tx_id"
    std::optional<std::string> ProductId = std::string();     // "product_id"
};

void to_json(platform::OrderedJson& j, const IAPConfigRespone& v);
void to_json(platform::Json& j, const IAPConfigRespone& v);
void from_json(const platform::Json& j, IAPConfigRespone& v);
void to_json(platform::OrderedJson& j, const IAPCreateOrderRespone& v);
void to_json(platform::Json& j, const IAPCreateOrderRespone& v);
void from_json(const platform::Json& j, IAPCreateOrderRespone& v);
void to_json(platform::OrderedJson& j, const IAPOrderStatusRespone& v);
void to_json(platform::Json& j, const IAPOrderStatusRespone& v);
void from_json(const platform::Json& j, IAPOrderStatusRespone& v);
void to_json(platform::OrderedJson& j, const AndroidPaymentDetails& v);
void to_json(platform::Json& j, const AndroidPaymentDetails& v);
void from_json(const platform::Json& j, AndroidPaymentDetails& v);

// The Alipay mini-game platform's texts (no caller in the Android build).
class AlipayApiSystemInfo {
public:
    explicit AlipayApiSystemInfo(const std::string& text);
    // "platform", empty when missing.
    std::string Platform() const;

private:
    platform::Json info_ = platform::Json::object();
};

class AlipayPaymentResult {
public:
    explicit AlipayPaymentResult(const std::string& text);
    int ResultCode = -1;
    int ErrorCode = -1;
    std::string ErrorMessage;
    bool IsSuccess() const { return ResultCode == 9000; }
    bool IsCanceled() const { return ResultCode == 6001; }
};

}  // namespace Quorvel::Sdk::Payments
