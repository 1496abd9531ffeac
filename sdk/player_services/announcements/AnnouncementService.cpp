/*
 * Fetches the announcement list and the stop-service notice through the registered network module
 * and hands each outcome to the game as a value pointer plus an error pointer. Without a network
 * module the action is answered inside the call itself; otherwise it is answered from the
 * transport's success or failure callback. The list arrives as raw JSON and is decoded here, while
 * the notice arrives already decoded. The service is created on the first access after the SDK's
 * set-up, because its constructor looks the network module up just once.
 */
#include "sdk/player_services/announcements/AnnouncementService.h"

#include <stdexcept>

#include "platform/base/Format.h"
#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::Operations {

using platform::Format;

namespace {

// The exception pointer lets one helper word both returned errors and caught exceptions. It holds
// a ServiceError copy, so an OperationsError is worded as its base.
std::string ErrorText(const Core::ServiceError& error) {
    return Core::ExceptionText(std::make_exception_ptr(error));
}

// A missing or null member reads as 0, the same value an empty group carries.
std::int64_t PopupTime(const platform::Json& answer, const char* name) {
    const auto it = answer.find(name);
    if (it == answer.end() || it->is_null())
        return 0;
    return it->get<std::int64_t>();  // a wrong type throws: a decode failure
}

// Calls the game's action; an error it raises is logged and goes no further.
template <class Action, class... Args>
void CallAction(const Action& action, Args&&... args) {
    // Calling an empty std::function would throw and be logged below as a failing action, so a
    // fetch without a callback ends here.
    if (!action)
        return;
    try {
        action(std::forward<Args>(args)...);
    } catch (...) {
        Logger::Error("公告回调执行失败 - " + Core::ExceptionText(std::current_exception()));
    }
}

}  // namespace

LogManager& Logger::Manager() {
    static LogManager manager;
    return manager;
}

AnnouncementService::AnnouncementService()
    : Network(Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network)) {}

void AnnouncementService::FetchData(GroupAction action) {
    Logger::Info("获取公告数据信息中...");
    // Network was read in the constructor; a module registered afterwards is not picked up here.
    if (!Network) {
        CallAction(action, AnnouncementGroup::Empty(),
                   std::make_shared<const OperationsError>(-1, "[ZeltoOperations] 核心包缺少网络模块"));
        return;
    }
    Network->Send<platform::Json>(
        std::make_shared<GetAnnouncementRequest>(),
        Core::ResultCallable<platform::Json>(
            [action](const platform::Json& answer) {
                // Filled inside the try and delivered after it, so the action runs once with
                // exactly one of the two set.
                std::shared_ptr<const AnnouncementGroup> group;
                std::shared_ptr<const OperationsError> error;
                try {
                    if (!answer.is_object())
                        throw std::invalid_argument(std::string("the answer is not a JSON object but ") +
                                                    answer.type_name());
                    const std::int64_t begin = PopupTime(answer, "pop_up_begin_unix");
                    const std::int64_t end = PopupTime(answer, "pop_up_end_unix");
                    const auto list = answer.find("list");
                    // No list still counts as success and keeps the popup times:
                    // {"pop_up_begin_unix": 100} gives an empty group with begin 100 and end 0.
                    if (list == answer.end() || list->is_null()) {
                        Logger::Info("获取公告成功，当前没有公告数据");
                        group = std::make_shared<const AnnouncementGroup>(std::vector<Announcement>{}, begin, end);
                    } else {
                        if (!list->is_array())
                            throw std::invalid_argument("\"list\" is not an array");
                        // An exception from one element rejects the whole list; no partial list is
                        // delivered.
                        auto announcements = list->get<std::vector<Announcement>>();
                        Logger::Info(Format("获取公告成功 - {0} 条数据", announcements.size()));
                        group = std::make_shared<const AnnouncementGroup>(std::move(announcements), begin, end);
                    }
                } catch (...) {
                    Logger::Error(Format("获取公告列表数据解析失败 - {0}",
                                         Core::ExceptionText(std::current_exception())));
                    // A decode failure delivers a null group, whereas a transport failure delivers
                    // an empty one, so an action has to check the pointer before reading the list.
                    group.reset();
                    error = std::make_shared<const OperationsError>(-1, "公告数据内容解析失败");
                }
                CallAction(action, group, error);
            },
            [action](const Core::ServiceError& failure) {
                const auto error = std::make_shared<const OperationsError>(failure);
                Logger::Error(Format("获取公告列表失败 - {0}", ErrorText(*error)));
                CallAction(action, AnnouncementGroup::Empty(), error);
            }));
}

void AnnouncementService::FetchMaintenanceData(NoticeAction action) {
    Logger::Info("获取停服公告数据信息中...");
    if (!Network) {
        CallAction(action, nullptr, std::make_shared<const OperationsError>(-1, "[ZeltoOperations] 核心包缺少网络模块"));
        return;
    }
    using Notice = std::shared_ptr<const MaintenanceAnnouncement>;
    Network->Send<Notice>(
        std::make_shared<GetMaintenanceAnnouncementRequest>(),
        Core::ResultCallable<Notice>(
            [action](const Notice& notice) {
                Logger::Info("获取停服公告成功 - " +
                             (notice ? "公告信息：" + Core::EncodeJson(*notice) : std::string("没有公告数据")));
                // A notice without an ID is delivered together with an error, so a non-null notice
                // alone does not mean success; the error pointer decides.
                if (!notice) {
                    CallAction(action, nullptr, std::make_shared<const OperationsError>(-1, "停服公告数据解析失败"));
                } else if (notice->ID.empty()) {
                    CallAction(action, notice, std::make_shared<const OperationsError>(-1, "停服公告数据为空"));
                } else {
                    CallAction(action, notice, nullptr);
                }
            },
            [action](const Core::ServiceError& failure) {
                const auto error = std::make_shared<const OperationsError>(failure);
                Logger::Error(Format("获取停服公告失败 - {0}", ErrorText(*error)));
                CallAction(action, nullptr, error);
            }));
}

AnnouncementService& ZeltoOperations::Announcement() {
    // The check runs on each call and comes before the static below, so a call that throws creates
    // nothing and a later one can still succeed.
    if (!Core::ModuleRegister::Service().SetupDone())
        throw std::logic_error("[ZeltoOperations] 请先调用核心模块初始化方法");
    static AnnouncementService service;
    return service;
}

}  // namespace Quorvel::Sdk::Operations
