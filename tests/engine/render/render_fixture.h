#pragma once
// A scene built in code and drawn to pixels. The whole test program shares one hidden
// window on SDL's offscreen driver: a GL 3.3 core context on Mesa's llvmpipe that needs no
// display at all, so these tests run on any build machine. Where no context can be made
// (no Mesa, a broken driver) the tests skip and say why.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine::render_test {

struct Gpu {
    std::unique_ptr<Window> window;  // declared first: it goes last, after the renderer
    std::unique_ptr<Renderer> renderer;
    std::string error;
};

// Kept until the process ends, never closed: closing unloads the GL driver, and the leak
// checker then reports what the driver left behind, with nothing of ours in it.
inline Gpu& SharedGpu() {
    static Gpu* gpu = [] {
        auto* g = new Gpu();
        // Set before SDL starts its video; the same pixels on every machine.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        g->window =
            Window::Open({.width = 320, .height = 240, .vsync = false, .hidden = true}, &g->error);
        if (g->window) g->renderer = Renderer::Create(*g->window, &g->error);
        return g;
    }();
    return *gpu;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    int luminance() const { return (r * 3 + g * 6 + b) / 10; }
    bool near(const Rgb& o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
    bool reddish() const { return r > 80 && r > 2 * g + 20 && r > 2 * b + 20; }
    friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
        return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};

// A pixel of a picture, rows counted from the top; clamped to the picture.
inline Rgb Pixel(const Bitmap& image, int x, int yFromTop) {
    x = std::clamp(x, 0, image.width - 1);
    yFromTop = std::clamp(yFromTop, 0, image.height - 1);
    const uint8_t* p = image.rgba.data() + (static_cast<size_t>(yFromTop) * image.width + x) * 4;
    return {p[0], p[1], p[2]};
}

// The light of every test: white sun at 45 degrees along +X, grey ambient, no fog, a blue
// sky, so expectations can be worked out by hand.
inline constexpr Color kSky{0.2f, 0.4f, 0.8f, 1};
inline constexpr Color kFloorGrey{0.6f, 0.6f, 0.6f, 1};

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Gpu& gpu = SharedGpu();
        if (!gpu.renderer)
            GTEST_SKIP() << "no OpenGL 3.3 core context could be made: " << gpu.error;
        ResetEngine();
        renderer_ = gpu.renderer.get();
        window_ = gpu.window.get();
        RenderSystem::Get().renderer(renderer_);
        log_ = std::make_unique<LogCapture>();
        RenderSettings& look = World::Get().CreateObject("Look").AddComponent<RenderSettings>();
        look.skyColor = kSky;
        look.ambientColor = {0.5f, 0.5f, 0.5f, 1};
        look.lightColor = Color::White();
        look.lightDirection = {1, -1, 0};
        look.fog = false;
        look_ = &look;
    }
    void TearDown() override {
        if (!renderer_) return;
        for (const LogEntry& e : log_->entries())
            EXPECT_EQ(e.text.find("GL error"), std::string::npos) << e.text;
        log_.reset();
        RenderSystem::Get().renderer(nullptr);
        ResetEngine();
    }

    Renderer& renderer() { return *renderer_; }
    Window& window() { return *window_; }
    RenderSettings& look() { return *look_; }

    static MeshRenderer& AddBox(const std::string& name, const Vector3& position,
                                const Vector3& size, const Color& color) {
        GameObject& o = World::Get().CreateObject(name);
        o.transform().position(position);
        MeshRenderer& r = o.AddComponent<MeshRenderer>();
        r.mesh = MeshKind::Box;
        r.size = size;
        r.material.color = color;
        return r;
    }
    // 20 x 20 m of grey, its top at y = 0.
    static MeshRenderer& AddFloor() {
        return AddBox("Floor", {0, -0.25f, 0}, {20, 0.5f, 20}, kFloorGrey);
    }
    static Camera& AddCamera(const Vector3& position, const Vector3& target, float fov = 60,
                             const Vector3& up = kUp) {
        GameObject& o = World::Get().CreateObject("Camera");
        o.transform().position(position);
        o.transform().LookAt(target, up);
        Camera& c = o.AddComponent<Camera>();
        c.mainCamera(true);
        c.fieldOfView(fov);
        return c;
    }

    Bitmap Draw(int width = 320, int height = 240) {
        std::string error;
        EXPECT_TRUE(renderer().DrawOffscreen(width, height, &error)) << error;
        Bitmap image;
        EXPECT_TRUE(renderer().ReadPixels(image));
        return image;
    }
    // The pixel a world point was drawn at in the last frame.
    Rgb At(const Bitmap& image, const Vector3& world) {
        const std::optional<Vector2> p = renderer().WorldToScreen(world);
        EXPECT_TRUE(p.has_value());
        if (!p) return {};
        return Pixel(image, static_cast<int>(p->x), image.height - 1 - static_cast<int>(p->y));
    }
    static Rgb Srgb(const Color& c) {
        return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                static_cast<int>(c.b * 255 + 0.5f)};
    }

  private:
    Renderer* renderer_ = nullptr;
    Window* window_ = nullptr;
    RenderSettings* look_ = nullptr;
    std::unique_ptr<LogCapture> log_;
};

}  // namespace engine::render_test
