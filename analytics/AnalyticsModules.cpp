/*
 * Routes the start-up call to the Android agent's static load-time hook.
 */
#include "analytics/AnalyticsModules.h"

#include "analytics/ZeltoDBAndroidAgent.h"

namespace Quorvel::Analytics {

void RegisterAnalyticsModules() {
    ZeltoDBAndroidAgent::OnSubSystemInit();
}

}  // namespace Quorvel::Analytics
