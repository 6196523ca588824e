#pragma once
// Scene and math helpers of KorvelExtensions: the object tree, layers, rigid bodies, the
// navigation mesh, vectors, a sideways-steering turn and a repeating real-time callback.
// The collection helpers and the state table builders add to the same namespace in their
// own headers.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/system_timer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/sprite.h"

namespace engine {
class Animator;
class Collider;
class Collision;
class ControllerColliderHit;
class NavMeshAgent;
class Rigidbody;
}  // namespace engine

namespace Korvel::KorvelExtensions {

// -- the object tree --

// The first object below `trans` named exactly `name`, depth first in child order: a child
// is compared before its own subtree, and its whole subtree before its next sibling.
// `trans` itself is never returned. nullptr when nothing matches.
engine::Transform* FindChildByName(engine::Transform& trans, std::string_view name);

// Destroys every direct child: now with `editor` (tools, tests), else at the end of the
// frame, so the children are still found until then. Returns `objs`.
engine::Transform& Clear(engine::Transform& objs, bool editor = false);

// Switches off every direct child. Throws std::runtime_error when `objs` is not active in
// the hierarchy: switching children of a hidden object off is a caller's mistake.
void HideChildren(engine::Transform& objs);

namespace detail {
inline engine::GameObject* ObjectOf(engine::GameObject* o) {
    return o;
}
inline engine::GameObject* ObjectOf(engine::Transform* t) {
    return t ? &t->gameObject() : nullptr;
}
inline engine::GameObject* ObjectOf(const engine::Ref<engine::GameObject>& r) {
    return r.Get();
}
inline engine::GameObject* ObjectOf(const engine::Ref<engine::Transform>& r) {
    return ObjectOf(r.Get());
}
}  // namespace detail

// Switches every listed object on (`show`) or off. The list holds transforms or objects,
// as pointers or references (Ref). A missing entry throws std::invalid_argument; the
// entries before it have been switched by then.
template <std::ranges::input_range R>
void SetActive(R&& list, bool show = true) {
    int index = 0;
    for (auto&& item : list) {
        engine::GameObject* object = detail::ObjectOf(item);
        if (!object)
            throw std::invalid_argument("SetActive: entry " + std::to_string(index) +
                                        " is missing");
        object->SetActive(show);
        ++index;
    }
}

// Sets the trigger parameter, by name or by hashed id, on every animator listed; an empty
// entry is skipped.
void SetTrigger(std::span<engine::Animator* const> animators, std::string_view name);
void SetTrigger(std::span<engine::Animator* const> animators, int id);

// -- layers and physics --

// Whether the layer's bit is set in the mask; the layer is taken modulo 32. The collider,
// collision and hit forms test the layer of the object the collider, the other party of
// the collision, or the hit collider belongs to.
bool CompareLayer(int32_t layerMask, int layer);
bool CompareLayer(int32_t layerMask, const engine::Collider& collider);
bool CompareLayer(int32_t layerMask, const engine::Collision& collision);
bool CompareLayer(int32_t layerMask, const engine::ControllerColliderHit& hit);

// Stops the body: velocity zero, then every position and rotation axis frozen. With
// `once` the body's own constraints come back at once, so only the stop remains.
void Freeze(engine::Rigidbody& rigidbody, bool once = true);
// Freeze (once) on every rigid body of `body`'s object and its descendants that are active.
void FreezeChildren(engine::Transform& body);

// -- navigation --

// A uniformly random point in the ball of `radius` around `trans`, moved to the nearest
// mesh point within `radius` of it in the walkable area (area mask 1); the zero vector
// (the world origin) when there is none.
engine::Vector3 RandomNavmeshLocation(engine::Transform& trans, float radius);
// The same around the agent's object, and sent to the agent as its destination, the zero
// vector included. Never throws: any error yields the zero vector.
engine::Vector3 RandomNavmeshLocation(engine::NavMeshAgent& agent, float radius = 3);

// -- vectors and numbers --

// `start` + (`end` - `start`) x `percent`, not clamped: above 1 beyond `end`, below 0
// behind `start`. `start` when the two are no more than 0.00001 apart.
engine::Vector3 GetBetweenPoint(const engine::Vector3& start, const engine::Vector3& end,
                                float percent = 0.5f);
// Component by component.
engine::Vector3 MultiplyVector3(const engine::Vector3& v, const engine::Vector3& n);
// (x, z): the ground plane.
engine::Vector2 ToV2(const engine::Vector3& pos);
// (x, y), or (x, z) when y is zero or not a number.
engine::Vector2 ToV2YZ(const engine::Vector3& position);
// index / length in floating point; a length of 0 gives infinity or NaN, never an error.
float Progress(int length, int index);

// The world point where the main camera's ray through the element's screen point (its
// position's x and y) meets the plane of the element (through its position, facing along
// its forward axis); the zero vector when the ray misses that plane or there is no main
// camera.
engine::Vector3 GetWorldPositionOfCanvasElement(const engine::Transform& element);

// -- images --

// Reads the whole file and decodes it as a PNG or JPEG image into a texture of its size; the
// sprite covers the whole texture, pivot at the centre, 100 pixels per unit, and is named
// after the file without its extension. A file that cannot be read throws the file
// system's error; one that is no such image throws std::runtime_error naming it.
engine::Sprite GetSprite(const std::string& file);

// One frame of the sideways-steering turn, in game time: while `newPosition` lies more
// than `marginValue` to the +x (or -x) side of `localPosition`, the object yaws that way
// at `smooth` degrees a second (twice as fast while still turned the other way), its yaw
// kept within `maxAngel` of straight ahead; within the margin it turns back towards no
// rotation at 1.5 x `smooth` degrees a second. Returns `tran`.
engine::Transform& MoveRotate(engine::Transform& tran, const engine::Vector3& newPosition,
                              const engine::Vector3& localPosition, float smooth = 20,
                              float maxAngel = 45, float marginValue = 0.05f);

// -- the repeating real-time callback --

enum class CallbackStatus {
    Running,
    RanToCompletion,  // the loop found the source cancelled after a run
    Canceled,         // the source was cancelled during a wait
    Faulted,          // the callback threw; exception() holds what
    Dropped,          // the engine threw the pending wait away (world reset, timer shutdown)
};

namespace detail {
struct CallbackLoop;
}

// The loop Callback started. Copies share one loop; dropping every copy does not stop it
// (only the source does). Read it on the main thread.
class CallbackTask {
  public:
    CallbackTask() = default;
    CallbackStatus status() const;
    bool IsCompleted() const { return status() != CallbackStatus::Running; }
    // What the callback threw, once Faulted.
    std::exception_ptr exception() const;
    // How many times the callback has been run.
    int runs() const;

  private:
    friend CallbackTask Callback(const engine::CancellationTokenSource&, float,
                                 std::function<void()>);
    explicit CallbackTask(std::shared_ptr<detail::CallbackLoop> loop) : loop_(std::move(loop)) {}
    std::shared_ptr<detail::CallbackLoop> loop_;
};

// Runs `callback` every `duration` seconds of real time (the time scale, pauses and the
// frame rate do not matter) until `cToken` is cancelled; the first run comes one duration
// after the start. Each wait is duration x 1000 ms truncated, on the system timer, and the
// callback runs on the main thread in the frame's dispatcher step, so it may touch the
// scene. Bound to no object: it goes on across scene loads.
//
// A wait of 0 ms (a duration under 0.001 s, negative or NaN) does not spin: the run comes
// in the next frame's dispatcher step, so the callback runs once a frame. A callback that
// throws ends the loop; the error is logged and kept in the task.
CallbackTask Callback(const engine::CancellationTokenSource& cToken, float duration,
                      std::function<void()> callback);

}  // namespace Korvel::KorvelExtensions
