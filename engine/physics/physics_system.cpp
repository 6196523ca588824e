/*
 * Connects the engine's frame to the one shared Simulation and names the physics components for
 * content files. The frame's hooks go through the same public calls that tests or tools can make:
 * a fixed step runs Step, a late update runs SyncTransforms. State lives in the Simulation, so the
 * calls here only forward to it and the counts are read from it afresh each time.
 */
#include "engine/physics/physics_system.h"

#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/simulation.h"
#include "engine/scene/registry.h"

namespace engine {

using physics_internal::Simulation;

void RegisterPhysicsTypes() {
    TypeRegistry::RegisterComponent<BoxCollider>("BoxCollider");
    TypeRegistry::RegisterComponent<SphereCollider>("SphereCollider");
    TypeRegistry::RegisterComponent<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::RegisterComponent<MeshCollider>("MeshCollider");
    TypeRegistry::RegisterComponent<Rigidbody>("Rigidbody");
    TypeRegistry::RegisterComponent<CharacterJoint>("CharacterJoint");
    TypeRegistry::RegisterComponent<CharacterController>("CharacterController");
}

PhysicsSystem& PhysicsSystem::Get() {
    // Allocated once on first use and not deleted, so references to it stay valid while other
    // statics are destroyed at exit.
    static PhysicsSystem* system = new PhysicsSystem();  // in the world's frame until exit
    return *system;
}

void PhysicsSystem::Reset() {
    Simulation::Get().Reset();
}

void PhysicsSystem::Step(float seconds) {
    Simulation::Get().Step(seconds);
}

void PhysicsSystem::SyncTransforms() {
    Simulation::Get().SyncTransforms();
}

size_t PhysicsSystem::colliderCount() const {
    return Simulation::Get().colliderCount();
}

size_t PhysicsSystem::triggerPairCount() const {
    return Simulation::Get().triggerPairCount();
}

size_t PhysicsSystem::collisionPairCount() const {
    return Simulation::Get().collisionPairCount();
}

btDiscreteDynamicsWorld& PhysicsSystem::bulletWorld() {
    return Simulation::Get().world();
}

void PhysicsSystem::OnFixedStep(float fixedDeltaTime) {
    Step(fixedDeltaTime);
}

// The frame time is ignored because a sync only moves transforms into the world and advances
// nothing.
void PhysicsSystem::OnLateUpdate(float) {
    SyncTransforms();
}

}  // namespace engine
