#pragma once
// Frames drawn for real with the UI over them, for the renderer's tests: the render tests'
// shared hidden window (SDL's offscreen driver, Mesa's llvmpipe) with the UI renderer as
// its overlay. Kept apart from the renderer's own headers, whose picture type shares its
// name with the UI's Image.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_renderer.h"

namespace engine::ui_test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    int luminance() const { return (r * 3 + g * 6 + b) / 10; }
};

// A frame's pixels, rows from the top as read back.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // x from the left, y from the bottom, as the UI's screen pixels go.
    Rgb At(int x, int y) const;
};

// Whether frames can be drawn here; the reason when not.
bool GpuReady(std::string* why);
// Draws the world's frame (the scene, then the UI) offscreen at this size.
Shot Draw(int width, int height);
const UiRenderer::Stats& UiStats();
int32_t OverlayDrawCalls();  // the renderer's count of the last frame
// Where a world point was drawn in the last frame.
std::optional<Vector2> WorldToScreen(const Vector3& world);

}  // namespace engine::ui_test
