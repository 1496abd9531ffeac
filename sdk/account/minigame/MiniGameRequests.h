#pragma once
// The mini-game client's server requests (flags A = app id, D = device
// facts, T = bearer token and the 401 refresh):
//   PostVerifyLimitRequest       POST v1 /native/verify_limits  A D T  {"quick_login"}
//   PostRefreshTokenRequest      post v1 /account/refresh_token  -     {"client_id", "grant_type", "refresh_token"}
//   PostRevokeFreezeTimeRequest  POST v1 /native/recall_delete  A T
//   PostLoginByWeChatRequest     POST v3 /account/login_by_wechat  A D  {"code"}
//   PostLoginByDouyinRequest     POST v3 /account/login_by_douyin  A D  {"code"}
// The two platform logins are for a bridge with a mini-program platform
// behind it; nothing here makes them.
#include <string>

#include "sdk/account/AccountRequestBase.h"
#include "sdk/account/minigame/MiniGameModels.h"

namespace Quorvel::Sdk::MiniGame {

class PostVerifyLimitRequest final : public Account::detail::AccountRequest<LoginInfoModelPtr> {
public:
    explicit PostVerifyLimitRequest(const InnerAccessToken& token);
};

// The refresh token and the configuration's app id are taken when it is made.
class PostRefreshTokenRequest final : public Account::detail::AccountRequest<InnerAccessTokenPtr> {
public:
    explicit PostRefreshTokenRequest(const InnerAccessToken& token);
};

class PostRevokeFreezeTimeRequest final : public Account::detail::AccountRequest<Core::ZeltoVoid> {
public:
    PostRevokeFreezeTimeRequest();
};

class PostLoginByWeChatRequest final : public Account::detail::AccountRequest<InnerAccessTokenPtr> {
public:
    explicit PostLoginByWeChatRequest(const std::string& code);
};

class PostLoginByDouyinRequest final : public Account::detail::AccountRequest<InnerAccessTokenPtr> {
public:
    explicit PostLoginByDouyinRequest(const std::string& code);
};

}  // namespace Quorvel::Sdk::MiniGame
