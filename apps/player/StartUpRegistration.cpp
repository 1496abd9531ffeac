/*
 * Runs the registration calls of the host classes, SDK modules, analyzer features and UI types one
 * after another in a fixed order. No call's result is looked at here, and nothing guards against a
 * second run.
 */
#include "apps/player/StartUpRegistration.h"

#include "analytics/AnalyticsModules.h"
#include "host/android/AccountWrapper.h"
#include "host/android/ComplianceWrapper4Engine.h"
#include "host/android/CoreClasses.h"
#include "host/android/CoreWrapper.h"
#include "host/android/CustomerWrapper4Engine.h"
#include "host/android/PayWrapper4Engine.h"
#include "host/android/event_analyzer/EventAnalyzer.h"
#include "host/android/perf_analyzer/DeviceInfoClass.h"
#include "perf/PerfAnalyzerFeatures.h"
#include "platform/ui/TypeRegistry.h"
#include "sdk/account/RegisterModuleImpl.h"
#include "sdk/account/ui/AccountUi.h"
#include "sdk/core/ZeltoInitializer.h"
#include "sdk/payments/ZeltoIAP.h"
#include "sdk/payments/ui/PaymentSelectUI.h"
#include "sdk/player_services/compliance/AntiAddictionService.h"
#include "sdk/player_services/customer_service/CustomerService.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

namespace player {

void RegisterStartUp() {
    host::android::RegisterCoreClasses();
    host::android::CoreWrapper::Instance().OpenStorageAhead();
    // Account classes of the host side go in before the SDK's account module below; customer
    // service and compliance follow the same order.
    host::android::RegisterAccountClasses();
    host::android::DeviceInfoClass::Register();
    host::android::event_analyzer::RegisterEventAnalyzer();
    Quorvel::Sdk::Core::RegisterCoreModules();
    Quorvel::Sdk::Account::RegisterModuleImpl::PreRegisterModule();
    Quorvel::Analytics::RegisterAnalyticsModules();
    Quorvel::Sdk::Payments::RegisterPaymentModules();
    // The platform's own UI types come before those of the account, privacy, payment and
    // compliance screens.
    platform::ui::RegisterUiTypes();
    Quorvel::Sdk::Account::RegisterAccountUi();
    // Before the game's ZeltoInitializer::Start: no fallback agreement service.
    Quorvel::Sdk::Privacy::RegisterPrivacyModules();
    Quorvel::Sdk::Privacy::RegisterPrivacyUiTypes();
    Quorvel::Sdk::Payments::RegisterPaymentUiTypes();
    host::android::RegisterCustomerServiceClasses();
    // RegisterPaymentModules has already run at this point, so unlike the account step it did its
    // work before its host classes were registered.
    host::android::RegisterPaymentClasses();
    Quorvel::Sdk::Customer::RegisterCustomerServiceModules();
    host::android::RegisterComplianceClasses();
    Quorvel::Sdk::Compliance::RegisterComplianceModules();
    Quorvel::Sdk::Compliance::RegisterComplianceUiTypes();
    Quorvel::Perf::RegisterPerfAnalyzerFeatures();
}

}  // namespace player
