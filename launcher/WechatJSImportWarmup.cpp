/*
 * Supplies an empty WarmUp, so calling it has no effect.
 */
#include "launcher/WechatJSImportWarmup.h"

namespace Quorvel::Launcher {

void WechatJSImportWarmup::WarmUp() {}

}  // namespace Quorvel::Launcher
