#include "perf/report/PerfanalyzerPersistentDataSync.h"

namespace Quorvel::Perf {

void PerfanalyzerPersistentDataSync::OnAddFrameData(const ByteBuffer& /*record*/) {}

}  // namespace Quorvel::Perf
