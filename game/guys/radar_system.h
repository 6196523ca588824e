#pragma once
// The lock-on radar: a wait trigger on a child of the guy, switched on only while the guy is
// Idle: another Idle guy coming within it is locked on, and if both are still Idle when
// the wait ends, the guy rushes at it. One lock at a time; a lock is dropped as soon as the
// locked guy stops being Idle (checked every 0.1 s), leaves, or the radar is switched off.
// A radar without a lock also takes a guy that is already within it: otherwise one that
// came in while another was locked, and stays, would never be seen, and two guys standing
// side by side would stand so for good.

#include <string_view>

#include "engine/core/handle.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "toolkit/economy/wait_trigger.h"

class PlayerBody;
namespace engine {
class CapsuleCollider;
class Collider;
class Rigidbody;
}  // namespace engine

class RadarSystem : public Korvel::WaitTrigger, public Korvel::IWaitTrigger {
  public:
    static constexpr std::string_view kCheckRoutine = "CheckLockDown";

    engine::Ref<PlayerBody> guy;               ///< the radar's owner
    engine::Ref<engine::CapsuleCollider> cap;  ///< unread: the trigger's own size is the reach
    engine::Ref<engine::Rigidbody> rig;        ///< unread
    engine::Ref<PlayerBody> lockTo;            ///< the guy locked on, or none

    // The lock held for waitTime: rush at the locked guy.
    void TriggerEnter(engine::Collider& other) override;
    // The wait was abandoned: drop the lock.
    void TriggerExit(engine::Collider* other) override;

    void Fields(engine::FieldVisitor& v) override;
    engine::Routine RoutineByName(std::string_view name) override;
    void OnDisable() override;

  protected:
    // The lock rule, in front of the wait trigger's own enter rule.
    void OnTriggerEnter(engine::Collider& other) override;
    // The lock rule again, for a guy inside while no lock is held.
    void OnTriggerStay(engine::Collider& other) override;

  private:
    void StopCheck();
    engine::Routine CheckLockDown();
};

// Registers RadarSystem and BodyHit (body_hit.h) for content files.
void RegisterRadarTypes();
