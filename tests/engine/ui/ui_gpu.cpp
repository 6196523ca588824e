/*
 * Draws frames in the render tests' shared window and hands back their pixels and counters. The UI
 * renderer is made once, on first need, and added to the render system as an overlay. Draw does
 * not make it, so GpuReady or UiStats must run before the first frame that should show the UI.
 */
#include "ui_gpu.h"

#include <memory>

#include "engine/render/render_system.h"
#include "tests/engine/render/render_fixture.h"

namespace engine::ui_test {

namespace {

UiRenderer* SharedUi(std::string* why) {
    static std::string error;
    // Runs on the first call only; a failure is remembered as null, with its reason in the static
    // string for later callers.
    static UiRenderer* ui = [] {
        render_test::Gpu& gpu = render_test::SharedGpu();
        if (!gpu.renderer) {
            error = gpu.error;
            return static_cast<UiRenderer*>(nullptr);
        }
        std::unique_ptr<UiRenderer> made = UiRenderer::Create(&error);
        // Kept with the shared window until the process ends, as the renderer is.
        if (made) RenderSystem::Get().AddOverlay(made.get());
        return made.release();
    }();
    if (!ui && why) *why = error;
    return ui;
}

}  // namespace

Rgb Shot::At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    // Flips y into a stored row: at height 360, y 0 reads row 359.
    const int row = std::clamp(height - 1 - y, 0, height - 1);
    const uint8_t* p = rgba.data() + (static_cast<size_t>(row) * width + x) * 4;
    return {p[0], p[1], p[2]};
}

bool GpuReady(std::string* why) {
    return SharedUi(why) != nullptr;
}

Shot Draw(int width, int height) {
    Shot shot;
    Renderer* renderer = render_test::SharedGpu().renderer.get();
    // A failed draw or read-back returns the shot still empty, 0 x 0.
    if (!renderer || !renderer->DrawOffscreen(width, height)) return shot;
    Bitmap image;
    if (!renderer->ReadPixels(image)) return shot;
    shot.width = image.width;
    shot.height = image.height;
    shot.rgba = std::move(image.rgba);
    return shot;
}

const UiRenderer::Stats& UiStats() {
    static const UiRenderer::Stats none;
    UiRenderer* ui = SharedUi(nullptr);
    return ui ? ui->stats() : none;
}

int32_t OverlayDrawCalls() {
    Renderer* renderer = render_test::SharedGpu().renderer.get();
    return renderer ? renderer->stats().overlayDrawCalls : 0;
}

std::optional<Vector2> WorldToScreen(const Vector3& world) {
    Renderer* renderer = render_test::SharedGpu().renderer.get();
    return renderer ? renderer->WorldToScreen(world) : std::nullopt;
}

}  // namespace engine::ui_test
