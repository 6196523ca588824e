#pragma once
// A cancellable delay in real (wall-clock) time, unaffected by the time scale, pauses or
// the frame rate. The continuation runs on the main thread, during the frame loop's
// dispatcher step, unless the token was cancelled first.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace engine {

class CancellationToken {
  public:
    CancellationToken() = default;
    bool IsCancellationRequested() const;

  private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<const std::atomic<bool>> flag)
        : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

class CancellationTokenSource {
  public:
    CancellationTokenSource();
    CancellationToken Token() const;
    void Cancel();
    bool IsCancellationRequested() const;

  private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

class SystemTimer {
  public:
    // After `delay` of real time, posts `then` to the main thread (if not cancelled by then).
    static void Delay(std::chrono::milliseconds delay, CancellationToken token,
                      std::function<void()> then);
    // Stops the timer thread and drops what is pending (process exit, tests).
    static void Shutdown();
};

}  // namespace engine
