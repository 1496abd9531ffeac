#pragma once
// The gender and birthday form as a later flow would drive it: a delegate
// that hears the form, and the form's service. Declared only: nothing
// implements or calls them yet (AdditionalInfoView is the form that exists).
#include <memory>
#include <string>

namespace Quorvel::Sdk::Account {

class IAdditionalInfoDelegate {
public:
    virtual ~IAdditionalInfoDelegate() = default;
    virtual void OnShowDateView(const std::string& date) = 0;
    virtual void OnCommit(const std::string& sex, const std::string& date) = 0;
    virtual void OnNextTime() = 0;
};

class IServiceAdditionalInfoView {
public:
    virtual ~IServiceAdditionalInfoView() = default;
    virtual void Open(std::shared_ptr<IAdditionalInfoDelegate> delegate, const std::string& gender,
                      const std::string& date) = 0;
    virtual void Close() = 0;
    virtual void SetDateValue(const std::string& date) = 0;
};

}  // namespace Quorvel::Sdk::Account
