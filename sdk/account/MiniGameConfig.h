#pragma once
// The description of a mini-program the account module can open: the
// IMiniGameConfig view, and the WeChat one the game puts among its
// configuration's extra configurations.
#include <string>

#include "sdk/account/LoginOptions.h"
#include "sdk/core/Configuration.h"

namespace Quorvel::Sdk::Account {

class IMiniGameConfig : public virtual Core::IExtraConfig {
public:
    // Name() of IExtraConfig comes first.
    virtual std::string DisplayName() const = 0;
    virtual std::string MiniGameName() const = 0;
    virtual std::string Identifier() const = 0;
    virtual std::string Path() const = 0;
    virtual int Environment() const = 0;
    // The login option of the mini-program's platform, a new object per read.
    virtual LoginOptionsPtr LoginOptions() const = 0;
};

enum class WeChatMiniGameType : int { Release = 0, Test = 1, Preview = 2 };

class ZSDKWeChatExtraConfig final : public IMiniGameConfig {
public:
    std::string Name() const override { return kConfigName; }
    std::string DisplayName() const override { return "微信"; }
    std::string MiniGameName() const override { return MiniGameNameText; }
    std::string Identifier() const override { return MiniGameOriginID; }
    std::string Path() const override { return MiniGamePath; }
    int Environment() const override { return static_cast<int>(MiniGameType); }
    LoginOptionsPtr LoginOptions() const override {
        return std::make_shared<OptionWeChatLogin>();
    }

    std::string MiniGameNameText;  // the Part's MiniGameName field
    std::string MiniGameOriginID;
    std::string MiniGamePath;
    WeChatMiniGameType MiniGameType = WeChatMiniGameType::Release;

private:
    static constexpr const char* kConfigName = "WeChat";
};

}  // namespace Quorvel::Sdk::Account
