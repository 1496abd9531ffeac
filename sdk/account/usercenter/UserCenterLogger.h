#pragma once
// The user centre's log facade: its LogManager ("[ ZeltoUserCenter ]") and
// the static Logger over it. Lines never carry the session token.
#include <string>

#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::UserCenter {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoUserCenter ]"; }
};

}  // namespace Quorvel::Sdk::UserCenter

namespace Quorvel::Sdk::Account {
extern template class TaggedLogger<UserCenter::LogManager>;
}  // namespace Quorvel::Sdk::Account

namespace Quorvel::Sdk::UserCenter {
using Logger = Account::TaggedLogger<LogManager>;
}  // namespace Quorvel::Sdk::UserCenter
