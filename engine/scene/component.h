#pragma once
// The base of every behaviour a scene object carries. The world calls the hooks below in
// the frame order (see world.h); a hook that throws is logged with the object's path and
// the frame goes on.

#include <string>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/routine/routine.h"

namespace engine {

class GameObject;
class Transform;
class FieldVisitor;
// Contact types belong to the physics module; the hooks only pass them through.
class Collider;
struct Collision;
struct ControllerColliderHit;

class Component : public Handled {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;

    // A disabled component gets no frame or contact hooks; its routines keep running.
    bool enabled() const { return enabled_; }
    void enabled(bool on);
    bool isActiveAndEnabled() const;

    // The registered type name ("ScoreManager"), or the demangled class name.
    std::string typeName() const;

    // Destroy was called on this component (not on its object): it goes at the end of the
    // frame. Its object's own mark is GameObject::destroyPending.
    bool destroyPending() const { return destroyPending_; }

    // -- routines owned by this component; they stop when it is destroyed or its object
    //    is deactivated, and reactivating does not restart them --
    RoutineHandle StartCoroutine(Routine routine, std::string_view name = {});
    // Starts the routine RoutineByName returns for `name` (a second start runs a second one).
    RoutineHandle StartCoroutine(std::string_view name);
    void StopCoroutine(RoutineHandle handle);
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();
    // Components that start routines by name map the names here.
    virtual Routine RoutineByName(std::string_view name);

    // Declares the fields that content files set (see fields.h).
    virtual void Fields(FieldVisitor&) {}

    // -- lifecycle hooks --
    virtual void Awake() {}     // at creation, before anything else
    virtual void OnEnable() {}  // on becoming enabled and active in the hierarchy
    virtual void Start() {}     // once, in the first frame step after it is active
    // The three per-frame hooks do nothing unless overridden; the world skips a component
    // whose hook turned out to be this do-nothing one (an override never calls it).
    virtual void FixedUpdate() { idleHooks_ |= kIdleFixedUpdate; }  // every fixed step, first
    virtual void Update() { idleHooks_ |= kIdleUpdate; }            // every frame
    virtual void LateUpdate() {  // every frame, after all updates, routines and tweens
        idleHooks_ |= kIdleLateUpdate;
    }
    virtual void OnDisable() {}  // on ceasing to be enabled and active (destruction too)
    virtual void OnDestroy() {}  // at the end of the frame it was destroyed in

    // -- contact hooks, sent by the physics module --
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnControllerColliderHit(const ControllerColliderHit&) {}

  private:
    friend class World;
    friend class GameObject;

    static constexpr uint8_t kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;

    GameObject* owner_ = nullptr;
    uint64_t creationOrder_ = 0;
    uint8_t idleHooks_ = 0;              // kIdle* of the hooks found to be the base's
    uint32_t hookSlots_[3] = {0, 0, 0};  // where World's per-hook lists hold it
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable has run and OnDisable has not since
    bool destroyPending_ = false;
    // Where the world's lists hold it, so that taking it out costs the same in a world of
    // any size: World::components_, pendingStart_ (until started) and componentDestroyQueue_
    // (while destroyPending_).
    size_t worldSlot_ = 0, startSlot_ = 0, destroySlot_ = 0;
};

}  // namespace engine
