#pragma once
// The announcement list and the stop-service notice from the SDK API, for
// the game to show. Each fetch calls its action exactly once, on the thread
// where the SDK transport answers (the main thread on Linux). A throwing
// action is logged and not called again.
#include <functional>
#include <memory>
#include <string>

#include "sdk/core/Logging.h"
#include "sdk/core/Services.h"
#include "sdk/core/ZeltoRequestAbstract.h"
#include "sdk/player_services/announcements/OperationsModels.h"

namespace Quorvel::Sdk::Operations {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoOperations ]"; }
};
class Logger {
public:
    static LogManager& Manager();
    static void Info(std::string_view m) { Manager().Info(m); }
    static void Warning(std::string_view m) { Manager().Warning(m); }
    static void Error(std::string_view m) { Manager().Error(m); }
};

// GET v1 "/app_announcement/list": a JSON object.
class GetAnnouncementRequest final : public Core::ZeltoRequestAbstract<platform::Json> {
public:
    std::string Method() const override { return "get"; }
    std::string Path() const override { return "/app_announcement/list"; }
    bool AppID() const override { return true; }
    bool RetryFromNetworkError() const override { return true; }
};
// GET v1 "/app_maintenance_announcement": a notice, none for an empty body.
class GetMaintenanceAnnouncementRequest final
    : public Core::ZeltoRequestAbstract<std::shared_ptr<const MaintenanceAnnouncement>> {
public:
    std::string Method() const override { return "get"; }
    std::string Path() const override { return "/app_maintenance_announcement"; }
    bool AppID() const override { return true; }
    bool RetryFromNetworkError() const override { return true; }
};

using GroupAction = std::function<void(std::shared_ptr<const AnnouncementGroup>, std::shared_ptr<const OperationsError>)>;
using NoticeAction =
    std::function<void(std::shared_ptr<const MaintenanceAnnouncement>, std::shared_ptr<const OperationsError>)>;

class AnnouncementService {
public:
    // The network module as registered now (none: fetches answer -1).
    AnnouncementService();
    std::shared_ptr<Core::IRegisterNetwork> Network;

    void FetchData(GroupAction action);
    void FetchMaintenanceData(NoticeAction action);
};

class ZeltoOperations {
public:
    static constexpr const char* Version = "2.6.1";
    // Throws std::logic_error "[ZeltoOperations] 请先调用核心模块初始化方法"
    // before the SDK's set-up is done; created on the first read after it.
    static AnnouncementService& Announcement();
    static bool DebugLog() { return Logger::Manager().Enable(); }
    static void SetDebugLog(bool enable) { Logger::Manager().SetEnable(enable); }
};

}  // namespace Quorvel::Sdk::Operations
