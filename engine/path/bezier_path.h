#pragma once
// An open chain of cubic Bezier segments: anchors the curve passes through, and between
// each two of them the two control points that shape the segment. Stored as one list,
//
//   anchor 0, control, control, anchor 1, control, control, anchor 2, ...
//
// so segment i runs over points 3i .. 3i + 3. Through() places the control points for a
// smooth curve (see the .cpp for the rule); FromPoints() takes them as given.
//
// Everything is in world space: the path components use it as it stands, so moving the
// object that holds a path does not move the path.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

// Which coordinates the path keeps. Our paths are always built in full 3D space.
enum class PathSpace : int32_t { xyz };

template <>
struct EnumNames<PathSpace> {
    static constexpr std::array<std::string_view, 1> names{"xyz"};
};

class BezierPath {
  public:
    // No anchors, no segments.
    BezierPath() = default;

    // A smooth open curve through `anchors`, in order. One anchor gives a path of that
    // single point; none gives the empty path.
    static BezierPath Through(std::span<const Vector3> anchors, PathSpace space = PathSpace::xyz);
    // The points as given: 3n + 1 of them for n segments (or none). Throws
    // std::invalid_argument for any other count.
    static BezierPath FromPoints(std::vector<Vector3> points, PathSpace space = PathSpace::xyz);

    PathSpace space() const { return space_; }
    // Anchors and control points, as described on top.
    const std::vector<Vector3>& points() const { return points_; }
    int NumAnchors() const {
        return points_.empty() ? 0 : static_cast<int>(points_.size() + 2) / 3;
    }
    int NumSegments() const {
        return points_.empty() ? 0 : static_cast<int>(points_.size() - 1) / 3;
    }
    Vector3 Anchor(int index) const { return points_.at(static_cast<size_t>(index) * 3); }

    // A point of segment `segment` at `t` in [0, 1] (clamped), and the curve's derivative
    // there (not normalised; zero where control points sit on their anchors).
    Vector3 Evaluate(int segment, float t) const;
    Vector3 Derivative(int segment, float t) const;

  private:
    std::vector<Vector3> points_;
    PathSpace space_ = PathSpace::xyz;
};

}  // namespace engine
