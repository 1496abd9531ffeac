/*
 * Keeps one process-wide token and upload type behind a mutex; InitToken replaces both together,
 * and the getters return copies made under the lock.
 */
#include "perf/PerfAnalyzerToken.h"

#include <mutex>

namespace Quorvel::Perf {
namespace {

std::mutex gMutex;  // guards the two below; main thread writes, workers read
std::string gToken;
PerfAnalyzerToken::UploadTypeEnum gUploadType = PerfAnalyzerToken::UploadTypeEnum::Default;

}  // namespace

bool PerfAnalyzerToken::InitToken(std::string_view tokenSign, UploadTypeEnum upType) {
    // Checked before the lock, so a refused call leaves the upload type unchanged too.
    if (tokenSign.empty())
        return false;
    std::lock_guard lock(gMutex);
    gToken = std::string(tokenSign);
    gUploadType = upType;
    return true;
}

std::string PerfAnalyzerToken::GetToken() {
    std::lock_guard lock(gMutex);
    return gToken;
}

PerfAnalyzerToken::UploadTypeEnum PerfAnalyzerToken::GetUploadType() {
    std::lock_guard lock(gMutex);
    return gUploadType;
}

}  // namespace Quorvel::Perf
