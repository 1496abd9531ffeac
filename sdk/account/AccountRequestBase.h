#pragma once
// The shape every account request shares: method, version, path and flags
// fixed by its class (A = app id, D = device facts, T = bearer token and the
// 401 refresh); time-out 15 s, no channel, no signature. Parameters are
// built when the transport asks, or once, in the constructor, by the
// requests that keep them.
#include <memory>
#include <string>
#include <utility>

#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Account::detail {

enum RequestFlags : unsigned {
    kNoFlags = 0,
    kAppID = 1,
    kDeviceInfo = 2,
    kHasToken = 4,
};

struct RequestShape {
    const char* method;
    const char* version;
    std::string path;
    unsigned flags;
};

template <class T>
class AccountRequest : public Core::ZeltoRequestAbstract<T> {
public:
    std::string Method() const override { return shape_.method; }
    std::string Version() const override { return shape_.version; }
    std::string Path() const override { return shape_.path; }
    bool AppID() const override { return (shape_.flags & kAppID) != 0; }
    bool DeviceInfo() const override { return (shape_.flags & kDeviceInfo) != 0; }
    bool HasToken() const override { return (shape_.flags & kHasToken) != 0; }
    // The kept map, or a new one.
    std::shared_ptr<Core::ZeltoParameters> Parameters() override {
        return kept_ ? kept_ : BuildParameters();
    }

protected:
    explicit AccountRequest(RequestShape shape) : shape_(std::move(shape)) {}
    // A new map on every call; the base's is empty.
    virtual std::shared_ptr<Core::ZeltoParameters> BuildParameters() const {
        return std::make_shared<Core::ZeltoParameters>();
    }
    // For the requests that build their parameters once.
    void KeepParameters(Core::ZeltoParameters parameters) {
        kept_ = std::make_shared<Core::ZeltoParameters>(std::move(parameters));
    }

private:
    RequestShape shape_;
    std::shared_ptr<Core::ZeltoParameters> kept_;
};

// A map of the given entries, in order.
inline std::shared_ptr<Core::ZeltoParameters> MakeParameters(
    std::initializer_list<Core::ZeltoParameters::Entry> entries) {
    return std::make_shared<Core::ZeltoParameters>(entries);
}

}  // namespace Quorvel::Sdk::Account::detail
