#include "engine/nav/nav_bake.h"

#include <array>

namespace engine {

namespace {

constexpr uint8_t kObstacle = 0;
constexpr uint8_t kWalkable = 1;

uint8_t AreaOf(NavSurface surface) {
    return surface == NavSurface::Walkable ? kWalkable : kObstacle;
}

// Corner i of a unit box: bit 0 is +x, bit 1 is +y, bit 2 is +z.
constexpr std::array<std::array<int, 4>, 6> kBoxFaces = {{
    {0, 2, 6, 4},  // -x
    {1, 5, 7, 3},  // +x
    {0, 4, 5, 1},  // -y
    {2, 3, 7, 6},  // +y
    {0, 1, 3, 2},  // -z
    {4, 6, 7, 5},  // +z
}};

}  // namespace

void NavBakeInput::AddTriangles(std::span<const Vector3> vertices, std::span<const int32_t> indices,
                                NavSurface surface) {
    // A dangling index would let Recast read outside the vertex array: refuse the whole
    // call before anything is added.
    if (indices.size() % 3 != 0)
        throw std::invalid_argument(
            "navigation bake input: index count is not a multiple of three");
    const int64_t count = static_cast<int64_t>(vertices.size());
    for (int32_t i : indices)
        if (i < 0 || i >= count)
            throw std::invalid_argument("navigation bake input: triangle index out of range");

    const int base = static_cast<int>(vertices_.size() / 3);
    for (const Vector3& v : vertices) vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
    for (int32_t i : indices) indices_.push_back(base + i);
    areas_.insert(areas_.end(), indices.size() / 3, AreaOf(surface));
}

void NavBakeInput::AddBox(const glm::mat4& localToWorld, const Vector3& centre, const Vector3& size,
                          NavSurface surface) {
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const Vector3 local =
            centre + 0.5f * size * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        corners[i] = Vector3(localToWorld * glm::vec4(local, 1));
    }
    const Vector3 middle = Vector3(localToWorld * glm::vec4(centre, 1));
    const int base = static_cast<int>(vertices_.size() / 3);
    for (const Vector3& v : corners) vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
    for (const auto& f : kBoxFaces) {
        for (const auto& tri :
             {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            const Vector3 &a = corners[tri[0]], &b = corners[tri[1]], &c = corners[tri[2]];
            // A mirroring transform turns the winding inside out; the walkable side must
            // face away from the box whatever the collider's scale.
            const bool outwards =
                glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - middle) >= 0;
            indices_.insert(indices_.end(), {base + tri[0], base + (outwards ? tri[1] : tri[2]),
                                             base + (outwards ? tri[2] : tri[1])});
            areas_.push_back(AreaOf(surface));
        }
    }
}

void NavBakeInput::AddBox(const Vector3& centre, const Vector3& size, NavSurface surface) {
    AddBox(glm::mat4(1), centre, size, surface);
}

void NavBakeInput::Clear() {
    vertices_.clear();
    indices_.clear();
    areas_.clear();
}

}  // namespace engine
