/*
 * Builds the parameters of the server configuration request from the device-information module,
 * looked up once at construction.
 */
#include "sdk/core/GetAppServerConfigRequest.h"

namespace Quorvel::Sdk::Core {

GetAppServerConfigRequest::GetAppServerConfigRequest()
    : Info(ModuleRegister::Service().Get<IRegisterNativePlatformInfo>(
          ServiceIdentifier::NativePlatformInfo)) {}

std::shared_ptr<ZeltoParameters> GetAppServerConfigRequest::Parameters() {
    // A fresh map per call, so changes a caller makes to one do not show up in the next.
    auto parameters = std::make_shared<ZeltoParameters>();
    parameters->Set("device_category",
                    Info ? platform::OrderedJson(Info->CodeName()) : platform::OrderedJson());
    parameters->Set("package_name",
                    Info ? platform::OrderedJson(Info->PackageName()) : platform::OrderedJson());
    return parameters;
}

}  // namespace Quorvel::Sdk::Core
