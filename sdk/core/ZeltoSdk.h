#pragma once
// The public header of the SDK core (Quorvel::Sdk::Core): the module
// registry and initializer, the service interfaces, results and errors,
// callables, notifications, storage, localization, logging, the platform kit,
// the masking of secrets in log lines, the request model and the network
// service.
#include "sdk/core/AndroidBridgeCallable.h"
#include "sdk/core/AndroidNotificationHelper.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/CryptoHelper.h"
#include "platform/engine/EngineResources.h"
#include "sdk/core/Event.h"
#include "sdk/core/InnerAgreementService.h"
#include "sdk/core/InternalConfiguration.h"
#include "sdk/core/InternalLocalization.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Logging.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NetworkService.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/PlatformKit.h"
#include "sdk/core/PlatformLanguage.h"
#include "sdk/core/Results.h"
#include "sdk/core/SecretMasking.h"
#include "sdk/core/ServiceApiAddresses.h"
#include "sdk/core/Services.h"
#include "sdk/core/ZeltoCSV.h"
#include "sdk/core/ZeltoDataStorage.h"
#include "sdk/core/ZeltoInitializer.h"
#include "sdk/core/ZeltoRequestAbstract.h"
#include "sdk/core/ZeltoStringUtils.h"
