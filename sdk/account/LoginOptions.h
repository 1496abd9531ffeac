#pragma once
// The login-option table: one small immutable object per way of signing in,
// identified by its login category (the server's number, also the JWT's
// "login_category"). Options are made fresh by LoginOptions::From and are
// compared by id (Equals) or by class, never by address.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace Quorvel::Sdk::Account {

// External identity providers (sent to the Android side as an int).
enum class AccountProviders : int {
    Unknown = -1,
    Facebook = 1,
    Twitter = 2,
    Google = 3,
    Apple = 4,
    Email = 6,
    WeChat = 7,
    QQ = 8,
    Phone = 9,
    TapTap = 10,
    MoblieCarrier = 13,
    Douyin = 14,
};

// The enumerator's name; a value outside the enum as its number.
std::string ToString(AccountProviders provider);
// Whether the number is one of the enum's values.
bool IsAccountProvider(int value);

class ILoginOptions {
public:
    virtual ~ILoginOptions() = default;
    // The login category.
    virtual int Id() const = 0;
    virtual std::string Name() const = 0;
    virtual AccountProviders GetProvider() const { return AccountProviders::Unknown; }
    // False for null, else whether the ids are equal.
    bool Equals(const ILoginOptions* other) const {
        return other != nullptr && other->Id() == Id();
    }
    bool Equals(int other) const { return other == Id(); }
    // The option's text form: its name.
    virtual std::string ToString() const { return Name(); }
};

using LoginOptionsPtr = std::shared_ptr<const ILoginOptions>;

namespace detail {
template <std::size_t N>
struct OptionName {
    constexpr OptionName(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

// An option of the table: a class of its own per id.
template <int IdValue, OptionName NameText, AccountProviders Provider = AccountProviders::Unknown>
class TableLoginOption final : public ILoginOptions {
public:
    int Id() const override { return IdValue; }
    std::string Name() const override { return NameText.value; }
    AccountProviders GetProvider() const override { return Provider; }
};
}  // namespace detail

using OptionFacebookLogin = detail::TableLoginOption<1, "Facebook", AccountProviders::Facebook>;
using OptionTwitterLogin = detail::TableLoginOption<2, "Twitter", AccountProviders::Twitter>;
using OptionGoogleLogin = detail::TableLoginOption<3, "Google", AccountProviders::Google>;
using OptionAppleLogin = detail::TableLoginOption<4, "Apple", AccountProviders::Apple>;
using OptionGuestLogin = detail::TableLoginOption<5, "Guest">;
// Not an external provider: its provider stays Unknown.
using OptionEmailLogin = detail::TableLoginOption<6, "Email">;
using OptionWeChatLogin = detail::TableLoginOption<7, "WeChat", AccountProviders::WeChat>;
using OptionQQLogin = detail::TableLoginOption<8, "QQ", AccountProviders::QQ>;
// Not an external provider: its provider stays Unknown.
using OptionPhoneLogin = detail::TableLoginOption<9, "Phone">;
using OptionTapTapLogin = detail::TableLoginOption<10, "TapTap", AccountProviders::TapTap>;
using OptionAutoGuestLogin = detail::TableLoginOption<11, "AutoGuest">;
// (There is no option 12.)
using OptionMoblieCarrierLogin =
    detail::TableLoginOption<13, "MoblieCarrier", AccountProviders::MoblieCarrier>;
using OptionDouyinLogin = detail::TableLoginOption<14, "抖音", AccountProviders::Douyin>;
using OptionPasswordLogin = detail::TableLoginOption<15, "密码登录">;

// A category outside the table: its text form is "未知{id}".
class OptionUnknownLogin final : public ILoginOptions {
public:
    OptionUnknownLogin() = default;  // id -1, empty name
    OptionUnknownLogin(int id, std::string name) : id_(id), name_(std::move(name)) {}
    int Id() const override { return id_; }
    std::string Name() const override { return name_; }
    std::string ToString() const override;

private:
    int id_ = -1;
    std::string name_;
};

class LoginOptions {
public:
    // A new option of the class with that id (1 to 11, 13, 14, 15); any
    // other value: a new OptionUnknownLogin with that id and an empty name.
    static LoginOptionsPtr From(int loginCategory);
    // The option of an external provider (Facebook, Twitter, Google, Apple,
    // WeChat, QQ, TapTap, MoblieCarrier, Douyin); any other value (Unknown,
    // Email, Phone, a number outside the enum): a new OptionUnknownLogin with
    // the provider's number as id and an empty name.
    static LoginOptionsPtr From(AccountProviders provider);
};

}  // namespace Quorvel::Sdk::Account
