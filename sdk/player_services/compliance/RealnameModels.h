#pragma once
// The real-name records and requests of the compliance module, and the
// operations the real-name view calls on the service.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "sdk/core/Results.h"
#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Compliance {

enum class RealnameCerType { Success = 1, Waiting = 2, Failed = 3 };

// JSON "nppa_status", "adult", "remain_time" (only these are read and
// written). RemainTime is 64-bit as the account module writes it.
class RealnameCerResult {
public:
    int _NppaStatus = 3;  // raw: 1 verified, 2 pending, other not verified
    bool IsAdult = false;
    std::int64_t RemainTime = 0;  // seconds of play time left

    RealnameCerType NppaStatus() const {
        return _NppaStatus == 1   ? RealnameCerType::Success
               : _NppaStatus == 2 ? RealnameCerType::Waiting
                                  : RealnameCerType::Failed;
    }
    RealnameCerResult Clone() const { return *this; }
    bool operator==(const RealnameCerResult&) const = default;
};
// Missing members keep the defaults; a member of the wrong type throws.
void from_json(const platform::Json& j, RealnameCerResult& r);
void to_json(platform::Json& j, const RealnameCerResult& r);
void to_json(platform::OrderedJson& j, const RealnameCerResult& r);

// The countdown's seconds: RemainTime clamped to 32 bits.
int ClampSeconds(std::int64_t seconds);

class RealnameInfo {
public:
    RealnameInfo() = default;
    RealnameInfo(std::string idCardNumber, std::string realname)
        : IdCardNumber(std::move(idCardNumber)), Realname(std::move(realname)) {}
    std::string IdCardNumber;
    std::string Realname;
};

// Code and message of an SDK error (the trace id is not copied).
class ZComplianceError : public Core::ServiceError {
public:
    ZComplianceError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    explicit ZComplianceError(const Core::ServiceError& error) : ServiceError(error.Code(), error.Message()) {}
};

// Implemented by the compliance service; the view calls it. Main thread.
class IRealnameAuthentication {
public:
    virtual ~IRealnameAuthentication() = default;
    virtual void CommitInfoAuth(const std::string& name, const std::string& idNumber,
                                Core::ResultCallable<RealnameCerResult> callable) = 0;
    virtual void SwitchOtherAccount() = 0;
    virtual void OnSuccessAuth() = 0;
};

// POST v1 /native/fill_identity_auth: the name and the ID number travel only
// in this body.
class PostRealnameCerRequest final : public Core::ZeltoRequestAbstract<RealnameCerResult> {
public:
    PostRealnameCerRequest(std::string realname, std::string idNumber)
        : Realname(std::move(realname)), IdNumber(std::move(idNumber)) {}
    std::string Realname, IdNumber;
    std::string Method() const override { return "POST"; }
    std::string Path() const override { return "/native/fill_identity_auth"; }
    bool AppID() const override { return true; }
    bool HasToken() const override { return true; }
    std::shared_ptr<Core::ZeltoParameters> Parameters() override;
};

// POST v1 /native/query_identity_auth (the app id its only body member).
class PostAntiHeartbeatRequest final : public Core::ZeltoRequestAbstract<RealnameCerResult> {
public:
    std::string Method() const override { return "POST"; }
    std::string Path() const override { return "/native/query_identity_auth"; }
    bool AppID() const override { return true; }
    bool HasToken() const override { return true; }
};

}  // namespace Quorvel::Sdk::Compliance
