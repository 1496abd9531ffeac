#pragma once
// An older form of the switch manager that nothing constructs: the same
// states, callbacks and queries, but its request carries no query, the
// whole reply body is the list of ids to close (no JSON: no device level,
// high-frame-rate status or server time), it tests the web player by the
// engine's platform value, and its table has the 30 rows 1-30.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "perf/PerfanalyzerConfigManager.h"
#include "perf/SwitchManager.h"

namespace Quorvel::Perf {

class PerfanalyzerFuncManager final : public detail::SwitchManager {
public:
    static std::vector<FuncData> DefaultTable();
    static std::shared_ptr<PerfanalyzerFuncManager> Create(std::function<void()> onStartFeature,
                                                           std::function<void()> onQuit);
    ~PerfanalyzerFuncManager() override;

    static bool OnCheckOpen(std::string_view sign);
    static bool OnCheckOpen(std::int32_t id);
    static std::int32_t OnCheckValueInt(std::int32_t id);
    static bool IsInit();

private:
    using SwitchManager::SwitchManager;
    std::string WorkerUrl() const override;
    std::string WebUrl() const override { return WorkerUrl(); }
    std::vector<FuncData> Rows() const override { return DefaultTable(); }
    std::function<bool(const std::string&, Shared&, std::int64_t, platform::EngineLog&)> Applier()
        const override;
    void Forget() override;
};

}  // namespace Quorvel::Perf
