// The real-name routes: POST /v1/native/fill_identity_auth and
// /v1/native/query_identity_auth, bearer checked. The backend keeps the
// result per account only (status, adult, play time), never the name or
// the ID number; it neither records nor prints the fill's body.
#include <ctime>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/RouteHelpers.h"

namespace devserver {

namespace {

// The birth date "YYYYMMDD" in characters 7 to 14 of an 18-character id, as
// a number; nothing when those are no digits.
std::optional<int> BirthDate(const std::string& id) {
    if (id.size() != 18)
        return std::nullopt;
    int date = 0;
    for (std::size_t i = 6; i < 14; ++i) {
        if (id[i] < '0' || id[i] > '9')
            return std::nullopt;
        date = date * 10 + (id[i] - '0');
    }
    return date;
}

// Today's date 18 years ago as YYYYMMDD (UTC).
int AdultBorn() {
    // tm_year counts from 1900 and tm_mon from 0. On 14 March 2026 they are 126 and 2, giving 2008
    // * 10000 + 3 * 100 + 14 = 20080314. A birth date of 20080314 or less is then adult, and
    // 20080315 is still a minor until the next UTC day.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return (utc.tm_year + 1900 - 18) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

platform::OrderedJson Result(int status, bool adult, std::int64_t remain) {
    return platform::OrderedJson{{"nppa_status", status}, {"adult", adult}, {"remain_time", remain}};
}

// The scheme is matched exactly, with its capital B and one space. A missing header reads as an
// empty string and so yields no token.
std::optional<std::string> BearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) != 0)
        return std::nullopt;
    return header.substr(7);
}

}  // namespace

// Counts for later fills only: a minor already filled keeps the play time stored with the account.
void DevServer::SetMinorRemainTime(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    minorRemainTime_ = seconds;
}

// Counts for later fills only: a user already waiting keeps the count that identityPending_ holds
// for them.
void DevServer::SetIdentityPendingQueries(int queries) {
    std::lock_guard lock(mutex_);
    identityPendingQueries_ = queries;
}

// Runs while the server is being constructed, before a handler thread exists, so the two members
// are set here without the lock.
void DevServer::AddComplianceRoutes() {
    minorRemainTime_ = options_.minorRemainTime;
    identityPendingQueries_ = options_.identityPendingQueries;
    // Yields a copy of the account, or nothing when the header, the token or the account is
    // missing. Both handlers capture this lambda by value, since the local ends with this
    // function.
    auto user = [this](const httplib::Request& req) -> std::optional<DevAccount> {
        const auto token = BearerToken(req);
        const auto id = token ? accounts_.UserOfAccessToken(*token) : std::nullopt;
        return id ? accounts_.FindById(*id) : std::nullopt;
    };

    AddRouteWithoutBody("POST", "/v1/native/fill_identity_auth",
                        [this, user](const httplib::Request& req, httplib::Response& res) {
                            auto account = user(req);
                            if (!account)
                                return Fail(res, 401, 401, "unauthorized");
                            const auto id = BodyMemberText(req, "id_number");
                            const auto name = BodyMemberText(req, "name");
                            if (!id || !name || name->empty())
                                return Fail(res, 400, 400, "id_number or name missing");
                            // Leaves before anything is stored, so an id without a readable birth
                            // date keeps the account and its pending count as they were.
                            const auto born = BirthDate(*id);
                            if (!born)
                                return Answer(res, Result(3, false, 0));
                            int pending = 0;
                            {
                                std::lock_guard lock(mutex_);
                                account->adult = *born <= AdultBorn();
                                account->remainTime = account->adult ? -1 : minorRemainTime_;
                                pending = identityPendingQueries_;
                                // Replaces a count left over from an earlier fill, so each
                                // accepted fill starts its own wait.
                                identityPending_[account->userId] = pending;
                            }
                            account->nppaStatus = 1;
                            // `account` is a copy, so the result reaches the store only through
                            // this call. It is stored even while the answer is still "pending",
                            // which lets a later query read it.
                            accounts_.UpdateAccount(*account);
                            if (pending > 0)
                                return Answer(res, Result(2, false, 0));
                            Answer(res, Result(1, account->adult, account->remainTime));
                        });

    AddRoute("POST", "/v1/native/query_identity_auth",
             [this, user](const httplib::Request& req, httplib::Response& res) {
                 const auto account = user(req);
                 if (!account)
                     return Fail(res, 401, 401, "unauthorized");
                 {
                     std::lock_guard lock(mutex_);
                     auto it = identityPending_.find(account->userId);
                     // With 2 pending queries the fill and the next two queries answer status 2,
                     // and the third query answers the stored result. A user who never filled has
                     // no entry and gets the account's present values at once.
                     if (it != identityPending_.end() && it->second > 0) {
                         --it->second;
                         return Answer(res, Result(2, false, 0));
                     }
                 }
                 Answer(res, Result(account->nppaStatus, account->adult, account->remainTime));
             });
}

}  // namespace devserver
