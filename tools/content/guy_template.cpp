// The guy templates: the engine's walking humanoid (capsule, movement input, animator with
// its skeleton, third-person mover; the puppet's ragdoll, hips first) with the game's
// parts added: the guy body, the radar child, the pick-up trigger under the puppet, the
// drag grip's interaction targets, the particle objects and, for a rival, its agent.
//
//   <root>                           spawned at a birth place
//     Character      layer Guy       PlayerBody and the platform components
//       Body                         the visible body, turned while a rival drags
//         mixamorig:Hips ...         the animated skeleton
//         LeftGrip, RightGrip        where the hands reach for a carried guy's feet
//       Radar        layer Radar     RadarSystem on a trigger sphere, off until Idle
//       PsRun, PsJump, PsFaint       dust, the take-off's sparks, stars: particle systems
//                                    that play while switched on
//     Puppet         layer Ragdoll   the puppet
//       mixamorig:Hips ...           the ragdoll, its root body first, each bone drawn
//                                    as its collider; a visor on the head
//       BodyHit                      the pick-up trigger, riding on the hips

#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/character/movement_input.h"
#include "engine/character/third_person_controller.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/rig/full_body_ik.h"
#include "engine/rig/humanoid_ragdoll.h"
#include "engine/rig/interaction.h"
#include "engine/rig/puppet.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "game/guys/guy_setting.h"
#include "game/guys/player_body.h"
#include "game/match/scene_settings.h"
#include "toolkit/rigs/body_interaction_pose.h"
#include "tools/content/default_content.h"
#include "tools/content/template_writer.h"

namespace content_tools {

using json = nlohmann::ordered_json;

namespace {

constexpr float kCapsuleRadius = 0.35f;
constexpr float kCapsuleHeight = 1.8f;
// The radar's reach: the setting's lockDistance, the one place a file can say it.
constexpr float kRadarRadius = 2.0f;

json& Child(json& node, const std::string& name) {
    for (json& c : node.at("children"))
        if (c.at("name") == name) return c;
    throw std::logic_error("no child \"" + name + "\" in the written guy");
}

json& NodeAt(json& root, const std::string& path) {
    json* node = &root;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = &Child(*node, name);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return *node;
}

// The path of a ragdoll bone below the puppet, as the file names it.
std::string BonePath(const engine::HumanoidRagdoll& ragdoll, engine::HumanBone bone) {
    std::string path;
    for (const engine::Transform* t = ragdoll.Bone(bone);
         t && !t->gameObject().GetComponent<engine::Puppet>(); t = t->parent())
        path = path.empty() ? t->name() : t->name() + "/" + path;
    return "Puppet/" + path;
}

// A file names a component by its object, which gives the first of its type there. A
// hand carries two joints, its bone's and the grip, and the guy body wants the grip: the
// grip goes first, and the puppet, which would otherwise take it for the bone's joint,
// does not list the hand's bone joint (it stays in the world alive and limp, where it
// only ever joins two kinematic bodies or holds the limp hand on).
void PutGripsFirst(json& file, const engine::HumanoidRagdoll& ragdoll) {
    json& root = file.at("template");
    for (engine::HumanBone hand : {engine::HumanBone::LeftHand, engine::HumanBone::RightHand}) {
        const std::string path = BonePath(ragdoll, hand);
        json& components = NodeAt(root, path).at("components");
        std::vector<size_t> joints;
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].at("type") == "CharacterJoint") joints.push_back(i);
        if (joints.size() != 2)
            throw std::logic_error(path + " should hold a bone joint and a grip");
        std::swap(components[joints[0]], components[joints[1]]);
        for (json& muscle : NodeAt(root, "Puppet").at("components")[0].at("muscles"))
            if (muscle.value("joint", json()) == path) muscle["joint"] = nullptr;
    }
}

void AddComponent(json& node, json component) {
    if (!node.contains("components")) node["components"] = json::array();
    node["components"].push_back(std::move(component));
}

engine::GameObject& Marker(const std::string& name, engine::Transform& parent, engine::Vector3 at,
                           bool active = true) {
    engine::GameObject& o = engine::World::Get().CreateObject(name, &parent);
    o.transform().localPosition(at);
    if (!active) o.SetActive(false);
    return o;
}

// Puffs of dust kicked up round the feet while the guy is on them.
void Dust(engine::ParticleSettings& p) {
    p.emissionRate = 10;
    p.maxParticles = 24;
    p.lifetime = {0.4f, 0.7f};
    p.startSpeed = {0.3f, 0.7f};
    p.shape.angle = 70;
    p.shape.radius = 0.2f;
    p.gravity = -0.3f;
    p.drag = 2;
    p.startSize = 0.12f;
    p.endSize = 0.32f;
    p.startColor = {0.86f, 0.8f, 0.7f, 0.55f};
    p.endColor = {0.86f, 0.8f, 0.7f, 0};
}

// The take-off of a rush: one burst of sparks off the ground.
void Burst(engine::ParticleSettings& p) {
    p.looping = false;
    p.duration = 0.1f;
    p.emissionRate = 0;
    p.burst = 14;
    p.maxParticles = 16;
    p.lifetime = {0.35f, 0.6f};
    p.startSpeed = {1.5f, 3};
    p.shape.angle = 75;
    p.shape.radius = 0.25f;
    p.gravity = 4;
    p.drag = 3;
    p.startSize = 0.15f;
    p.endSize = 0.05f;
    p.startColor = {1, 0.95f, 0.7f, 0.9f};
    p.endColor = {1, 0.85f, 0.5f, 0};
    p.additive = true;
}

// Stars circling over a fainted guy, carried along with it.
void Stars(engine::ParticleSettings& p) {
    p.emissionRate = 7;
    p.maxParticles = 12;
    p.lifetime = {0.8f, 1.2f};
    p.startSpeed = {0.15f, 0.35f};
    p.shape.type = engine::ParticleShapeType::Sphere;
    p.shape.radius = 0.3f;
    p.startSize = 0.16f;
    p.endSize = 0.06f;
    p.startColor = {1, 0.9f, 0.25f, 1};
    p.endColor = {1, 0.8f, 0.1f, 0};
    p.additive = true;
    p.simulationSpace = engine::ParticleSpace::Local;
}

// A guy is drawn as its ragdoll: each bone as the shape it collides as, in the guy's score
// colour (the player blue, the rivals red), hands and feet darker, and a pale visor on the
// front of the head so a player sees where a guy looks, lying as well as standing.
void Dress(const engine::HumanoidRagdoll& ragdoll, bool rival) {
    using B = engine::HumanBone;
    const engine::Color body =
        rival ? engine::Color{0.86f, 0.22f, 0.18f, 1} : engine::Color{0.18f, 0.38f, 0.92f, 1};
    const engine::Color ends{body.r * 0.55f, body.g * 0.55f, body.b * 0.55f, 1};
    for (int i = 0; i < engine::kHumanBoneCount; ++i) {
        const B bone = static_cast<B>(i);
        engine::Transform* t = ragdoll.Bone(bone);
        if (!t || !t->gameObject().GetComponent<engine::Collider>()) continue;
        auto& look = t->gameObject().AddComponent<engine::MeshRenderer>();
        look.mesh = engine::MeshKind::Collider;
        const bool end = bone == B::LeftHand || bone == B::RightHand || bone == B::LeftFoot ||
                         bone == B::RightFoot;
        look.material.color = end ? ends : body;
    }
    engine::Transform* head = ragdoll.Bone(B::Head);
    const auto* skull = head ? head->gameObject().GetComponent<engine::SphereCollider>() : nullptr;
    if (!skull) throw std::logic_error("the ragdoll's head has no sphere to put a face on");
    engine::GameObject& face = engine::World::Get().CreateObject("Face", head);
    face.transform().localPosition(skull->center() +
                                   engine::Vector3(0, 0.02f, skull->radius() * 0.82f));
    auto& visor = face.AddComponent<engine::MeshRenderer>();
    visor.mesh = engine::MeshKind::Box;
    visor.size = {skull->radius() * 1.5f, skull->radius() * 0.5f, skull->radius() * 0.45f};
    visor.material.color = {0.95f, 0.95f, 0.9f, 1};
    visor.castShadows = false;
}

}  // namespace

json GuyTemplate(bool rival) {
    engine::World& world = engine::World::Get();
    auto& animatorController = engine::Assets::Load<engine::AnimatorController>("animators/guy");
    auto& setting = engine::Assets::Load<GuySetting>("settings/guy");

    engine::GameObject& root = world.CreateObject(rival ? "Rival" : "Player");
    struct Cleanup {
        engine::GameObject& root;
        ~Cleanup() { engine::World::Get().DestroyImmediate(root); }
    } cleanup{root};

    engine::GameObject& character = world.CreateObject("Character", &root.transform());
    character.layer(GuyLayers::kGuy);
    auto& capsule = character.AddComponent<engine::CharacterController>();
    capsule.radius(kCapsuleRadius);
    capsule.height(kCapsuleHeight);
    capsule.center({0, kCapsuleHeight / 2, 0});
    auto& input = character.AddComponent<engine::MovementInput>();
    engine::GameObject& body = world.CreateObject("Body", &character.transform());
    engine::BuildHumanoidSkeleton(body.transform());
    auto& animator = character.AddComponent<engine::Animator>();
    animator.runtimeAnimatorController(&animatorController);
    auto& mover = character.AddComponent<engine::ThirdPersonController>();
    mover.animator(&animator);
    mover.moveSpeed(setting.speed);
    mover.sprintSpeed(setting.speed * 1.5f);
    mover.jumpHeight(setting.jumpHeight);
    auto& ik = character.AddComponent<engine::FullBodyIK>();
    auto& interactions = character.AddComponent<engine::InteractionSystem>();
    interactions.ik(&ik);

    // The drag grips: in front of the body at waist height, on the body so that they turn
    // with it while a rival drags.
    auto& pose = character.AddComponent<Korvel::BodyInteractionPose>();
    for (const bool left : {true, false}) {
        engine::GameObject& grip = Marker(left ? "LeftGrip" : "RightGrip", body.transform(),
                                          {left ? -0.2f : 0.2f, 0.9f, 0.35f});
        auto& object = grip.AddComponent<engine::InteractionObject>();
        (left ? pose.handsTarget.left : pose.handsTarget.right) = &grip.transform();
        (left ? pose.handsTarget.leftObj : pose.handsTarget.rightObj) = &object;
    }
    engine::NavMeshAgent* agent = nullptr;
    if (rival) {
        agent = &character.AddComponent<engine::NavMeshAgent>();
        agent->speed(setting.speed);
    }

    // Off until the guy has been Idle for its cooling time.
    engine::GameObject& radar = Marker("Radar", character.transform(), {0, 0, 0}, false);
    radar.layer(GuyLayers::kRadar);
    auto& reach = radar.AddComponent<engine::SphereCollider>();
    reach.isTrigger(true);
    reach.radius(kRadarRadius);
    reach.center({0, kCapsuleHeight / 2, 0});
    engine::GameObject& psRun = Marker("PsRun", character.transform(), {0, 0.05f, 0}, false);
    engine::GameObject& psJump = Marker("PsJump", character.transform(), {0, 0.05f, 0}, false);
    // Low: the character rides with a fainted body, which lies on the floor.
    engine::GameObject& psFaint = Marker("PsFaint", character.transform(), {0, 0.7f, 0}, false);
    Dust(psRun.AddComponent<engine::ParticleSystem>().settings);
    Burst(psJump.AddComponent<engine::ParticleSystem>().settings);
    Stars(psFaint.AddComponent<engine::ParticleSystem>().settings);

    engine::GameObject& puppetObject = world.CreateObject("Puppet", &root.transform());
    puppetObject.layer(GuyLayers::kRagdoll);
    const engine::HumanoidRagdoll ragdoll = engine::BuildHumanoidRagdoll(
        puppetObject, character.transform(), {.layer = GuyLayers::kRagdoll});
    // A body dragged off gets up where it lies, not where its guy stood when it fell.
    ragdoll.puppet->reviveRoot(&character.transform());
    Dress(ragdoll, rival);
    engine::GameObject& bodyHit = world.CreateObject("BodyHit", &puppetObject.transform());
    bodyHit.layer(GuyLayers::kRagdoll);
    // Centred on the hips, the length of the body along the spine: it covers the whole
    // guy standing or lying.
    auto& hitCapsule = bodyHit.AddComponent<engine::CapsuleCollider>();
    hitCapsule.isTrigger(true);
    hitCapsule.radius(kCapsuleRadius);
    hitCapsule.height(kCapsuleHeight);
    ragdoll.puppet->followers().emplace_back(&bodyHit.transform());

    auto& guy = character.AddComponent<PlayerBody>();
    guy.NPC = rival;
    guy.setting = &setting;
    guy.ani = &animator;
    guy.IK = &ik;
    guy.puppet = ragdoll.puppet;
    guy.personController = &mover;
    guy.body = &body;
    guy.characterCtrl = &capsule;
    guy.pose = &pose;
    guy.interactionSystem = &interactions;
    guy.input = &input;
    guy.agent = agent;
    guy.bodyParent = &body.transform();
    guy.leftJoint = ragdoll.leftGrip;
    guy.rightJoint = ragdoll.rightGrip;
    guy.leftHand = ragdoll.leftHand;
    guy.rightHand = ragdoll.rightHand;
    guy.leftFoot = ragdoll.leftFoot;
    guy.rightFoot = ragdoll.rightFoot;
    guy.hips = &ragdoll.hips->transform();
    guy.psRun = &psRun;
    guy.psJump = &psJump;
    guy.psFaint = &psFaint;

    json file = {{"template", WriteObjectTree(root)}};
    json& node = file.at("template");
    PutGripsFirst(file, ragdoll);

    // The radar and the pick-up trigger are the game's own; they go in by their field names.
    json& character_ = NodeAt(node, "Character");
    for (json& c : character_.at("components"))
        if (c.at("type") == "PlayerBody") c["radar"] = "Character/Radar";
    AddComponent(NodeAt(node, "Character/Radar"), {{"type", "RadarSystem"},
                                                   {"waitTime", 1},
                                                   {"layer", 1 << GuyLayers::kGuy},
                                                   {"guy", "Character"}});
    AddComponent(NodeAt(node, "Puppet/BodyHit"), {{"type", "BodyHit"},
                                                  {"myBody", "Character"},
                                                  {"puppet", "Puppet"},
                                                  {"capCld", "Puppet/BodyHit"}});
    return file;
}

}  // namespace content_tools
