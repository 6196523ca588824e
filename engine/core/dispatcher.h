#pragma once
// Work handed to the main thread from other threads; the frame loop runs it at the start
// of each frame. Post is thread-safe.

#include <functional>

namespace engine {

class MainThreadDispatcher {
  public:
    static void Post(std::function<void()> work);
    // Runs everything posted so far, in posting order (main thread only).
    static void RunPending();
    static void Clear();
};

}  // namespace engine
