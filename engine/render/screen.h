#pragma once
// The screen: its resolution and the frame rate to aim for. Headless runs keep the
// default resolution; a window reports its own size here.

#include <cstdint>
#include <string>

namespace engine {

struct Resolution {
    int32_t width = 1280;      ///< pixels [Limit: >= 0]
    int32_t height = 720;      ///< pixels [Limit: >= 0]
    int32_t refreshRate = 60;  ///< Hz [Limit: >= 0]

    // "1280 x 720 @ 60Hz"
    std::string ToString() const;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen {
  public:
    static constexpr int32_t kPlatformDefaultFrameRate = -1;

    static Resolution currentResolution() { return current_; }
    static int32_t width() { return current_.width; }
    static int32_t height() { return current_.height; }
    // The window, once there is one, reports its size here.
    static void currentResolution(const Resolution& r) { current_ = r; }

    // Frames a second to aim for; kPlatformDefaultFrameRate leaves it to the platform.
    // Starts at 60, the rate headless runs step at.
    static int32_t targetFrameRate() { return targetFrameRate_; }
    static void targetFrameRate(int32_t fps) { targetFrameRate_ = fps; }

  private:
    static inline Resolution current_{};
    static inline int32_t targetFrameRate_ = 60;
};

}  // namespace engine
