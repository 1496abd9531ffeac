#pragma once
// The announcement records, the stop-service notice and the module's error.
// Announcement times are on the UTC clock, notice times on the device's
// local clock (TZ decides).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Operations {

// A calendar date-time of Unix seconds.
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    static DateTime Utc(std::int64_t unixSeconds);
    static DateTime Local(std::int64_t unixSeconds);
    std::string ToString() const;  // "yyyy-MM-dd HH:mm:ss"
    bool operator==(const DateTime&) const = default;
};

class OperationsError : public Core::ServiceError {
public:
    OperationsError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    // Code, message and trace id of an SDK error.
    explicit OperationsError(const Core::ServiceError& error);
};

class Announcement {
public:
    std::string ID;
    std::string Title;
    std::string Content;
    std::int64_t ModifyAtTimeInterval = 0;
    std::int64_t BeginTimeInterval = 0;
    std::int64_t EndTimeInterval = 0;

    // "{ID}-{ModifyAtTimeInterval}": the read mark's key.
    std::string KeyID() const;
    DateTime ModifyAtDateTime() const { return DateTime::Utc(ModifyAtTimeInterval); }
    DateTime BeginDateTime() const { return DateTime::Utc(BeginTimeInterval); }
    DateTime EndDateTime() const { return DateTime::Utc(EndTimeInterval); }
    // Read marks in the SDK storage (main thread); without a storage module
    // both throw std::runtime_error "[ZeltoOperations] 核心包缺少存储模块".
    bool IsRead() const;
    void SetIsRead(bool read);
    void UpdateContent(std::string content) { Content = std::move(content); }
};
// Writes "id", "key_id", "title", "content", "readed", "updated_unix",
// "begin_unix", "end_unix"; reading ignores "key_id" and "readed" and
// leaves missing members at their defaults.
void to_json(platform::OrderedJson& j, const Announcement& a);
void to_json(platform::Json& j, const Announcement& a);
void from_json(const platform::Json& j, Announcement& a);

class AnnouncementGroup {
public:
    AnnouncementGroup() = default;
    AnnouncementGroup(std::vector<Announcement> announcements, std::int64_t popupBegin, std::int64_t popupEnd)
        : Announcements(std::move(announcements)), PopupBeginTimeInterval(popupBegin), PopupEndTimeInterval(popupEnd) {}
    static std::shared_ptr<AnnouncementGroup> Empty() { return std::make_shared<AnnouncementGroup>(); }

    std::vector<Announcement> Announcements;
    std::int64_t PopupBeginTimeInterval = 0;
    std::int64_t PopupEndTimeInterval = 0;
    DateTime PopupBeginDateTime() const { return DateTime::Utc(PopupBeginTimeInterval); }
    DateTime PopupEndDateTime() const { return DateTime::Utc(PopupEndTimeInterval); }
};

class MaintenanceAnnouncement {
public:
    std::string ID;
    std::string AppID;
    std::string Title;
    std::string Content;
    bool Enabled = false;
    std::int64_t EffectiveStartTimeInterval = 0;
    std::int64_t EffectiveEndTimeInterval = 0;
    std::int64_t CreatedTimeInterval = 0;
    std::int64_t UpdatedTimeInterval = 0;

    DateTime BeginDateTime() const { return DateTime::Local(EffectiveStartTimeInterval); }
    DateTime EndDateTime() const { return DateTime::Local(EffectiveEndTimeInterval); }
    DateTime CreatedDateTime() const { return DateTime::Local(CreatedTimeInterval); }
    DateTime UpdateDateTime() const { return DateTime::Local(UpdatedTimeInterval); }
};
void to_json(platform::OrderedJson& j, const MaintenanceAnnouncement& m);
void to_json(platform::Json& j, const MaintenanceAnnouncement& m);
void from_json(const platform::Json& j, MaintenanceAnnouncement& m);

}  // namespace Quorvel::Sdk::Operations
