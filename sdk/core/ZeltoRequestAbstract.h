#pragma once
// The request model: every call to the API gateway is one request object.
// It states what is sent (method, path, version, base URL, time-out, its own
// headers and parameters) and, through its flags, which common fields the
// transport adds (app id, channel, device facts, bearer token, signature).
// The object does no I/O; the network service reads it each time it builds
// the wire request and writes only NotRefreshedToken.
//
//   class GetThingRequest final : public ZeltoRequestAbstract<Thing> {
//   public:
//       std::string Method() const override { return "get"; }
//       std::string Path() const override { return "/thing"; }
//       bool AppID() const override { return true; }
//   };
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "sdk/core/Results.h"
#include "sdk/core/ZeltoOrderedMap.h"

namespace Quorvel::Sdk::Core {

// Header name -> value, in the order sent.
using ZeltoHeaders = ZeltoOrderedMap<std::string>;
// Parameter name -> value (text, number, boolean or nested JSON), in order.
using ZeltoParameters = ZeltoOrderedMap<platform::OrderedJson>;

// The members every request has, whatever its result type.
class ZeltoRequestBase {
public:
    virtual ~ZeltoRequestBase() = default;
    ZeltoRequestBase(const ZeltoRequestBase&) = delete;
    ZeltoRequestBase& operator=(const ZeltoRequestBase&) = delete;

    // Empty: the configuration's ServiceApiBaseURL.
    virtual std::string BaseURL() const { return ""; }
    // In any letter case; sent upper-cased. GET and DELETE carry the
    // parameters in the query.
    virtual std::string Method() const = 0;
    virtual std::string Version() const { return "v1"; }
    // Begins with "/".
    virtual std::string Path() const = 0;
    virtual std::chrono::milliseconds TimeOut() const { return std::chrono::seconds(15); }
    // The request's own headers; the base gives a new empty map on every
    // call. A request may return one stored map: the transport then writes
    // its entries into it (set again, never duplicated, on a resend).
    virtual std::shared_ptr<ZeltoHeaders> Headers() { return std::make_shared<ZeltoHeaders>(); }
    // The query (GET, DELETE) or the JSON body; the same rules as Headers().
    virtual std::shared_ptr<ZeltoParameters> Parameters() {
        return std::make_shared<ZeltoParameters>();
    }

    // Header and parameter "app_id".
    virtual bool AppID() const { return false; }
    // Parameter "channel".
    virtual bool Channel() const { return false; }
    // Parameters "device_id" and "device_name".
    virtual bool DeviceInfo() const { return false; }
    // Header "Authorization" = "Bearer <inner token>", and one token refresh
    // and resend on 401.
    virtual bool HasToken() const { return false; }
    // The 401 refresh runs only while this is true; the transport clears it
    // before it refreshes. Any thread.
    virtual bool NotRefreshedToken() const { return notRefreshedToken_.load(); }
    virtual void SetNotRefreshedToken(bool value) { notRefreshedToken_.store(value); }
    // One resend after a network failure (the in-process transports only).
    virtual bool RetryFromNetworkError() const { return false; }
    // Headers of SignatureHandler for a request with a JSON body.
    virtual bool Signature() const { return false; }
    // "nonce" (a new GUID, 32 lower-case hex digits), "timestamp" (UTC
    // seconds) and "sign" = lower-case hex SHA-256 of timestamp + nonce +
    // requestBody, in that order. No secret takes part: the server fixes this
    // form, and it only shows that the body arrived as it was sent.
    virtual ZeltoHeaders SignatureHandler(const std::string& requestBody) const;

protected:
    ZeltoRequestBase() = default;

private:
    std::atomic<bool> notRefreshedToken_{true};
};

// A request whose 2xx body decodes into T. ZeltoRequestAbstract<> (T =
// ZeltoVoid) is the base of requests whose answer carries no data.
template <class T = ZeltoVoid>
class ZeltoRequestAbstract : public ZeltoRequestBase {
public:
    using ResultType = T;

protected:
    ZeltoRequestAbstract() = default;
};

}  // namespace Quorvel::Sdk::Core
