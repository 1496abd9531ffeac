/*
 * Converts announcement and notice records to and from JSON, turns Unix seconds into calendar
 * fields and keeps the read marks of announcements. A read mark is not a field of the record but a
 * key in the SDK storage, so writing an announcement to JSON also consults that storage. Each
 * record has one writer template shared by both JSON types, which keeps their members and order in
 * step.
 */
#include "sdk/player_services/announcements/OperationsModels.h"

#include <ctime>
#include <stdexcept>

#include "platform/base/Format.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Operations {

namespace {
// std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024 and 1.
DateTime FromTm(const std::tm& t) {
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
// Looks the module up on each call and returns a non-null pointer or throws, so callers use the
// result unchecked.
std::shared_ptr<Core::IRegisterDataStorage> Storage() {
    auto storage =
        Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(Core::ServiceIdentifier::DataStorage);
    if (!storage)
        throw std::runtime_error("[ZeltoOperations] 核心包缺少存储模块");
    return storage;
}
template <class J>
void WriteAnnouncement(J& j, const Announcement& a) {
    j = J::object();
    j["id"] = a.ID;
    j["key_id"] = a.KeyID();
    j["title"] = a.Title;
    j["content"] = a.Content;
    // Reads the storage, so serialising an announcement throws when no storage module is
    // registered.
    j["readed"] = a.IsRead();
    j["updated_unix"] = a.ModifyAtTimeInterval;
    j["begin_unix"] = a.BeginTimeInterval;
    j["end_unix"] = a.EndTimeInterval;
}
template <class J>
void WriteNotice(J& j, const MaintenanceAnnouncement& m) {
    j = J::object();
    j["id"] = m.ID;
    j["app_id"] = m.AppID;
    j["title"] = m.Title;
    j["content"] = m.Content;
    j["enabled"] = m.Enabled;
    j["effective_start_unix"] = m.EffectiveStartTimeInterval;
    j["effective_end_unix"] = m.EffectiveEndTimeInterval;
    j["created_unix"] = m.CreatedTimeInterval;
    j["updated_unix"] = m.UpdatedTimeInterval;
}
}  // namespace

DateTime DateTime::Utc(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // The _r form fills the caller's struct instead of a shared static one. 86400 gives 1970-01-02
    // 00:00:00.
    gmtime_r(&t, &tm);
    return FromTm(tm);
}

DateTime DateTime::Local(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // The result depends on the device's zone: 0 gives 08:00:00 on 1970-01-01 at UTC+8.
    localtime_r(&t, &tm);
    return FromTm(tm);
}

std::string DateTime::ToString() const {
    char text[32];
    // A four-digit year makes 19 characters plus the terminator, well within the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

OperationsError::OperationsError(const Core::ServiceError& error) : ServiceError(error.Code(), error.Message()) {
    SetTraceID(error.TraceID());
}

std::string Announcement::KeyID() const {
    // ID "7" updated at 100 gives "7-100". A new update time makes a new key, so an edited
    // announcement counts as unread again.
    return platform::Format("{0}-{1}", ID, static_cast<long long>(ModifyAtTimeInterval));
}

bool Announcement::IsRead() const { return Storage()->HasKey(KeyID()); }

void Announcement::SetIsRead(bool read) {
    auto storage = Storage();
    // IsRead tests only whether the key exists, so unread has to delete it; a stored false would
    // still count as read.
    if (read)
        storage->Set<bool>(KeyID(), true);
    else
        storage->DeleteKey(KeyID());
}

void to_json(platform::OrderedJson& j, const Announcement& a) { WriteAnnouncement(j, a); }
void to_json(platform::Json& j, const Announcement& a) { WriteAnnouncement(j, a); }

void from_json(const platform::Json& j, Announcement& a) {
    Core::ReadMember(j, "id", a.ID);
    Core::ReadMember(j, "title", a.Title);
    Core::ReadMember(j, "content", a.Content);
    Core::ReadMember(j, "updated_unix", a.ModifyAtTimeInterval);
    Core::ReadMember(j, "begin_unix", a.BeginTimeInterval);
    Core::ReadMember(j, "end_unix", a.EndTimeInterval);
}

void to_json(platform::OrderedJson& j, const MaintenanceAnnouncement& m) { WriteNotice(j, m); }
void to_json(platform::Json& j, const MaintenanceAnnouncement& m) { WriteNotice(j, m); }

void from_json(const platform::Json& j, MaintenanceAnnouncement& m) {
    // FetchMaintenanceData treats an ID left empty here as a notice without data.
    Core::ReadMember(j, "id", m.ID);
    Core::ReadMember(j, "app_id", m.AppID);
    Core::ReadMember(j, "title", m.Title);
    Core::ReadMember(j, "content", m.Content);
    Core::ReadMember(j, "enabled", m.Enabled);
    Core::ReadMember(j, "effective_start_unix", m.EffectiveStartTimeInterval);
    Core::ReadMember(j, "effective_end_unix", m.EffectiveEndTimeInterval);
    Core::ReadMember(j, "created_unix", m.CreatedTimeInterval);
    Core::ReadMember(j, "updated_unix", m.UpdatedTimeInterval);
}

}  // namespace Quorvel::Sdk::Operations
