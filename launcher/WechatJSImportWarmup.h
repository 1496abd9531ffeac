#pragma once
// Warms up the JavaScript imports of the WeChat mini-game host; nothing to do
// in the Android build.

namespace Quorvel::Launcher {

class WechatJSImportWarmup {
public:
    static void WarmUp();
};

}  // namespace Quorvel::Launcher
