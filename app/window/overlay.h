#pragma once
// What the window draws over the arena with Dear ImGui, over the scene's own UI (which the
// engine's UI renderer draws): the floating joystick and the debug overlay (F3), a
// developer's tool. The pause menu is the engine UI's (pause_menu.h).
//
// Every drawing reads the game and changes nothing.

#include <functional>
#include <optional>

#include "engine/core/math.h"

namespace engine {
class UiRenderer;
}

namespace app {

// Where a point of the world lands on the screen, in pixels from the top-left corner;
// none behind the camera.
using WorldToScreen = std::function<std::optional<engine::Vector2>(const engine::Vector3&)>;

// World-space shapes for the debug overlay, drawn by the renderer.
class WorldLines {
  public:
    virtual ~WorldLines() = default;
    virtual void Line(const engine::Vector3& a, const engine::Vector3& b,
                      const engine::Color& color) = 0;
    virtual void WireSphere(const engine::Vector3& centre, float radius,
                            const engine::Color& color) = 0;
    // A box of `halfExtents` about `centre`, turned by `rotation`.
    virtual void WireBox(const engine::Vector3& centre, const engine::Vector3& halfExtents,
                         const engine::Quaternion& rotation, const engine::Color& color) = 0;
};

struct OverlayFrame {
    engine::Vector2 screen{1280, 720};  // ImGui's units (screen points)
    float pixelsPerPoint = 1;           // the drawable's pixels per point
    WorldToScreen toScreen;
    bool debug = false;
    double framesPerSecond = 0;
    const engine::UiRenderer* ui = nullptr;  // its costs, for the debug overlay
};

class Overlay {
  public:
    // Inside an ImGui frame.
    void Draw(const OverlayFrame& frame);
    // The debug overlay's shapes in the world (F3), before the renderer draws the frame.
    static void DrawWorldDebug(WorldLines& lines);

  private:
    void DrawJoystick(const OverlayFrame& frame);
    void DrawDebug(const OverlayFrame& frame);
};

}  // namespace app
