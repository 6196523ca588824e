#pragma once
// World-space debug shapes for the frame being built: queued from anywhere during the frame,
// drawn by the renderer's next frame after the scene (depth-tested, or on top of
// everything), then dropped. With no renderer attached (headless) a call returns at once and queues
// nothing.
//
//   engine::DebugDraw::WireSphere(target, 0.5f, engine::Color::Yellow());
//   engine::DebugDraw::Line(from, to, engine::Color::Red(), engine::DebugDraw::Depth::OnTop);
//
// Text and panels are the overlay's (ImGui); WorldToScreen says where to put a label.

#include <optional>
#include <span>

#include "engine/core/math.h"

namespace engine {

class DebugDraw {
  public:
    enum class Depth { Tested, OnTop };
    struct Vertex {
        Vector3 position;
        Color color;
    };

    static void Line(const Vector3& from, const Vector3& to, const Color& color,
                     Depth depth = Depth::Tested);
    // `size` is the edge lengths, about `center`, turned by `rotation`.
    static void WireBox(const Vector3& center, const Vector3& size, const Quaternion& rotation,
                        const Color& color, Depth depth = Depth::Tested);
    // Three great circles.
    static void WireSphere(const Vector3& center, float radius, const Color& color,
                           Depth depth = Depth::Tested);
    // The capsule around the segment from `a` to `b` (the centres of its end spheres).
    static void WireCapsule(const Vector3& a, const Vector3& b, float radius, const Color& color,
                            Depth depth = Depth::Tested);

    // Whether calls are queued: while a renderer is attached to the RenderSystem.
    static bool enabled();
    // The queued lines, two vertices each; the renderer reads them, then clears the queue.
    static std::span<const Vertex> lines(Depth depth);
    static void Clear();

    // The last drawn frame's world-to-clip matrix (identity before any), and where a world
    // point was on it in pixels from the bottom left (see Renderer::WorldToScreen).
    static glm::mat4 ViewProjection();
    static std::optional<Vector2> WorldToScreen(const Vector3& world);
};

}  // namespace engine
