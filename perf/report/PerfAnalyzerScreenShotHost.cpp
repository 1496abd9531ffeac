/*
 * Takes one screen capture at a time. SetStartCaptureTask stores both callbacks and starts
 * AsyncCapture, which waits for the end of the frame, copies it into a pooled texture and requests
 * the read-back; OnCompleteReadBack then reports the outcome and gives the texture back. The
 * stored success callback doubles as the busy flag, and rt has to stay held from the request until
 * the completion.
 */
#include "perf/report/PerfAnalyzerScreenShotHost.h"

#include "perf/PerfAnalyzerAgent.h"
#include "platform/engine/Awaitables.h"
#include "platform/ui/Screen.h"
#include "platform/ui/render/ScreenCapture.h"

namespace Quorvel::Perf {
namespace {
constexpr const char* kCaptureSample = "Perfanalyzer_AsyncCapture";
}

void PerfAnalyzerScreenShotHost::SetStartCaptureTask(Success success, Error error) {
    if (screenshotCapturedSuccess)
        return;
    screenshotCapturedSuccess = std::move(success);
    screenshotCapturedError = std::move(error);
    capture = platform::Routine::Start(
        *this, [this](platform::CancellationToken token) { return AsyncCapture(token); });
}

platform::Task<void> PerfAnalyzerScreenShotHost::AsyncCapture(platform::CancellationToken token) {
    co_await platform::WaitForEndOfFrame(token);
    PerfAnalyzerAgent::BeginSample(kCaptureSample);
    ClearRT();
    rt = platform::ui::RenderTexturePool::GetTemporary(platform::ui::Screen::Width(),
                                                       platform::ui::Screen::Height());
    // Without a drawn frame there is nothing to read: the read-back fails.
    if (!platform::ui::CopyRenderedFrame(*rt))
        rt->Release();
    // The completion comes later, when the component may already be destroyed, so it holds a
    // ComponentRef and does nothing once that no longer resolves.
    platform::ui::AsyncGPUReadback::Request(
        rt, [self = platform::ComponentRef<PerfAnalyzerScreenShotHost>(this)](
                const platform::ui::AsyncGPUReadbackRequest& request) {
            if (self)
                self->OnCompleteReadBack(request);
        });
    PerfAnalyzerAgent::EndSample(kCaptureSample);
}

void PerfAnalyzerScreenShotHost::OnCompleteReadBack(
    const platform::ui::AsyncGPUReadbackRequest& request) {
    // Both callbacks leave the members before either runs, so IsCapturing is already false inside
    // the callback. The nullptr assignments are needed because a moved-from std::function has an
    // unspecified state.
    auto success = std::move(screenshotCapturedSuccess);
    auto error = std::move(screenshotCapturedError);
    screenshotCapturedSuccess = nullptr;
    screenshotCapturedError = nullptr;
    if (request.hasError || !rt || !rt->IsCreated()) {
        if (error)
            error();
    } else if (success) {
        success(request.data, *rt);
    }
    ClearRT();
}

void PerfAnalyzerScreenShotHost::ClearRT() {
    if (rt)
        platform::ui::RenderTexturePool::ReleaseTemporary(std::move(rt));
    rt = nullptr;
}

void PerfAnalyzerScreenShotHost::OnDestroy() {
    capture.Stop();
    screenshotCapturedSuccess = nullptr;
    screenshotCapturedError = nullptr;
    ClearRT();
}

}  // namespace Quorvel::Perf
