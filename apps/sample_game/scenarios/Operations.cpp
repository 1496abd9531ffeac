// Scenario "operations": the announcement list and the stop-service notice
// from the backend, logged (count, titles, the pop-up window in UTC, the
// notice's times on the local clock); the first announcement, marked read,
// reads as read when fetched again, the second stays unread.
#include <memory>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "platform/base/Format.h"
#include "sdk/player_services/announcements/AnnouncementService.h"

namespace sample {
namespace {

namespace Ops = Quorvel::Sdk::Operations;
constexpr std::int64_t kFetchLimitMs = 10000;

struct ListAnswer {
    bool done = false;
    std::shared_ptr<const Ops::AnnouncementGroup> group;
    std::shared_ptr<const Ops::OperationsError> error;
};

// Starts the list fetch; the answer arrives in the returned state. (The
// waits below capture it by reference: GCC 12 destroys a co_await
// expression's temporaries twice, so a lambda holding a shared_ptr copy
// there would drop a reference too many.)
std::shared_ptr<ListAnswer> FetchList() {
    auto answer = std::make_shared<ListAnswer>();
    Ops::ZeltoOperations::Announcement().FetchData([answer](auto group, auto error) {
        answer->done = true;
        answer->group = group;
        answer->error = error;
    });
    return answer;
}

}  // namespace

platform::Task<void> OperationsScenario(ScenarioRun& run) {
    Ops::ZeltoOperations::SetDebugLog(true);
    run.Step("the announcement list is fetched");
    auto list = FetchList();
    co_await run.WaitFor([&list] { return list->done; }, kFetchLimitMs, "the list request answered");
    if (!run.Check(list->group && !list->error, "a group without error"))
        co_return;
    const auto& group = *list->group;
    run.Check(group.Announcements.size() == 2, platform::Format("{0} announcement(s)", group.Announcements.size()));
    for (const auto& a : group.Announcements) run.Note("title: " + a.Title + " (key " + a.KeyID() + ")");
    run.Note("pop-up window (UTC): " + group.PopupBeginDateTime().ToString() + " to " +
             group.PopupEndDateTime().ToString());

    run.Step("the stop-service notice is fetched");
    auto notice = std::make_shared<std::pair<bool, std::shared_ptr<const Ops::MaintenanceAnnouncement>>>();
    auto noticeError = std::make_shared<std::shared_ptr<const Ops::OperationsError>>();
    Ops::ZeltoOperations::Announcement().FetchMaintenanceData([notice, noticeError](auto n, auto e) {
        notice->first = true;
        notice->second = n;
        *noticeError = e;
    });
    co_await run.WaitFor([&notice] { return notice->first; }, kFetchLimitMs, "the notice request answered");
    if (run.Check(notice->second && !*noticeError, "a notice without error")) {
        const auto& n = *notice->second;
        run.Note("notice: " + n.Title + ", local time " + n.BeginDateTime().ToString() + " to " +
                 n.EndDateTime().ToString());
    }

    run.Step("the first announcement is marked read and fetched again");
    Ops::Announcement first = group.Announcements.front();
    run.Note(std::string("read before: ") + (first.IsRead() ? "yes" : "no"));
    first.SetIsRead(true);
    auto again = FetchList();
    co_await run.WaitFor([&again] { return again->done; }, kFetchLimitMs, "the list request answered");
    if (!run.Check(again->group && again->group->Announcements.size() == 2, "the list again"))
        co_return;
    run.Check(again->group->Announcements[0].IsRead(), "the first announcement reads as read");
    run.Check(!again->group->Announcements[1].IsRead(), "the second stays unread");
}

}  // namespace sample
