#pragma once
// The error value of every failed payment and product fetch, handed to the
// game as std::shared_ptr<const ZeltoIAPError>. Equal when the codes are
// equal (two nulls are equal, a null and a value are not). The fixed errors
// are new values on every read.
#include <memory>
#include <string>

#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Payments {

class ZeltoIAPError;
using ZeltoIAPErrorPtr = std::shared_ptr<const ZeltoIAPError>;

class ZeltoIAPError : public Core::ServiceError {
public:
    ZeltoIAPError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    // Code, message and trace id.
    explicit ZeltoIAPError(const Core::ServiceError& error) : ServiceError(error) {}

    static ZeltoIAPErrorPtr NotLogin();              // -2001
    static ZeltoIAPErrorPtr ProductDataInvalid();    // -2002
    static ZeltoIAPErrorPtr Cancelled();             // -2003
    static ZeltoIAPErrorPtr NoAnyPayment();          // -2004
    static ZeltoIAPErrorPtr LineOfLimit();           // -2005
    static ZeltoIAPErrorPtr NetworkConnectFailed();  // -2100
    static ZeltoIAPErrorPtr PackageNameInvalid();    // 31000

    friend bool operator==(const ZeltoIAPError& a, const ZeltoIAPError& b) {
        return a.Code() == b.Code();
    }
    bool Equals(const ZeltoIAPError* other) const { return other && other->Code() == Code(); }
    static bool AreEqual(const ZeltoIAPErrorPtr& a, const ZeltoIAPErrorPtr& b) {
        if (!a || !b)
            return !a && !b;
        return *a == *b;
    }
};

// The conversion every server, network and Android-side error passes.
struct WarpperServiceError {
    static ZeltoIAPErrorPtr ToIAPError(const Core::ServiceError& error) {
        return std::make_shared<const ZeltoIAPError>(error);
    }
};

}  // namespace Quorvel::Sdk::Payments
