/*
 * Converts the payment records to and from JSON and holds their fallback rules. Answers are read
 * with the tolerant name lookup of IAPJson.h, and the records with optional members are written
 * through templates shared by both JSON types. Prices are kept as text and parsed whenever a
 * number is needed. The two Alipay parsers log unusable text and keep their defaults instead of
 * throwing.
 */
#include "sdk/payments/IAPModels.h"

#include <charconv>
#include <stdexcept>

#include "platform/base/Format.h"
#include "sdk/core/Results.h"
#include "sdk/payments/Logger.h"

namespace Quorvel::Sdk::Payments {

std::string ToString(PaymentType type) {
    // There is no default case, so a compiler can warn when a new enumerator lacks a name. A value
    // such as 42 falls out of the switch and prints "42".
    switch (type) {
        case PaymentType::Unknown: return "Unknown";
        case PaymentType::AppleInAppPurchase: return "AppleInAppPurchase";
        case PaymentType::GooglePay: return "GooglePay";
        case PaymentType::AliPay: return "AliPay";
        case PaymentType::WeChatPay: return "WeChatPay";
        case PaymentType::WeChatPayVirtualGameItem: return "WeChatPayVirtualGameItem";
        case PaymentType::WeChatPayVirtualCurrency: return "WeChatPayVirtualCurrency";
        case PaymentType::TikTokGamePay: return "TikTokGamePay";
        case PaymentType::SandboxPay: return "SandboxPay";
    }
    return std::to_string(static_cast<int>(type));
}

std::string ToString(OrderStatus status) {
    switch (status) {
        case OrderStatus::Waiting: return "Waiting";
        case OrderStatus::Success: return "Success";
        case OrderStatus::Failure: return "Failure";
    }
    return std::to_string(static_cast<int>(status));
}

// Only this constructor raises a negative price to "0". SetPrice stores it as given, so
// DisplayPrice still has to handle a sign.
IAPProduct::IAPProduct(std::string id, std::string name, std::int64_t price)
    : id_(std::move(id)),
      name_(std::move(name)),
      price_(price < 0 ? "0" : std::to_string(price)),
      currencyCode_("CNY") {}

std::shared_ptr<IAPProduct> IAPProduct::ProviderProduct(const std::string& identifier) {
    // The default constructor is private, which make_shared cannot reach, hence the plain new. The
    // currency code stays empty here, unlike the "CNY" of a custom product.
    std::shared_ptr<IAPProduct> product(new IAPProduct());
    product->id_ = identifier;
    product->name_ = "From_ProductId-" + identifier;
    product->price_ = "0";
    product->isProviderProduct_ = true;
    return product;
}

std::shared_ptr<IProductIdentifier> IAPProduct::FromProductId(const std::string& value) {
    return ProviderProduct(value);
}

std::int64_t IAPProduct::ParseIntegralText(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that does not fit, so comparing ptr with end rejects
    // "12.5" and "12 ". A value beyond 64 bits is reported through ec, and "-7" is accepted.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        throw std::invalid_argument("\"price\" is not an integer text");
    return value;
}

std::int64_t IAPProduct::Price() const {
    // FromJson uses the same parser but lets the exception out, so a malformed price text fails
    // the record there, while here it reads as 0.
    try {
        return ParseIntegralText(price_);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

std::string IAPProduct::DisplayPrice() const {
    if (!displayPrice_.empty())
        return displayPrice_;
    const std::int64_t price = Price();
    // Unsigned magnitude: the lowest value has no positive twin.
    const std::uint64_t magnitude = price < 0 ? 0 - static_cast<std::uint64_t>(price)
                                              : static_cast<std::uint64_t>(price);
    // The price counts hundredths: 1234 gives 12 and 34, shown as 12.34. A remainder below 10
    // needs the padding zero, so 5 shows as 0.05, and -250 shows as -2.50 after the currency sign.
    const std::uint64_t fen = magnitude % 100;
    return std::string("\xEF\xBF\xA5") + (price < 0 ? "-" : "") + std::to_string(magnitude / 100) +
           "." + (fen < 10 ? "0" : "") + std::to_string(fen);
}

IAPOrder::IAPOrder(const IAPProduct& product, const IAPPayer& payer)
    : product_(product.Clone()), payer_(payer.Clone()) {}

IAPOrder::IAPOrder(const IProductIdentifier& identifier, const IAPPayer& payer)
    : payer_(payer.Clone()) {
    // The test uses the object's real type, so a product passed through the interface keeps its
    // name and price. Any other identifier contributes only its id, with a price of 0.
    if (const auto* product = dynamic_cast<const IAPProduct*>(&identifier))
        product_ = product->Clone();
    else
        product_ = IAPProduct::ProviderProduct(identifier.IdentifierValue());
}

const IAPValue& IAPValue::Empty() {
    static const IAPValue empty{std::string()};
    return empty;
}

void IAPValue::LogDecodeError(const std::exception& e) {
    Logger::LogError(std::string("IAPValue Deserialize error. ") +
                     Core::ExceptionMessage(std::make_exception_ptr(e)));
}

OrderStatus IAPOrderStatusRespone::Status() const {
    // A cancelled order (5) and an answer without "pay_status" (0) both come out as Failure; only
    // IsCanceled tells the first apart.
    switch (PayStatusRaw) {
        case 1: return OrderStatus::Waiting;
        case 2: return OrderStatus::Success;
        default: return OrderStatus::Failure;
    }
}

namespace {

template <class J>
void WriteConfig(J& j, const IAPConfigRespone& v) {
    // Starting from a new object drops whatever j held. In OrderedJson the order of the
    // assignments below is the order of the output.
    j = J::object();
    j["ret_code"] = v.RetCode;
    detail::WriteUnlessNull(j, "message", v.Message);
    j["simulate_enable"] = v.SimulateEnable;
}

template <class J>
void WriteCreate(J& j, const IAPCreateOrderRespone& v) {
    j = J::object();
    j["ret_code"] = v.RetCode;
    detail::WriteUnlessNull(j, "message", v.Message);
    // Written even when empty; AndroidSdkService::OrderJson then turns an empty id into null.
    j["order_id"] = v.OrderId;
    // The JSON name is "prepare_id" although the field is PrepayId; reader and writer must keep
    // the same spelling.
    detail::WriteUnlessNull(j, "prepare_id", v.PrepayId);
    detail::WriteUnlessNull(j, "uuid", v.UUID);
    // The stored value is an OrderedJson, so it is converted to the JSON type being written.
    if (v.Extra)
        j["wechat_params"] = J(*v.Extra);
    if (v.ExtendWechat)
        j["extend_wechat"] = J(*v.ExtendWechat);
    detail::WriteUnlessNull(j, "pay_method", v.PayMethod);
    detail::WriteUnlessNull(j, "alipay_method", v.AliPayMethod);
    j["simulate_enable"] = v.SimulateEnable;
}

template <class J>
void WriteDetails(J& j, const AndroidPaymentDetails& v) {
    j = J::object();
    detail::WriteUnlessNull(j, "receipt", v.ReceiptValue);
    detail::WriteUnlessNull(j, "tx_id", v.TxId);
    detail::WriteUnlessNull(j, "product_id", v.ProductId);
}

// An optional member: null stays null, a value is read as T.
template <class T>
void ReadOptional(const platform::Json& j, const char* name, std::optional<T>& out) {
    // Null clears the target here, while ReadPayMember ignores it; a missing member changes
    // nothing in either. For AndroidPaymentDetails, whose fields start as "", the text
    // {"receipt":null} leaves ReceiptValue without a value and TxId as "".
    if (const platform::Json* member = detail::FindPayMember(j, name)) {
        if (member->is_null())
            out.reset();
        else
            out = member->get<T>();
    }
}

void ReadOptionalObject(const platform::Json& j, const char* name,
                        std::optional<platform::OrderedJson>& out) {
    if (const platform::Json* member = detail::FindPayMember(j, name)) {
        if (member->is_null())
            out.reset();
        else
            out = platform::OrderedJson::parse(member->dump());
    }
}

}  // namespace

void to_json(platform::OrderedJson& j, const IAPConfigRespone& v) { WriteConfig(j, v); }
void to_json(platform::Json& j, const IAPConfigRespone& v) { WriteConfig(j, v); }
void from_json(const platform::Json& j, IAPConfigRespone& v) {
    detail::ReadPayMember(j, "ret_code", v.RetCode);
    ReadOptional(j, "message", v.Message);
    detail::ReadPayMember(j, "simulate_enable", v.SimulateEnable);
}

void to_json(platform::OrderedJson& j, const IAPCreateOrderRespone& v) { WriteCreate(j, v); }
void to_json(platform::Json& j, const IAPCreateOrderRespone& v) { WriteCreate(j, v); }
// A member of the wrong type throws to the caller, and the members read before it stay set in v.
void from_json(const platform::Json& j, IAPCreateOrderRespone& v) {
    detail::ReadPayMember(j, "ret_code", v.RetCode);
    ReadOptional(j, "message", v.Message);
    detail::ReadPayMember(j, "order_id", v.OrderId);
    ReadOptional(j, "prepare_id", v.PrepayId);
    ReadOptional(j, "uuid", v.UUID);
    ReadOptionalObject(j, "wechat_params", v.Extra);
    ReadOptionalObject(j, "extend_wechat", v.ExtendWechat);
    ReadOptional(j, "pay_method", v.PayMethod);
    ReadOptional(j, "alipay_method", v.AliPayMethod);
    detail::ReadPayMember(j, "simulate_enable", v.SimulateEnable);
}

void to_json(platform::OrderedJson& j, const IAPOrderStatusRespone& v) {
    // The inner pair starts with a string, so the braces build an object: a status of 2 becomes
    // {"pay_status":2}. The raw number is written because Status() would merge 5 into Failure.
    j = platform::OrderedJson{{"pay_status", v.PayStatusRaw}};
}
void to_json(platform::Json& j, const IAPOrderStatusRespone& v) {
    j = platform::Json{{"pay_status", v.PayStatusRaw}};
}
void from_json(const platform::Json& j, IAPOrderStatusRespone& v) {
    detail::ReadPayMember(j, "pay_status", v.PayStatusRaw);
}

void to_json(platform::OrderedJson& j, const AndroidPaymentDetails& v) { WriteDetails(j, v); }
void to_json(platform::Json& j, const AndroidPaymentDetails& v) { WriteDetails(j, v); }
void from_json(const platform::Json& j, AndroidPaymentDetails& v) {
    ReadOptional(j, "receipt", v.ReceiptValue);
    ReadOptional(j, "tx_id", v.TxId);
    ReadOptional(j, "product_id", v.ProductId);
}

AlipayApiSystemInfo::AlipayApiSystemInfo(const std::string& text) {
    try {
        auto parsed = platform::ParseJson(text);
        // Valid JSON such as [1] is refused too. info_ is assigned only after this test, so it
        // remains an object, empty when the text was unusable.
        if (!parsed.is_object())
            throw std::invalid_argument("the system info is not a JSON object");
        info_ = std::move(parsed);
    } catch (...) {
        Logger::LogError(platform::Format("解析支付宝小程序系统信息失败 - {0}",
                                          Core::ExceptionText(std::current_exception())));
    }
}

std::string AlipayApiSystemInfo::Platform() const {
    // This lookup is exact, without the case-insensitive fallback of the other readers. A value
    // that is not a string counts as missing.
    auto it = info_.find("platform");
    return it != info_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

AlipayPaymentResult::AlipayPaymentResult(const std::string& text) {
    try {
        // If the text does not parse or is not an object, both codes stay -1, so neither IsSuccess
        // nor IsCanceled holds.
        const auto parsed = platform::ParseJson(text);
        detail::ReadPayMember(parsed, "resultCode", ResultCode);
        detail::ReadPayMember(parsed, "errorCode", ErrorCode);
        detail::ReadPayMember(parsed, "errorMessage", ErrorMessage);
    } catch (...) {
        Logger::LogError(platform::Format("解析支付宝小程序支付结果失败 - {0}",
                                          Core::ExceptionText(std::current_exception())));
    }
}

}  // namespace Quorvel::Sdk::Payments
