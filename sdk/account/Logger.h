#pragma once
// The account module's log facade: its LogManager ("[ ZeltoAccount ]") and
// the static Logger that forwards to it (Info and Warning only while
// enabled, Error always). Lines never carry tokens, passwords, codes or
// guest ids.
#include <string>
#include <string_view>

#include "sdk/core/Logging.h"

namespace Quorvel::Sdk::Account {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoAccount ]"; }
};

// A module's static log facade over its log manager M, made on first use
// and kept until the process ends. Each M is instantiated once, in its
// module's library (extern template beside it).
template <class M>
class TaggedLogger {
public:
    static M& Manager() {
        static auto* manager = new M();  // lives until the process ends
        return *manager;
    }

    static bool Enable() { return Manager().Enable(); }
    static void SetEnable(bool enable) { Manager().SetEnable(enable); }

    static void Info(std::string_view message) { Manager().Info(message); }
    static void Warning(std::string_view message) { Manager().Warning(message); }
    static void Error(std::string_view message) { Manager().Error(message); }
};

extern template class TaggedLogger<LogManager>;
using Logger = TaggedLogger<LogManager>;

}  // namespace Quorvel::Sdk::Account
