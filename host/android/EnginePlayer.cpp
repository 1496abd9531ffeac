/*
 * Provides the chain of Android objects through which the app's package data is read: the current
 * activity, its package manager and the package record. Register builds one activity from the
 * running Player's app version and publishes it as a static field. The package name comes from
 * CoreWrapper and the version code from gVersionCode at the time of the call, so later changes to
 * them show without registering again.
 */
#include "host/android/EnginePlayer.h"

#include <atomic>
#include <memory>
#include <string>

#include "host/android/ClassNames.h"
#include "host/android/CoreWrapper.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidInvocable.h"
#include "platform/engine/Player.h"

#ifndef QUORVEL_APP_VERSION_CODE
// A value given by the build must fit std::int32_t, as the braces that initialise gVersionCode
// refuse a narrowing conversion.
#define QUORVEL_APP_VERSION_CODE 1
#endif

namespace host::android {

namespace {

using platform::android::AndroidException;
using platform::android::AndroidInstance;
using platform::android::AndroidValue;

std::atomic<std::int32_t> gVersionCode{QUORVEL_APP_VERSION_CODE};  // any thread

class PackageInfo : public AndroidInstance {
public:
    PackageInfo(std::string packageName, std::string versionName)
        : AndroidInstance(kPackageInfoClass) {
        // Looked up whenever the field is read, so a record handed out earlier follows
        // SetVersionCode; the two strings are fixed when the record is made.
        Field("versionCode", [] { return AndroidValue(EnginePlayer::VersionCode()); });
        Field("versionName", [versionName] { return AndroidValue(versionName); });
        Field("packageName", [packageName] { return AndroidValue(packageName); });
    }
};

class PackageManager : public AndroidInstance {
public:
    explicit PackageManager(std::string appVersion) : AndroidInstance(kPackageManagerClass) {
        On("getPackageInfo", [appVersion](const std::string& name, int /*flags*/) {
            // Compared with the name set at the time of the call, so after SetPackageName the
            // former name throws.
            if (name != CoreWrapper::Instance().PackageName()) {
                throw AndroidException("android.content.pm.PackageManager$NameNotFoundException",
                                       name);
            }
            return std::shared_ptr<AndroidInstance>(
                std::make_shared<PackageInfo>(name, appVersion));
        });
    }
};

class Activity : public AndroidInstance {
public:
    explicit Activity(const std::string& appVersion)
        : AndroidInstance(kActivityClass),
          packageManager_(std::make_shared<PackageManager>(appVersion)) {
        On("getPackageManager",
           [this] { return std::shared_ptr<AndroidInstance>(packageManager_); });
        On("getPackageName", [] { return CoreWrapper::Instance().PackageName(); });
    }

private:
    std::shared_ptr<PackageManager> packageManager_;
};

}  // namespace

void EnginePlayer::Register(platform::android::AndroidClassRegistry& registry) {
    auto activity =
        std::make_shared<Activity>(platform::Player::Current().Facts().appVersion);
    platform::android::AndroidClassDefinition definition;
    // The getter owns the activity and returns the same object at each read; another Register call
    // makes a new activity with the app version current by then.
    definition.staticFields[kCurrentActivityField] = [activity] {
        return AndroidValue(std::shared_ptr<AndroidInstance>(activity));
    };
    registry.Register(kEnginePlayerClass, std::move(definition));
}

std::int32_t EnginePlayer::BuildVersionCode() {
    return QUORVEL_APP_VERSION_CODE;
}

void EnginePlayer::SetVersionCode(std::int32_t code) {
    gVersionCode.store(code);
}

std::int32_t EnginePlayer::VersionCode() {
    return gVersionCode.load();
}

}  // namespace host::android
