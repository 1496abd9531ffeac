#pragma once
// The analytics client's enumerations; passed to the Android side as plain
// 32-bit integers.
#include <cstdint>

namespace Quorvel::Analytics {

enum class ZeltoDBReportStatus : std::int32_t { Default = 1, StopCollect = 2, OnlyCollect = 3 };
enum class ZeltoDBReportType : std::int32_t { Now = 1, Delay = 2 };
enum class ZeltoDBMutationType : std::int32_t { User = 1, Device = 2 };
enum class ZeltoDBMutationOperate : std::int32_t { Set = 1, Add = 2, SetOnce = 3 };
enum class ZeltoOaidConfigType : std::int32_t { CertData = 0, CertFileName = 1 };

// Hosts the legacy enumerations only.
class EnumConstants {
public:
    enum class DBSDK_STATUS_ENUM : std::int32_t { DEFAULT = 1, STOP_COLLECT = 2, ONLY_COLLECT = 3 };
    enum class DBSDK_SEND_TYPE_ENUM : std::int32_t { NOW = 1, DELAY = 2 };
    enum class DBSDK_CUSTOM_TYPE_ENUM : std::int32_t { USER = 1, DEVICE = 2 };
    enum class DBSDK_OPERATE_TYPE_ENUM : std::int32_t { SET = 1, ADD = 2, SET_ONCE = 3 };
    enum class ZDB_OAID_TYPE : std::int32_t { CertData = 0, CertFileName = 1 };
};

// Marks a web-player variant; nothing refers to it in this build.
class IWebGLCore {
public:
    virtual ~IWebGLCore() = default;
};

}  // namespace Quorvel::Analytics
