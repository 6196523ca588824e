/*
 * Breaks debug shapes into pairs of coloured vertices and holds them in two process-wide queues,
 * one per depth mode. Each shape call checks enabled() first, then sends its segments to a queue
 * through Push, curves by way of Arc. The renderer reads a queue through lines() and empties both
 * with Clear(); until then the lines stay and more are added behind them. The queues are plain
 * statics without a lock, so calls must not overlap across threads.
 */
#include "engine/render/debug_draw.h"

#include <cmath>
#include <vector>

#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

// The queues keep their room from frame to frame, so a steady debug view allocates nothing.

namespace engine {

namespace {

constexpr int kCircleSegments = 24;
constexpr float kTwoPi = 6.28318530718f;

std::vector<DebugDraw::Vertex>& Queue(DebugDraw::Depth depth) {
    static std::vector<DebugDraw::Vertex> tested, onTop;
    return depth == DebugDraw::Depth::OnTop ? onTop : tested;
}

// Both ends go in together, which keeps a queue's length even and vertices 2k and 2k + 1 one
// segment.
void Push(const Vector3& a, const Vector3& b, const Color& c, DebugDraw::Depth depth) {
    std::vector<DebugDraw::Vertex>& q = Queue(depth);
    q.push_back({a, c});
    q.push_back({b, c});
}

// A circle about `center` in the plane of the unit vectors `u` and `v`; `from`..`to` of a
// whole turn (half circles for capsule ends).
void Arc(const Vector3& center, const Vector3& u, const Vector3& v, float radius, float from,
         float to, const Color& c, DebugDraw::Depth depth) {
    // The segment count is for a whole turn: a circle gets 24 steps, a half circle 12. The floor
    // of 2 also keeps a tiny arc from dividing by zero below.
    const int steps = std::max(2, static_cast<int>(kCircleSegments * (to - from)));
    Vector3 last = center + radius * (u * std::cos(from * kTwoPi) + v * std::sin(from * kTwoPi));
    for (int i = 1; i <= steps; ++i) {
        // Worked out from i rather than summed, so rounding does not build up and the last step
        // lands on `to`.
        const float a =
            (from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)) * kTwoPi;
        const Vector3 p = center + radius * (u * std::cos(a) + v * std::sin(a));
        Push(last, p, c, depth);
        last = p;
    }
}

}  // namespace

bool DebugDraw::enabled() {
    return RenderSystem::Get().renderer() != nullptr;
}

void DebugDraw::Line(const Vector3& from, const Vector3& to, const Color& color, Depth depth) {
    if (!enabled()) return;
    Push(from, to, color, depth);
}

void DebugDraw::WireBox(const Vector3& center, const Vector3& size, const Quaternion& rotation,
                        const Color& color, Depth depth) {
    if (!enabled()) return;
    Vector3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the side in x, y and z: corner 5 (binary 101) is (+0.5,
        // -0.5, +0.5). The size is applied before the rotation, so the edges turn with the box.
        const Vector3 sign{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
        corner[i] = center + rotation * (sign * size);
    }
    // The twelve edges join corners that differ in one bit.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) Push(corner[i], corner[i | bit], color, depth);
}

void DebugDraw::WireSphere(const Vector3& center, float radius, const Color& color, Depth depth) {
    if (!enabled()) return;
    Arc(center, kRight, kUp, radius, 0, 1, color, depth);
    Arc(center, kRight, kForward, radius, 0, 1, color, depth);
    Arc(center, kUp, kForward, radius, 0, 1, color, depth);
}

void DebugDraw::WireCapsule(const Vector3& a, const Vector3& b, float radius, const Color& color,
                            Depth depth) {
    if (!enabled()) return;
    const Vector3 along = b - a;
    const float length = glm::length(along);
    const Vector3 axis = length > 1e-6f ? along / length : kUp;
    // Two unit vectors across the axis.
    const Vector3 helper = std::fabs(axis.y) < 0.9f ? kUp : kRight;
    // A helper parallel to the axis would make this cross product zero, hence the switch to kRight
    // within about 26 degrees of vertical. v needs no normalizing: axis and u are perpendicular
    // unit vectors.
    const Vector3 u = glm::normalize(glm::cross(axis, helper));
    const Vector3 v = glm::cross(axis, u);
    Arc(a, u, v, radius, 0, 1, color, depth);
    Arc(b, u, v, radius, 0, 1, color, depth);
    // Half circles over each end, in two planes through the axis.
    Arc(b, u, axis, radius, 0, 0.5f, color, depth);
    Arc(b, v, axis, radius, 0, 0.5f, color, depth);
    // Arc's half turn runs from u over its second vector to -u, so this end takes -axis to bulge
    // away from `b`.
    Arc(a, u, -axis, radius, 0, 0.5f, color, depth);
    Arc(a, v, -axis, radius, 0, 0.5f, color, depth);
    for (const Vector3& side : {u, -u, v, -v})
        Push(a + side * radius, b + side * radius, color, depth);
}

// The span views the queue's own storage: a later push or Clear() can invalidate it.
std::span<const DebugDraw::Vertex> DebugDraw::lines(Depth depth) {
    return Queue(depth);
}

void DebugDraw::Clear() {
    Queue(Depth::Tested).clear();
    Queue(Depth::OnTop).clear();
}

glm::mat4 DebugDraw::ViewProjection() {
    const Renderer* r = RenderSystem::Get().renderer();
    return r ? r->viewProjection() : glm::mat4(1);
}

std::optional<Vector2> DebugDraw::WorldToScreen(const Vector3& world) {
    const Renderer* r = RenderSystem::Get().renderer();
    if (!r) return std::nullopt;
    return r->WorldToScreen(world);
}

}  // namespace engine
