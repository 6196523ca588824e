/*
 * Finds a character's key bones by name and records each with its body and collider. OnValidate
 * decides whether to search, GetProperty looks up the names, and CreateMussle turns each found
 * transform into a record.
 */
#include "toolkit/rigs/mixamo_body.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {

void Mussle::Fields(engine::FieldVisitor& v) {
    v("mussle", mussle);
    v("rb", rb);
    v("collider", collider);
}

void MixamoBody::OnValidate() {
    // The hips stand for the whole set: while they are filled, a later change to the rig is not
    // picked up, and without them each call searches again and overwrites all eight bones.
    if (!hips) GetProperty();
}

void MixamoBody::GetProperty() {
    engine::Transform& self = transform();
    auto find = [&](const char* name) {
        return CreateMussle(KorvelExtensions::FindChildByName(self, name));
    };
    head = find("mixamorig:Head");
    headTop = find("mixamorig:HeadTop_End");
    leftHand = find("mixamorig:LeftHand");
    rightHand = find("mixamorig:RightHand");
    leftFoot = find("mixamorig:LeftFoot");
    rightFoot = find("mixamorig:RightFoot");
    body = find("mixamorig:Spine2");
    hips = find("mixamorig:Hips");
}

Mussle MixamoBody::CreateMussle(engine::Transform* bo) {
    // A missing bone arrives as null and gives an empty record, which tests false.
    if (!bo) return {};
    Mussle m;
    m.mussle = engine::Ref<engine::Transform>(bo);
    m.rb = engine::Ref<engine::Rigidbody>(bo->gameObject().GetComponent<engine::Rigidbody>());
    m.collider = engine::Ref<engine::Collider>(bo->gameObject().GetComponent<engine::Collider>());
    return m;
}

void MixamoBody::Fields(engine::FieldVisitor& v) {
    v("head", head);
    v("headTop", headTop);
    v("leftHand", leftHand);
    v("rightHand", rightHand);
    v("leftFoot", leftFoot);
    v("rightFoot", rightFoot);
    v("body", body);
    v("hips", hips);
}

}  // namespace Korvel
