#pragma once
// MixamoBody: the key bones of a character rigged with the common humanoid naming ("the
// mixamorig bones"), each with the rigid body and collider on it, for other scripts to
// read. Filled once by the editor's wiring step, then only read.

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace Korvel {

// One bone. A record whose `mussle` is empty stands for none.
struct Mussle {
    engine::Ref<engine::Transform> mussle;   // the bone's transform
    engine::Ref<engine::Rigidbody> rb;       // the body on that bone, or none
    engine::Ref<engine::Collider> collider;  // the collider on that bone, or none

    explicit operator bool() const { return static_cast<bool>(mussle); }
    void Fields(engine::FieldVisitor& v);
};

class MixamoBody : public engine::Component {
  public:
    Mussle head;       // "mixamorig:Head"
    Mussle headTop;    // "mixamorig:HeadTop_End"
    Mussle leftHand;   // "mixamorig:LeftHand"
    Mussle rightHand;  // "mixamorig:RightHand"
    Mussle leftFoot;   // "mixamorig:LeftFoot"
    Mussle rightFoot;  // "mixamorig:RightFoot"
    Mussle body;       // "mixamorig:Spine2"
    Mussle hips;       // "mixamorig:Hips"

    // The editor's wiring step, run when the component is edited (tools and tests call
    // it): fills the bones unless the hips are filled already.
    void OnValidate();

    void Fields(engine::FieldVisitor& v) override;

  private:
    // Each bone is the first object below this one with exactly its name, depth first; a
    // name the rig lacks leaves its field none.
    void GetProperty();
    static Mussle CreateMussle(engine::Transform* bo);
};

}  // namespace Korvel
