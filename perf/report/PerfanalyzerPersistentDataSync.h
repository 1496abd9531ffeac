#pragma once
// The crash-safe sync files as far as the serializer calls them (they join
// this with their issue): nothing is written while they are off.
namespace Quorvel::Perf {

class ByteBuffer;

struct PerfanalyzerPersistentDataSync {
    // Appends one frame record to the sync data file (the draining thread,
    // under the serializer's store lock).
    static void OnAddFrameData(const ByteBuffer& record);
};

}  // namespace Quorvel::Perf
