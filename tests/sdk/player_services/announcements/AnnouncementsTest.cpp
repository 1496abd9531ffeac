// Announcement list and stop-service notice through the SDK transport (the
// fake HTTP service): decoding, errors, one answer each, read marks and
// times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "sdk/core/ZeltoDataStorage.h"
#include "sdk/player_services/announcements/AnnouncementService.h"
#include "tests/support/sdk/NetworkFixture.h"

namespace {

using namespace Quorvel::Sdk::Operations;
namespace Core = Quorvel::Sdk::Core;

class AnnouncementsTest : public testsupport::NetworkFixture {
protected:
    // The base set-up and the network come first, then the two modules are registered: the service
    // sends its requests through the network module, and the read marks need the storage module.
    // Debug logging is switched on because many tests compare log lines.
    void SetUp() override {
        NetworkFixture::SetUp();
        SetUpNetwork();
        Core::ModuleRegister::Service().Register(Core::NetworkService::Main());
        Core::ModuleRegister::Service().Register(Core::ZeltoDataStorage::Service());
        ZeltoOperations::SetDebugLog(true);
        service_ = std::make_unique<AnnouncementService>();
    }
    std::vector<std::string> Lines() const { return TaggedLines("[ ZeltoOperations ]"); }
    // Matches a whole line, for messages whose text is known in full. HasLineStarting is for those
    // that end in details which vary.
    bool HasLine(const std::string& line) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool HasLineStarting(const std::string& start) const {
        for (const auto& l : Lines())
            if (l.rfind(start, 0) == 0)
                return true;
        return false;
    }
    std::unique_ptr<AnnouncementService> service_;
};

// Collects what a callback received. The counter shows that there was exactly one answer. Group
// and error do not exclude each other: a failed list request delivers both.
struct GroupAnswer {
    int calls = 0;
    std::shared_ptr<const AnnouncementGroup> group;
    std::shared_ptr<const OperationsError> error;
};

// Runs the list request against good, malformed and failed answers. A body that cannot be decoded
// gives no group and the code -1, while a failed request gives an empty group together with the
// server's error.
TEST_F(AnnouncementsTest, ListAnswers) {
    const struct Case {
        const char* name;
        int status;
        std::string body;
        std::string headers = "{}";
        // This member has no default, so a case has to spell out the headers before it, which is
        // why "{}" is repeated in the table.
        bool group;  // a group is delivered
        std::size_t count = 0;
        std::int64_t begin = 0, end = 0;
        int errorCode = 0;  // 0: no error
        std::string errorMessage = "";
        std::string traceId = "";
        std::string line = "";
    } cases[] = {
        {"pop-up begin only", 200, R"({"pop_up_begin_unix": 10})", "{}", true, 0, 10, 0, 0, "", "",
         "获取公告成功，当前没有公告数据"},
        {"two items", 200,
         R"({"pop_up_begin_unix": 100, "pop_up_end_unix": 200, "list": [
             {"id": "a1", "title": "维护", "content": "x", "updated_unix": 5, "begin_unix": 1, "end_unix": 2},
             {"id": "a2", "title": "活动"}]})",
         "{}", true, 2, 100, 200, 0, "", "", "获取公告成功 - 2 条数据"},
        {"null list counts as missing", 200, R"({"list": null, "pop_up_end_unix": 7})", "{}", true, 0, 0, 7, 0,
         "", "", "获取公告成功，当前没有公告数据"},
        {"list not an array", 200, R"({"list": {"id": "a"}})", "{}", false, 0, 0, 0, -1, "公告数据内容解析失败"},
        {"numbers in the list", 200, R"({"list": [1, 2]})", "{}", false, 0, 0, 0, -1, "公告数据内容解析失败"},
        {"a pop-up time of the wrong type", 200, R"({"pop_up_begin_unix": "10"})", "{}", false, 0, 0, 0, -1,
         "公告数据内容解析失败"},
        {"empty body", 200, "", "{}", false, 0, 0, 0, -1, "公告数据内容解析失败"},
        {"500 with a JSON error and a trace id", 500, R"({"code": 5001, "message": "down"})",
         R"({"Trace-Id": "tr-9"})", true, 0, 0, 0, 5001, "down", "tr-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old lines have to go, or a message from an earlier case could satisfy the line checks of
        // this one.
        Logs().Clear();
        // The fake service keeps earlier requests, so the index of the new one is taken before the
        // call.
        const std::size_t at = http_->Count();
        GroupAnswer answer;
        service_->FetchData([&](auto group, auto error) {
            ++answer.calls;
            answer.group = group;
            answer.error = error;
        });
        ASSERT_EQ(http_->Count(), at + 1);
        // The transport hands its requests over as a JSON envelope with the method, url and
        // headers, so these are read from there.
        const auto envelope = http_->At(at).Json();
        EXPECT_EQ(envelope["method"], "GET");
        EXPECT_NE(envelope["url"].get<std::string>().find("/v1/app_announcement/list?app_id=app-42"),
                  std::string::npos);
        EXPECT_EQ(envelope["headers"]["app_id"], "app-42");
        http_->Respond(at, c.status, c.body, c.headers);
        P().RunFrames(2);
        EXPECT_EQ(answer.calls, 1);
        // ASSERT rather than EXPECT: when the group's presence is not as expected, comparing its
        // contents makes no sense. In the 500 case a group is present with no items and both times
        // 0, next to error 5001 with trace id tr-9.
        ASSERT_EQ(answer.group != nullptr, c.group);
        if (answer.group) {
            EXPECT_EQ(answer.group->Announcements.size(), c.count);
            EXPECT_EQ(answer.group->PopupBeginTimeInterval, c.begin);
            EXPECT_EQ(answer.group->PopupEndTimeInterval, c.end);
        }
        ASSERT_EQ(answer.error != nullptr, c.errorCode != 0);
        if (answer.error) {
            EXPECT_EQ(answer.error->Code(), c.errorCode);
            EXPECT_EQ(answer.error->Message(), c.errorMessage);
            EXPECT_EQ(answer.error->TraceID(), c.traceId);
        }
        if (!c.line.empty()) {
            EXPECT_TRUE(HasLine(c.line)) << c.line;
        }
        // In this table -1 stands only for decoding errors, and those are logged with a different
        // prefix than a failed request.
        if (c.errorCode == -1) {
            EXPECT_TRUE(HasLineStarting("获取公告列表数据解析失败 - "));
        }
        if (c.status == 500) {
            EXPECT_TRUE(HasLineStarting("获取公告列表失败 - "));
        }
    }
}

// A body that isn't JSON is handled as a failed request even with status 200: the callback gets an
// empty group plus an error with code -1. The empty body in ListAnswers differs, as it counts as a
// decoding failure and delivers no group.
TEST_F(AnnouncementsTest, ANonJsonAnswerIsARequestFailure) {
    GroupAnswer answer;
    service_->FetchData([&](auto group, auto error) {
        ++answer.calls;
        answer.group = group;
        answer.error = error;
    });
    http_->Respond(0, 200, "<html>busy</html>");
    P().RunFrames(2);
    EXPECT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.group);
    EXPECT_TRUE(answer.group->Announcements.empty());
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->Code(), -1);
    EXPECT_TRUE(HasLineStarting("获取公告列表失败 - "));
}

// An exception from the caller's action must not lead to a second call. If decoding and the
// callback shared one catch, the action could be called again with a parse error; two calls for
// two requests rule that out.
TEST_F(AnnouncementsTest, AThrowingActionIsLoggedAndCalledOnce) {
    int calls = 0;
    service_->FetchData([&](auto, auto) {
        ++calls;
        throw std::runtime_error("game bug");
    });
    service_->FetchMaintenanceData([&](auto, auto) {
        ++calls;
        throw std::runtime_error("game bug");
    });
    // Answers go by request order: 0 is the list, 1 the maintenance notice.
    http_->Respond(0, 200, R"({"list": [1]})");  // the decode failure path
    http_->Respond(1, 200, R"({"id": "m1"})");
    P().RunFrames(2);
    EXPECT_EQ(calls, 2);
    const auto lines = Lines();
    // The exception text has to appear once for each of the two actions, so neither is swallowed
    // silently.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("game bug") != std::string::npos; }),
              2);
}

// Covers the maintenance notice, whose rules differ from the list. A failed request delivers no
// notice at all, not an empty one, and a notice with an empty or missing id is delivered together
// with an error.
TEST_F(AnnouncementsTest, Notices) {
    const struct Case {
        const char* name;
        int status;
        std::string body;
        bool notice;
        int errorCode;
        std::string errorMessage;
        // The logged notice is written out again from the decoded object, so its members follow
        // the serialiser's order: id comes first here although the answer starts with enabled. For
        // an empty body the line still speaks of success, while the callback gets error -1.
        std::string line;
    } cases[] = {
        {"a notice", 200,
         R"({"enabled": true, "id": "m1", "title": "停服维护", "app_id": "app-42", "content": "c",
             "effective_start_unix": 1700000000, "effective_end_unix": 1700003600, "created_unix": 1, "updated_unix": 2})",
         true, 0, "",
         R"(获取停服公告成功 - 公告信息：{"id":"m1","app_id":"app-42","title":"停服维护","content":"c","enabled":true,)"
         R"("effective_start_unix":1700000000,"effective_end_unix":1700003600,"created_unix":1,"updated_unix":2})"},
        {"empty", 200, "", false, -1, "停服公告数据解析失败", "获取停服公告成功 - 没有公告数据"},
        {"empty id", 200, R"({"id": "", "title": "t"})", true, -1, "停服公告数据为空", ""},
        {"missing id", 200, R"({"title": "t"})", true, -1, "停服公告数据为空", ""},
        {"failure", 503, R"({"code": 503, "message": "busy"})", false, 503, "busy", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logs().Clear();
        const std::size_t at = http_->Count();
        int calls = 0;
        std::shared_ptr<const MaintenanceAnnouncement> notice;
        std::shared_ptr<const OperationsError> error;
        service_->FetchMaintenanceData([&](auto n, auto e) {
            ++calls;
            notice = n;
            error = e;
        });
        EXPECT_NE(http_->At(at).Json()["url"].get<std::string>().find("/v1/app_maintenance_announcement?app_id=app-42"),
                  std::string::npos);
        http_->Respond(at, c.status, c.body);
        P().RunFrames(2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(notice != nullptr, c.notice);
        ASSERT_EQ(error != nullptr, c.errorCode != 0);
        if (error) {
            EXPECT_EQ(error->Code(), c.errorCode);
            EXPECT_EQ(error->Message(), c.errorMessage);
        }
        if (!c.line.empty()) {
            EXPECT_TRUE(HasLine(c.line)) << c.line;
        }
        if (c.status != 200) {
            EXPECT_TRUE(HasLineStarting("获取停服公告失败 - "));
        }
    }
}

// A read mark is stored under the id and the time of the last change, so ID a1 with time 100 gives
// the key "a1-100". An edit changes the key and makes the announcement unread again.
TEST_F(AnnouncementsTest, ReadMarksFollowIdAndLastChange) {
    Announcement a;
    a.ID = "a1";
    a.ModifyAtTimeInterval = 100;
    EXPECT_EQ(a.KeyID(), "a1-100");
    EXPECT_FALSE(a.IsRead());
    a.SetIsRead(true);
    // A separate object with the same key sees the mark, so the mark lives in storage and not in
    // the object.
    Announcement again = platform::Json::parse(R"({"id": "a1", "updated_unix": 100})").get<Announcement>();
    EXPECT_TRUE(again.IsRead()) << "the same version stays read";
    Announcement changed = platform::Json::parse(R"({"id": "a1", "updated_unix": 101})").get<Announcement>();
    EXPECT_FALSE(changed.IsRead()) << "a changed announcement is unread";
    EXPECT_TRUE(again.IsRead()) << "the old mark stays";
    // Clearing the mark through one object shows through the other, since both look up a1-100.
    again.SetIsRead(false);
    EXPECT_FALSE(a.IsRead());
    // An empty id isn't rejected; the key simply starts with the dash.
    Announcement noId;
    noId.ModifyAtTimeInterval = 7;
    EXPECT_EQ(noId.KeyID(), "-7");

    // The first restart checks that a cleared mark stays cleared, the second that a set mark
    // survives.
    RestartSdkPlayer();
    EXPECT_FALSE(a.IsRead());
    a.SetIsRead(true);
    RestartSdkPlayer();
    EXPECT_TRUE(a.IsRead()) << "kept across runs";
}

// Read marks have no fallback in memory: with the storage module unregistered, both reading and
// setting one throw.
TEST_F(AnnouncementsTest, WithoutStorageReadMarksAreAnError) {
    Core::ModuleRegister::Service().UnRegister(Core::ServiceIdentifier::DataStorage);
    Announcement a;
    try {
        (void)a.IsRead();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "[ZeltoOperations] 核心包缺少存储模块");
    }
    EXPECT_THROW(a.SetIsRead(true), std::runtime_error);
}

// The members key_id and readed are computed when writing and ignored when reading. The parsed
// object gets the key b-0 from its own id and the default time 0, not "zzz", and it is unread
// because nothing was stored under that key.
TEST_F(AnnouncementsTest, SerialisationWritesKeyAndReadAndReadingIgnoresThem) {
    Announcement a;
    a.ID = "a1";
    a.Title = "t";
    a.ModifyAtTimeInterval = 3;
    a.SetIsRead(true);
    EXPECT_EQ(Core::EncodeJson(a),
              R"({"id":"a1","key_id":"a1-3","title":"t","content":"","readed":true,"updated_unix":3,)"
              R"("begin_unix":0,"end_unix":0})");
    const auto read = platform::Json::parse(R"({"id": "b", "key_id": "zzz", "readed": true})").get<Announcement>();
    EXPECT_EQ(read.KeyID(), "b-0");
    EXPECT_FALSE(read.IsRead());
}

// The same timestamp gives two texts: 1700000000 is 22:13:20 in UTC, and eight hours later,
// 06:13:20 on the next day, in Shanghai. The zone must differ from UTC here, or the two
// conversions could not be told apart.
TEST_F(AnnouncementsTest, AnnouncementTimesAreUtcNoticeTimesLocal) {
    setenv("TZ", "Asia/Shanghai", 1);
    // The C library only has to pick up a changed TZ when tzset is called, so it follows both the
    // change and the reset.
    tzset();
    Announcement a;
    a.BeginTimeInterval = 1700000000;
    EXPECT_EQ(a.BeginDateTime().ToString(), "2023-11-14 22:13:20");
    const AnnouncementGroup group({}, 1700000000, 0);
    EXPECT_EQ(group.PopupBeginDateTime().ToString(), "2023-11-14 22:13:20");
    MaintenanceAnnouncement m;
    m.EffectiveStartTimeInterval = 1700000000;
    EXPECT_EQ(m.BeginDateTime().ToString(), "2023-11-15 06:13:20");
    // The environment belongs to the whole process, so the zone is dropped again before other
    // tests run.
    unsetenv("TZ");
    tzset();
}

// The fixture prepares the network and the modules, but that doesn't count as setting up the SDK,
// so the facade still throws. The other tests therefore use their own service object.
TEST_F(AnnouncementsTest, TheFacadeRefusesBeforeTheSdkIsSetUp) {
    try {
        ZeltoOperations::Announcement();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "[ZeltoOperations] 请先调用核心模块初始化方法");
    }
}

}  // namespace
