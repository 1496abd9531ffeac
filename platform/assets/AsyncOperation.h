#pragma once
// Asynchronous operations of the asset system. Main thread only.
//
// An operation starts when it is created and is advanced once per frame by
// the asset system's driver (a persistent scene object); owners poll
// IsDone(), for example with platform::WaitUntil. An operation nobody holds
// any more still runs to its end.
#include <functional>
#include <memory>
#include <string>

namespace platform::assets {

enum class OperationStatus { None, Processing, Succeeded, Failed };
const char* ToString(OperationStatus status);  // "None", "Processing", "Succeeded", "Failed"

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    bool IsDone() const {
        return status_ == OperationStatus::Succeeded || status_ == OperationStatus::Failed;
    }
    OperationStatus Status() const { return status_; }
    // Why the operation failed; empty otherwise.
    const std::string& Error() const { return error_; }

    // Called once by the creator (on a shared_ptr): puts the operation in
    // Processing, runs OnStart and hands it to the driver unless OnStart
    // already ended it.
    void Start();
    // Called by the driver once per frame while not done.
    void Tick();

protected:
    AsyncOperation() = default;
    virtual void OnStart() {}
    virtual void OnUpdate() = 0;
    void Succeed();
    void Fail(std::string error);

private:
    OperationStatus status_ = OperationStatus::None;
    std::string error_;
};

namespace detail {
// Runs `op` once per frame until it is done. Creates the driver object in
// the current Player's scene when there is none.
void DriveOperation(std::shared_ptr<AsyncOperation> op);
}  // namespace detail

}  // namespace platform::assets
