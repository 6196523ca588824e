#pragma once
// The sampled form of a Bezier path, the one things move along: points close enough
// together that the polyline through them is the curve for every practical purpose, each
// with the distance along the path at which it lies, the direction of travel and a normal.
// Lookups by distance interpolate between the two samples around it, so a distance along
// the path is a length along the curve, whatever the curve's parametrisation.
//
//   VertexPath path(BezierPath::Through(anchors));
//   transform.SetPositionAndRotation(path.GetPointAtDistance(d, EndOfPathInstruction::Stop),
//                                    path.GetRotationAtDistance(d, EndOfPathInstruction::Stop));
//
// A distance outside [0, length] goes where the end rule sends it (Resolve):
//   Loop     wraps around: length + 1 is 1 along again, -1 is length - 1
//   Reverse  runs back and forth: length + 1 is length - 1, 2 x length is the start again
//   Stop     stays at the nearer end
// The orientation at a distance always faces the path's own direction, also while a
// Reverse run goes back over it.
//
// Normals are carried along the path without twisting (rotation-minimising frames by
// double reflection), starting from the world's up made square to the first direction, so
// a path in a level plane keeps its normals straight up.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/path/bezier_path.h"

namespace engine {

enum class EndOfPathInstruction : int32_t { Loop, Reverse, Stop };

template <>
struct EnumNames<EndOfPathInstruction> {
    static constexpr std::array<std::string_view, 3> names{"Loop", "Reverse", "Stop"};
};

class VertexPath {
  public:
    static constexpr float kDefaultStep = 0.05f;
    // Samples per segment at most, whatever the step asks: a limit on memory, not a
    // quality setting (at the default step, a segment with a control leg of 1 km).
    static constexpr int kMaxSamplesPerSegment = 1 << 16;

    // No samples: length 0, every point the origin, every rotation none.
    VertexPath() = default;
    // Samples `bezier` no more than `maxStepLength` world units apart. [Limit: > 0; a
    // step that is not takes the default]
    explicit VertexPath(const BezierPath& bezier, float maxStepLength = kDefaultStep);

    float length() const { return distances_.empty() ? 0 : distances_.back(); }
    int NumPoints() const { return static_cast<int>(points_.size()); }
    const std::vector<Vector3>& points() const { return points_; }
    const std::vector<Vector3>& tangents() const { return tangents_; }  // unit length
    const std::vector<Vector3>& normals() const { return normals_; }    // unit, square to them
    // Distance along the path of each sample: 0 for the first, length() for the last.
    const std::vector<float>& distances() const { return distances_; }

    // Where `distance` lands in [0, length] under the end rule; 0 for a path of no length
    // or a distance that is not a number. A rule outside the enumeration acts as Stop.
    static float Resolve(float distance, float length, EndOfPathInstruction end);

    Vector3 GetPointAtDistance(float distance,
                               EndOfPathInstruction end = EndOfPathInstruction::Loop) const;
    Vector3 GetDirectionAtDistance(float distance,
                                   EndOfPathInstruction end = EndOfPathInstruction::Loop) const;
    Vector3 GetNormalAtDistance(float distance,
                                EndOfPathInstruction end = EndOfPathInstruction::Loop) const;
    // Facing along the direction (+Z), with +Y on the normal.
    Quaternion GetRotationAtDistance(float distance,
                                     EndOfPathInstruction end = EndOfPathInstruction::Loop) const;

    // The distance along the path of its point nearest to `point` (the first such, should
    // two be as near); 0 for a path without samples.
    float GetClosestDistanceAlongPath(const Vector3& point) const;

  private:
    struct Place {
        size_t index;  // the sample at or before the distance
        float t;       // of the way to the next sample
    };
    Place Locate(float distance, EndOfPathInstruction end) const;

    std::vector<Vector3> points_, tangents_, normals_;
    std::vector<float> distances_;
};

}  // namespace engine
