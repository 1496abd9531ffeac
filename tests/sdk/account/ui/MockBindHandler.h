/*
 * Lets tests of the binding window replace its handler with a gmock object and check which
 * requests the window makes. Each mocked method overrides one of IBindViewUIHandler, so a changed
 * signature there stops the build here. Callbacks are only received: unless a test sets an action
 * that runs them, the window gets no answer.
 */
#pragma once
// A gmock handler of the binding window.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "sdk/account/IBindViewUIHandler.h"

namespace accounttest {

class MockBindHandler : public Quorvel::Sdk::Account::IBindViewUIHandler {
public:
    using CodeCategory = Quorvel::Sdk::Account::CodeCategory;
    using CodeAction = Quorvel::Sdk::Account::CodeAction;
    using InnerTokenPtr = Quorvel::Sdk::Account::InnerTokenPtr;
    using SendCodeStatus = Quorvel::Sdk::Account::SendCodeStatus;
    using ServiceError = Quorvel::Sdk::Core::ServiceError;

    // Without an action gmock returns false here, so a test of the forced binding has to set true
    // itself.
    MOCK_METHOD(bool, IsForedBindPhone, (), (const, override));
    MOCK_METHOD(void, CloseUI, (), (override));
    MOCK_METHOD(void, ForedBindAccountWithPhone, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, NewForedBindAccountWithPhone,
                (const std::string&, const std::string&, std::function<void(const ServiceError&)>), (override));
    MOCK_METHOD(void, BindAccountWithPhone, (InnerTokenPtr, const std::string&, const std::string&), (override));
    MOCK_METHOD(void, BindAccountWithEmail,
                (InnerTokenPtr, const std::string&, const std::string&, const std::string&), (override));
    MOCK_METHOD(void, SendVerificationCode,
                (const std::string&, CodeCategory, CodeAction, std::function<void(SendCodeStatus)>), (override));
};

}  // namespace accounttest
