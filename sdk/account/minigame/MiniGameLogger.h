#pragma once
// The mini-game account client's log facade: its LogManager
// ("[ ZeltoMiniGameSdk ]") and the static Logger over it (Info and Warning
// only while enabled, Error always). Lines never carry the token.
#include <string>

#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::MiniGame {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoMiniGameSdk ]"; }
};

}  // namespace Quorvel::Sdk::MiniGame

namespace Quorvel::Sdk::Account {
extern template class TaggedLogger<MiniGame::LogManager>;
}  // namespace Quorvel::Sdk::Account

namespace Quorvel::Sdk::MiniGame {
using Logger = Account::TaggedLogger<LogManager>;
}  // namespace Quorvel::Sdk::MiniGame
