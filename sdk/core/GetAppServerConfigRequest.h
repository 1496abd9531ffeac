#pragma once
// GET <base>/v2/app/init_info?device_category=..&package_name=..&app_id=..&channel=..
// with the header app_id: the server configuration.
#include <memory>
#include <string>

#include "sdk/core/Configuration.h"
#include "sdk/core/Services.h"
#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Core {

class GetAppServerConfigRequest final : public ZeltoRequestAbstract<AppServerConfigPtr> {
public:
    // Looks up the device-information module now.
    GetAppServerConfigRequest();

    std::string Method() const override { return "get"; }
    std::string Path() const override { return "/app/init_info"; }
    std::string Version() const override { return "v2"; }
    bool AppID() const override { return true; }
    bool Channel() const override { return true; }
    // A new map: "device_category" and "package_name" of the device
    // information (null values without that module).
    std::shared_ptr<ZeltoParameters> Parameters() override;

    const std::shared_ptr<IRegisterNativePlatformInfo> Info;
};

}  // namespace Quorvel::Sdk::Core
