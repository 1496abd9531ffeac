#pragma once
// The screenshot feature's capture object ("[PerfAnalyzer]ScreenShot",
// kept across scene loads): at the end of the frame it copies the frame
// just drawn into a temporary render texture and reads it back
// asynchronously; the completion (main thread, a later frame) calls the
// stored success or error callback once. One capture at a time. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"

namespace platform::ui {
class RenderTexture;
struct AsyncGPUReadbackRequest;
}  // namespace platform::ui

namespace Quorvel::Perf {

class PerfAnalyzerScreenShotHost : public platform::Component {
public:
    static constexpr const char* kObjectName = "[PerfAnalyzer]ScreenShot";
    using Success =
        std::function<void(const std::vector<std::uint8_t>& bytes, platform::ui::RenderTexture& rt)>;
    using Error = std::function<void()>;

    // Nothing while a capture is under way; else keeps both callbacks and
    // starts the capture.
    void SetStartCaptureTask(Success success, Error error);
    // The render texture back to the engine's pool.
    void ClearRT();
    bool IsCapturing() const { return static_cast<bool>(screenshotCapturedSuccess); }

    void OnDestroy() override;

private:
    platform::Task<void> AsyncCapture(platform::CancellationToken token);
    void OnCompleteReadBack(const platform::ui::AsyncGPUReadbackRequest& request);

    Success screenshotCapturedSuccess;
    Error screenshotCapturedError;
    std::shared_ptr<platform::ui::RenderTexture> rt;
    platform::Routine capture;
};

}  // namespace Quorvel::Perf
