#pragma once
// The physics module's part in the frame, first among the engine's systems
// (engine/runtime/engine.h puts it there). At start-up:
//
//   engine::RegisterPhysicsTypes();  // content files can name the types
//
// Each fixed step (after every FixedUpdate) it pushes moved transforms of colliders and
// kinematic bodies into Bullet, steps Bullet by exactly one fixed step, writes dynamic
// bodies back to their transforms, then sends the step's contacts: trigger enter / stay /
// exit, then collision enter / exit, each list sorted by the pair's two colliders in
// creation order. Enter comes on the first step of an overlap and stay on every later
// one. Triggers report every collider they overlap (static ones, other triggers, bodies,
// controllers) but never colliders of their own object. Contacts are sent to the enabled
// components of both objects; an inactive object gets none.
//
// A collider that leaves the world (disabled, its object deactivated, destroyed) ends its
// contacts at once, inside the call that removed it: the exits go out while it is still
// alive. A deferred Destroy therefore sends them at the end of that frame.
//
// At the end of every frame it also pushes moved transforms again, so the next frame's
// controller moves and queries see objects that navigation or animation moved.

#include <cstddef>

#include "engine/scene/world.h"

class btDiscreteDynamicsWorld;

namespace engine {

// Registers the collider, body, joint and controller types for content files.
void RegisterPhysicsTypes();

class PhysicsSystem final : public FrameSystem {
  public:
    static PhysicsSystem& Get();

    // Back to the defaults: gravity, the layer matrix, no remembered contacts, the queries'
    // scratch room given back. Colliders still alive rejoin at the next step as if just
    // enabled. Part of engine::ResetEngine, after World::Reset.
    void Reset();
    // One fixed step of `seconds`, as the frame calls it.
    void Step(float seconds);
    void SyncTransforms();

    // Colliders in the world, and contact pairs currently remembered.
    size_t colliderCount() const;
    size_t triggerPairCount() const;
    size_t collisionPairCount() const;

    // For benchmarks and debugging tools.
    btDiscreteDynamicsWorld& bulletWorld();

    void OnFixedStep(float fixedDeltaTime) override;
    void OnLateUpdate(float deltaTime) override;
    std::string_view systemName() const override { return "physics"; }

  private:
    PhysicsSystem() = default;
};

}  // namespace engine
