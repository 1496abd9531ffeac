#pragma once
// The analytics module's load-time hook.
namespace Quorvel::Analytics {

// Records the Android elapsed real time and starts the analytics library's
// time-server client (ZeltoDBAndroidAgent::OnSubSystemInit). The player
// calls it at start-up after RegisterCoreModules(), once the Linux Android
// side's classes are registered. Main thread; throws AndroidException when
// the Android side lacks the classes.
void RegisterAnalyticsModules();

}  // namespace Quorvel::Analytics
