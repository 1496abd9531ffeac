/*
 * Gathers the keys and words of analytics records, the limits for reporting and the names of the
 * local store as compile-time constants without state. The texts are plain character pointers, so
 * compare them through std::string or std::string_view: == between two of them compares addresses.
 * PresetProperty builds its JSON sets with these keys, so a changed key text changes the JSON it
 * returns.
 */
#pragma once
// The analytics record format's vocabulary and its local store's names.
// Header-only constants: the Linux analytics library (host/android) uses
// them too without linking this module.
#include <array>
#include <cstdint>

namespace Quorvel::Analytics {

struct Constants {
    // Record and identity keys.
    static constexpr const char* KEY_TIME = "#time";
    static constexpr const char* KEY_LOG_ID = "#log_id";
    static constexpr const char* KEY_IDENTIFY = "#identify";
    // PresetProperty first stores "wifi", "carrier", "none" or an empty text under this key; its
    // setter then accepts any text.
    static constexpr const char* KEY_NETWORK = "#network";
    static constexpr const char* KEY_EVENT = "#event";
    // PresetProperty keeps this one in its device set, while the user, account and open IDs below
    // go into its base set and are removed when set to an empty text.
    static constexpr const char* KEY_DEVICE_ID = "#device_id";
    static constexpr const char* KEY_USER_ID = "#user_id";
    static constexpr const char* KEY_ACCOUNT_ID = "#account_id";
    static constexpr const char* KEY_OPEN_ID = "#open_id";
    static constexpr const char* KEY_CHANNEL = "#channel";
    // PresetProperty fills this from the engine name in the Player's facts, not from
    // VALUE_SDK_TYPE below.
    static constexpr const char* KEY_SDK_TYPE = "#sdk_type";
    static constexpr const char* KEY_SDK_VERSION = "#sdk_version";
    static constexpr const char* KEY_DEVICE_MODEL = "#device_model";
    static constexpr const char* KEY_DEVICE_NAME = "#device_name";
    static constexpr const char* KEY_MANUFACTURER = "#manufacturer";
    // HeatMapPoint's to_json spells the height and width keys as its own literals, so a change
    // here has to be made there too if the names are to stay equal.
    static constexpr const char* KEY_SCREEN_HEIGHT = "#screen_height";
    static constexpr const char* KEY_SCREEN_WIDTH = "#screen_width";
    static constexpr const char* KEY_OS = "#os";
    static constexpr const char* KEY_OS_PLATFORM = "#os_platform";
    static constexpr const char* KEY_OS_VERSION = "#os_version";
    static constexpr const char* KEY_CLIENT_VERSION = "#client_version";
    static constexpr const char* KEY_CARRIER = "#carrier";
    // This key, the two after it and KEY_PROPERTY have no leading "#", unlike the rest of this
    // group.
    static constexpr const char* KEY_TYPE = "type";
    static constexpr const char* KEY_DATA = "data";
    static constexpr const char* KEY_MESSAGES = "messages";
    static constexpr const char* KEY_OPERATE = "#operate";
    static constexpr const char* KEY_PROPERTY = "properties";
    static constexpr const char* KEY_SIMULATOR = "#simulator";
    static constexpr const char* KEY_APP_TYPE = "#app_type";
    static constexpr const char* KEY_SYSTEM_LANGUAGE = "#system_language";
    // PresetProperty stores hours east of UTC here, with fractions: 5.5 for UTC+5:30.
    static constexpr const char* KEY_ZONE_OFFSET = "#zone_offset";

    // Application events and their property keys.
    static constexpr const char* REPORT_EVENT_INSTALL_NAME = "#app_install";
    static constexpr const char* REPORT_EVENT_START_NAME = "#app_start";
    static constexpr const char* REPORT_EVENT_FOREGROUND_NAME = "#app_foreground";
    static constexpr const char* REPORT_EVENT_BACKGROUND_NAME = "#app_background";
    static constexpr const char* REPORT_EVENT_CRASH_NAME = "#app_crash";
    static constexpr const char* REPORT_EVENT_APP_KILL_NAME = "#app_kill";
    static constexpr const char* REPORT_EVENT_DEVICE_LOGIN_NAME = "#device_login";
    static constexpr const char* KEY_INSTALL_TIME = "#install_time";
    static constexpr const char* KEY_APP_START_RESUME_FROM_BACKGROUND = "#resume_from_background";
    static constexpr const char* KEY_APP_START_REASON = "#start_reason";
    static constexpr const char* KEY_APP_END_DURATION = "#duration";
    static constexpr const char* KEY_APP_CRASH_REASON = "#app_crashed_reason";
    static constexpr const char* KEY_APP_KILL_TIME = "#kill_time";
    static constexpr const char* KEY_RAM_CAPACITY = "#ram_capacity";
    static constexpr const char* KEY_DISK_CAPACITY = "#disk_capacity";
    static constexpr const char* KEY_CPU_MODEL = "#cpu_model";
    static constexpr const char* KEY_CPU_CORE_COUNT = "#cpu_core_count";
    static constexpr const char* KEY_CPU_FREQUENCY = "#cpu_frequency";

    // Values and words of the record format.
    static constexpr const char* ZELTO_DB_VERSION = "0.9.28";
    static constexpr const char* Zelto_DB_TYPE = "Quorvel";  // the hosting engine's name
    // An alias, so both names change together; Zelto_DB_TYPE has to stay declared above it.
    static constexpr const char* VALUE_SDK_TYPE = Zelto_DB_TYPE;
    static constexpr const char* VALUE_UNKNOWN = "";
    static constexpr const char* VALUE_METHOD = "POST";
    static constexpr const char* VALUE_API_URL = "/v1/collect";
    static constexpr const char* VALUE_WINDOWS = "windows";
    static constexpr const char* VALUE_OS_PLATFORM = "Android";
    static constexpr const char* VALUE_EVENT = "Event";
    static constexpr const char* VALUE_USER_MUTATION = "UserMutation";
    static constexpr const char* VALUE_DEVICE_MUTATION = "DeviceMutation";
    static constexpr const char* VALUE_SET = "set";
    static constexpr const char* VALUE_SET_ONCE = "setOnce";
    static constexpr const char* VALUE_ADD = "add";

    // Tuning values.
    static constexpr std::int32_t MAX_CONCURRENCY = 2;
    // Lies between the two limits below: 1000 <= 15000 <= 60000. Keep that order when changing one
    // of the three.
    static constexpr std::int32_t DEFAULT_REPORT_INTERVAL = 15000;  // ms
    static constexpr std::int32_t MIN_REPORT_INTERVAL_LIMIT = 1000;
    static constexpr std::int32_t MAX_REPORT_INTERVAL_LIMIT = 60000;
    // Stays under the maximum on the next line, 20 against 50.
    static constexpr std::int32_t DEFAULT_REPORT_SIZE_LIMIT = 20;  // records a batch
    static constexpr std::int32_t DEFAULT_REPORT_SIZE_MAX_LIMIT = 50;
    // In seconds, while the report intervals above are in milliseconds: the same span there would
    // be 30000.
    static constexpr std::int32_t CONNECTION_TIMEOUT = 30;  // s
    static constexpr std::int32_t SEND_REQUEST_QUEUE_MAX_SIZE = 1000;
    static constexpr std::int32_t ZELTO_DB_SEND_FLUSH = 3;
    static constexpr std::int32_t HTTP_REQUEST_MAX_QUEUE_SIZE = 2;
    // The element count is part of the type. A fourth host needs the 3 raised to compile, and
    // dropping one without lowering it leaves a null pointer at the end.
    static constexpr std::array<const char*, 3> NTP_SERVERS = {"time.cloudflare.com", "pool.ntp.org",
                                                               "time.google.com"};

    // The local store.
    static constexpr const char* DATA_BASE_NAME = "zeltodb_ver_1.db";
    // Table and column names have to match what an existing database file was made with, or its
    // rows are no longer found.
    static constexpr const char* EVENT_DATA_TABLE_NAME = "eventDataTable";
    static constexpr const char* KEY_DB_ID = "id";
    // The column is plain "time", while the record key KEY_TIME is "#time"; the two are not
    // interchangeable.
    static constexpr const char* KEY_DB_TIME = "time";
    static constexpr const char* KEY_DB_DATA = "data";
    static constexpr const char* KEY_DB_CHANNEL_TYPE = "channel_type";
    static constexpr const char* KEY_DB_STATUS = "status";
    // These three are values for the status column, not column names, despite the KEY_ prefix.
    // Renumbering them would change the meaning of rows already stored.
    static constexpr std::int32_t KEY_DB_STATUS_DEFAULT = 0;
    static constexpr std::int32_t KEY_DB_STATUS_UPLOAD = 1;
    static constexpr std::int32_t KEY_DB_STATUS_SUCCESS = 2;
    static constexpr std::int64_t DEFAULT_DB_DELETE_NUM = 100;
    // 32 * 1024 * 1024 = 33,554,432, which fits the 32-bit type.
    static constexpr std::int32_t DEFAULT_DB_SIZE_LIMIT = 33554432;  // 32 MiB
    // 15 * 24 * 3600 * 1000 = 1,296,000,000. The 64-bit type matters for longer spans: 25 days
    // would be 2,160,000,000, more than a signed 32-bit integer holds.
    static constexpr std::int64_t DEFAULT_DB_EXPIRE_TIME = 1296000000;  // ms: 15 days
    static constexpr const char* CACHE_METHOD_NAME_REPORT_EVENT = "reportEvent";
    static constexpr const char* CACHE_METHOD_NAME_REPORT_CUSTOM = "reportCustom";
    static constexpr const char* KEY_ZELTO_DB_PLAYER_PREFTS_DEVICE_ID = "zelto_db_device_id_key";
    static constexpr const char* KEY_ZELTO_DB_INSTALL_INFO = "ZELTODB_SDK_INSTALL_INFO";
    static constexpr const char* SP_KEY_FIRST_INSTALL_TIME = "app_first_install_time";

    // The numbers are written out, so reordering the names does not change them. A scoped enum
    // needs an explicit cast to become the integer 0 or 1.
    enum class ReportChannel : std::int32_t { ChannelTypePrj = 0, ChannelTypeSDK = 1 };
};

}  // namespace Quorvel::Analytics
