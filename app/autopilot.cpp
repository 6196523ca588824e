/*
 * Turns the positions and states of the guys and holes into one stick reading. The scripted
 * joystick that Awake finds or adds calls Steer; Steer takes a ground direction from Heading and
 * turns it against the camera's yaw. Heading remembers nothing between calls, so a target that
 * moves, wakes or vanishes is simply chosen anew at the next reading. Awake has to come before
 * Attach, which hands the scene's input manager the joystick Awake stored.
 */
#include "app/autopilot.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <limits>
#include <optional>

#include "engine/input/scripted_joystick.h"
#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"
#include "game/guys/player_body.h"
#include "game/guys/score_hole.h"
#include "game/match/player_controller.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/movement/player_character_input_manager.h"

namespace app {

namespace {

// Drops the height; the y of the result is the world's Z.
engine::Vector2 Planar(const engine::Vector3& v) {
    return {v.x, v.z};
}

// A hole's area on the ground: its trigger's centre and how far from it the guy counts as
// well inside (half the trigger's smaller planar extent).
struct Area {
    engine::Vector2 centre{0, 0};
    float reach = 0.3f;
};

// Without a collider the area is the object's own position with the default reach. A box of 2 by 4
// at scale 1 gives an extent of 1 and a reach of 0.5; one of 1 by 4 gives 0.25, and the default of
// 0.3 stands.
Area AreaOf(const engine::Component& hole) {
    Area a;
    const engine::Transform& t = hole.transform();
    a.centre = Planar(t.position());
    if (const auto* trigger = hole.gameObject().GetComponent<engine::Collider>()) {
        engine::ColliderShape shape;
        trigger->Describe(shape);
        // A mirrored object has a negative scale, so the sizes below use its absolute value; a
        // negative extent would otherwise win the std::min.
        const engine::Vector3 scale = t.lossyScale();
        a.centre = Planar(t.TransformPoint(shape.center));
        const float extent =
            shape.type == engine::ColliderShape::Type::Box
                ? std::min(shape.size.x * std::abs(scale.x), shape.size.z * std::abs(scale.z)) / 2
                : shape.radius * std::max(std::abs(scale.x), std::abs(scale.z));
        a.reach = std::max(a.reach, extent / 2);
    }
    return a;
}

// A rival dragging a body counts as standing too, so it can be a target.
bool Standing(PlayerStateType s) {
    return s == PlayerStateType::Idle || s == PlayerStateType::Drag;
}

}  // namespace

void Autopilot::Awake() {
    auto* stick = gameObject().GetComponent<engine::ScriptedJoystick>();
    if (!stick) stick = &gameObject().AddComponent<engine::ScriptedJoystick>();
    // The script holds a Ref, not `this`, so that a joystick that outlives its autopilot reads a
    // resting stick instead of calling into a destroyed object.
    const engine::Ref<Autopilot> self(this);
    stick->script = [self](float) {
        const Autopilot* pilot = self.Get();
        return pilot ? pilot->Steer() : engine::Vector2{0, 0};
    };
    stick_ = stick;
}

// Does nothing in a scene without an input manager.
void Autopilot::Attach() {
    if (Korvel::PlayerCharacterInputManager* manager =
            Korvel::PlayerCharacterInputManager::instance.Get())
        manager->joystick = stick_.Get();
}

engine::Vector2 Autopilot::Steer() const {
    const engine::Vector2 way = Heading();
    // The input manager turns the stick by the camera's heading; turning the way back by
    // it gives the stick that walks along the way.
    const float yaw = Korvel::PlayerCharacterInputManager::Heading(Korvel::CommonKorvel::Camera());
    return Korvel::PlayerCharacterInputManager::CameraRelative(way.x, way.y, -yaw);
}

// The result is either zero or of length 1, so the stick is fully pushed or at rest, with no
// slowing down on approach.
engine::Vector2 Autopilot::Heading() const {
    const PlayerBody* me = PlayerController::Player.Get();
    if (!me || !me->gameObject().activeInHierarchy()) return {0, 0};
    const engine::Vector2 here = Planar(me->transform().position());
    auto towards = [&](engine::Vector2 there, float stopAt) -> engine::Vector2 {
        const engine::Vector2 d = there - here;
        const float length = glm::length(d);
        // The second test matters when stopAt is 0: standing right on the target would divide by a
        // length of almost zero. Otherwise a target 3 along X and 4 along Z away, with stopAt 1,
        // has length 5 and gives (0.6, 0.8).
        if (length <= stopAt || length < 1e-4f) return {0, 0};
        return d / length;
    };

    switch (me->CurrentState()) {
        case PlayerStateType::Idle: {
            // One pass finds the nearest of both kinds, and a fainted guy wins at whatever
            // distance: one 9 units away is chosen over a standing rival 2 units away.
            const PlayerBody* fainted = nullptr;
            const PlayerBody* standing = nullptr;
            float faintedDistance = std::numeric_limits<float>::max();
            float standingDistance = faintedDistance;
            for (const engine::Ref<PlayerBody>& ref : PlayerController::Players) {
                const PlayerBody* guy = ref.Get();
                if (!guy || guy == me || !guy->gameObject().activeInHierarchy()) continue;
                const float d = glm::distance(here, Planar(guy->transform().position()));
                if (guy->CurrentState() == PlayerStateType::Faint && d < faintedDistance) {
                    fainted = guy;
                    faintedDistance = d;
                } else if (Standing(guy->CurrentState()) && d < standingDistance) {
                    standing = guy;
                    standingDistance = d;
                }
            }
            // Onto a body, to touch it; beside a rival, to lock on.
            if (fainted) return towards(Planar(fainted->transform().position()), 0);
            if (standing) return towards(Planar(standing->transform().position()), standOff);
            return {0, 0};
        }
        case PlayerStateType::Drag: {
            std::optional<Area> nearest;
            float nearestDistance = std::numeric_limits<float>::max();
            for (const engine::Ref<ScoreHole>& hole : ScoreHole::All()) {
                if (!hole) continue;
                const Area a = AreaOf(*hole);
                // Holes are compared by their centres; the reach plays no part in the choice, only
                // in where the guy stops.
                if (const float d = glm::distance(here, a.centre); d < nearestDistance) {
                    nearest = a;
                    nearestDistance = d;
                }
            }
            // Inside, the stick rests until the hole's wait delivers.
            return nearest ? towards(nearest->centre, nearest->reach) : engine::Vector2{0, 0};
        }
        default:
            return {0, 0};
    }
}

}  // namespace app
