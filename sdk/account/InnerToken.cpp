/*
 * Reads claims from the token text on demand and keeps them under a mutex, decoding outside the
 * lock.
 */
#include "sdk/account/InnerToken.h"

#include "sdk/account/JWTHelper.h"

namespace Quorvel::Sdk::Account {

std::string InnerToken::Sub() const {
    {
        std::lock_guard lock(mutex_);
        if (sub_)
            return *sub_;
    }
    std::string sub = JWTHelper::GetSubValue(value_);
    std::lock_guard lock(mutex_);
    // Two threads may both have decoded the token; the first stored value stays, and both return
    // it.
    if (!sub_)
        sub_ = std::move(sub);
    return *sub_;
}

int InnerToken::Category() const {
    const int category = JWTHelper::GetLoginCategory(value_);
    std::lock_guard lock(mutex_);
    category_ = category;
    return category;
}

std::optional<int> InnerToken::LastCategory() const {
    std::lock_guard lock(mutex_);
    return category_;
}

}  // namespace Quorvel::Sdk::Account
