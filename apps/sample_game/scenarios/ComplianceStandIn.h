#pragma once
// The sample game's stand-in for the compliance module (which this build
// does not have yet): OpenAlert shows the account module's alert with the
// one button. Registered before the SDK starts when the launch argument
// "compliance=standin" is given (run.sh sets it for pay-limit). Main thread.
namespace sample {

void RegisterComplianceStandIn();

}  // namespace sample
