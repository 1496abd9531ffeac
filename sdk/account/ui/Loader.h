#pragma once
// The loading indicator (resource "ZSDK/LoadingIndicator", object
// "Loading"), one per Loader: ShowIndicator makes it on first use and shows
// it (showing twice keeps one); HideIndicator removes it whatever the
// number of shows before (a lone hide does nothing), so the next show makes
// a new one. Both run on the main thread (UiThread); a Loader may go while
// a call from another thread waits for the next frame.
#include <memory>

#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Image.h"

namespace Quorvel::Sdk::Account {

class SDKUILoading;

// ShowIndicator and HideIndicator are virtual so that tests can record them.
class Loader {
public:
    Loader();
    virtual ~Loader() = default;
    virtual void ShowIndicator();
    virtual void HideIndicator();
    // An indicator exists (main thread).
    bool IsLoaded() const;

    static constexpr const char* kResource = "ZSDK/LoadingIndicator";
    static constexpr const char* kObjectName = "Loading";

    struct State;  // shared with the calls on their way to the main thread

private:
    std::shared_ptr<State> state_;
};

// Spins `circleView` clockwise as the user sees it, rotationSpeed degrees
// per second of game time, every frame while shown. It hides its object
// when it wakes.
class SDKUILoading : public platform::Component {
public:
    platform::ComponentRef<platform::ui::Image> circleView;
    float rotationSpeed = 200;

    void Show();
    void Hide();
    bool IsShow() const { return isShow_; }
    void Awake() override;

private:
    platform::Task<void> Spin(platform::CancellationToken token);

    platform::Routine spin_;
    bool isShow_ = false;
};

}  // namespace Quorvel::Sdk::Account
