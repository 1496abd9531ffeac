/*
 * Converts real-name results to and from JSON, fits the remaining play time into an int for the
 * countdown, and builds the body of the verification request.
 */
#include "sdk/player_services/compliance/RealnameModels.h"

#include <limits>

#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::Compliance {

namespace {
// One template serves both JSON types, so their members cannot drift apart; whatever j held before
// is discarded.
template <class J>
void Write(J& j, const RealnameCerResult& r) {
    j = J::object();
    j["nppa_status"] = r._NppaStatus;
    j["adult"] = r.IsAdult;
    j["remain_time"] = r.RemainTime;
}
}  // namespace

void from_json(const platform::Json& j, RealnameCerResult& r) {
    Core::ReadMember(j, "nppa_status", r._NppaStatus);
    Core::ReadMember(j, "adult", r.IsAdult);
    Core::ReadMember(j, "remain_time", r.RemainTime);
}
void to_json(platform::Json& j, const RealnameCerResult& r) { Write(j, r); }
void to_json(platform::OrderedJson& j, const RealnameCerResult& r) { Write(j, r); }

// A plain cast would wrap: 3000000000 would turn into -1294967296, whereas here it becomes
// 2147483647.
int ClampSeconds(std::int64_t seconds) {
    if (seconds > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (seconds < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(seconds);
}

std::shared_ptr<Core::ZeltoParameters> PostRealnameCerRequest::Parameters() {
    auto parameters = std::make_shared<Core::ZeltoParameters>();
    parameters->Set("id_number", IdNumber);
    parameters->Set("name", Realname);
    return parameters;
}

}  // namespace Quorvel::Sdk::Compliance
