// The arenas of the level list. Each is a floor with walls round it (each topped by an
// invisible air wall) and blocks on it (all
// on the default layer, solid boxes the navigation bake reads), score holes (trigger boxes
// on the hole layer that see only the guys' capsules), eight birth places with the level
// controller that spawns a guy at each, and the "BornPlace" the level build looks for.
//
// Birth places keep clear of the holes and blocks, so no guy starts in a hole or inside
// a block; the three arenas differ in size, shape and the number of holes.

#include <cmath>
#include <numbers>

#include "engine/physics/colliders.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "game/match/level_controller.h"
#include "game/match/scene_settings.h"
#include "tools/content/default_content.h"
#include "tools/content/template_writer.h"

namespace content_tools {

using json = nlohmann::ordered_json;
using engine::Vector3;

namespace {

constexpr float kWallHeight = 1.2f;
constexpr float kWallThickness = 0.5f;
// Above the walls: higher than a limp body at its fastest is ever thrown.
constexpr float kAirWallHeight = 3;
constexpr float kHoleSize = 2.4f;  // a carrier and the body it drags fit in it

struct Block {
    Vector3 centre, size;
};
struct Arena {
    std::string file, name;
    float width, depth;  // the floor inside the walls, along x and z
    std::vector<Block> blocks;
    std::vector<Vector3> holes;
    std::vector<Vector3> births;  // eight
};

engine::GameObject& Box(const std::string& name, engine::Transform& parent, Vector3 centre,
                        Vector3 size) {
    engine::GameObject& o = engine::World::Get().CreateObject(name, &parent);
    o.transform().localPosition(centre);
    o.AddComponent<engine::BoxCollider>().size(size);
    return o;
}

// The arena's look, as picked (sRGB): a warm floor, slate walls, clay blocks, and holes
// that read as holes from the camera: a black pit inside a bright rim.
constexpr engine::Color kFloorColor{0.80f, 0.76f, 0.68f, 1};
constexpr engine::Color kWallColor{0.42f, 0.50f, 0.60f, 1};
constexpr engine::Color kBlockColor{0.68f, 0.55f, 0.44f, 1};
constexpr engine::Color kPitColor{0.03f, 0.03f, 0.05f, 1};
constexpr engine::Color kRimColor{0.97f, 0.78f, 0.22f, 1};
constexpr engine::Color kMarkColor{0.85f, 0.81f, 0.73f, 1};
constexpr float kRimWidth = 0.14f;
constexpr float kRimHeight = 0.05f;

// Drawn as what it collides as.
void Looks(engine::GameObject& o, const engine::Color& color) {
    auto& look = o.AddComponent<engine::MeshRenderer>();
    look.mesh = engine::MeshKind::Collider;
    look.material.color = color;
}

engine::MeshRenderer& Shape(const std::string& name, engine::Transform& parent, Vector3 at,
                            engine::MeshKind kind, const engine::Color& color) {
    engine::GameObject& o = engine::World::Get().CreateObject(name, &parent);
    o.transform().localPosition(at);
    auto& look = o.AddComponent<engine::MeshRenderer>();
    look.mesh = kind;
    look.material.color = color;
    look.castShadows = false;
    return look;
}

// A dark pit level with the floor, a rim round it, and the puff of a delivery.
void HoleLooks(engine::GameObject& hole) {
    engine::MeshRenderer& pit =
        Shape("Pit", hole.transform(), {0, 0.004f, 0}, engine::MeshKind::Plane, kPitColor);
    pit.size = {kHoleSize, 1, kHoleSize};
    pit.material.unlit = true;
    const float edge = kHoleSize / 2 + kRimWidth / 2;
    const struct {
        const char* name;
        Vector3 at, size;
    } rims[] = {{"Rim North",
                 {0, kRimHeight / 2, edge},
                 {kHoleSize + 2 * kRimWidth, kRimHeight, kRimWidth}},
                {"Rim South",
                 {0, kRimHeight / 2, -edge},
                 {kHoleSize + 2 * kRimWidth, kRimHeight, kRimWidth}},
                {"Rim East", {edge, kRimHeight / 2, 0}, {kRimWidth, kRimHeight, kHoleSize}},
                {"Rim West", {-edge, kRimHeight / 2, 0}, {kRimWidth, kRimHeight, kHoleSize}}};
    for (const auto& r : rims)
        Shape(r.name, hole.transform(), r.at, engine::MeshKind::Box, kRimColor).size = r.size;

    engine::GameObject& puff = engine::World::Get().CreateObject("Puff", &hole.transform());
    puff.transform().localPosition({0, 0.1f, 0});
    engine::ParticleSettings& p = puff.AddComponent<engine::ParticleSystem>().settings;
    p.playOnEnable = false;
    p.looping = false;
    p.emissionRate = 0;
    p.burst = 28;
    p.maxParticles = 32;
    p.lifetime = {0.6f, 1.0f};
    p.startSpeed = {1.0f, 2.2f};
    p.shape.angle = 35;
    p.shape.radius = kHoleSize / 3;
    p.gravity = 1.5f;
    p.drag = 2;
    p.startSize = 0.25f;
    p.endSize = 0.6f;
    p.startColor = {0.92f, 0.88f, 0.8f, 0.8f};
    p.endColor = {0.92f, 0.88f, 0.8f, 0};
}

json Build(const Arena& a) {
    engine::World& world = engine::World::Get();
    engine::GameObject& root = world.CreateObject(a.name);
    struct Cleanup {
        engine::GameObject& root;
        ~Cleanup() { engine::World::Get().DestroyImmediate(root); }
    } cleanup{root};

    Looks(Box("Floor", root.transform(), {0, -0.25f, 0},
              {a.width + 2 * kWallThickness, 0.5f, a.depth + 2 * kWallThickness}),
          kFloorColor);
    engine::GameObject& walls = world.CreateObject("Walls", &root.transform());
    const float halfW = a.width / 2 + kWallThickness / 2, halfD = a.depth / 2 + kWallThickness / 2;
    // Each outer wall carries an invisible air wall: the walls are low enough to see over,
    // and a body knocked down mid-leap next to one would otherwise fly over it.
    auto wall = [&walls](const std::string& name, Vector3 centre, Vector3 size) {
        engine::GameObject& w = Box(name, walls.transform(), centre, size);
        Looks(w, kWallColor);
        Box("AirWall", w.transform(), {0, (size.y + kAirWallHeight) / 2, 0},
            {size.x, kAirWallHeight, size.z});
    };
    wall("North", {0, kWallHeight / 2, halfD},
         {a.width + 2 * kWallThickness, kWallHeight, kWallThickness});
    wall("South", {0, kWallHeight / 2, -halfD},
         {a.width + 2 * kWallThickness, kWallHeight, kWallThickness});
    wall("East", {halfW, kWallHeight / 2, 0}, {kWallThickness, kWallHeight, a.depth});
    wall("West", {-halfW, kWallHeight / 2, 0}, {kWallThickness, kWallHeight, a.depth});
    engine::GameObject& blocks = world.CreateObject("Blocks", &root.transform());
    for (size_t i = 0; i < a.blocks.size(); ++i)
        Looks(Box("Block " + std::to_string(i + 1), blocks.transform(), a.blocks[i].centre,
                  a.blocks[i].size),
              kBlockColor);

    engine::GameObject& holes = world.CreateObject("Holes", &root.transform());
    for (size_t i = 0; i < a.holes.size(); ++i) {
        engine::GameObject& hole = Box("Hole " + std::to_string(i + 1), holes.transform(),
                                       a.holes[i], {kHoleSize, 1, kHoleSize});
        hole.layer(GuyLayers::kHole);
        auto& area = *hole.GetComponent<engine::BoxCollider>();
        area.isTrigger(true);
        area.center({0, 0.5f, 0});
        HoleLooks(hole);
    }

    engine::GameObject& births = world.CreateObject("Births", &root.transform());
    auto& controller = root.AddComponent<LevelController>();
    for (size_t i = 0; i < a.births.size(); ++i) {
        engine::GameObject& place =
            world.CreateObject("Birth " + std::to_string(i + 1), &births.transform());
        place.transform().localPosition(a.births[i]);
        // Facing the middle: the random turn at the spawn replaces it, but a level viewed
        // in the editor reads better so.
        const Vector3 p = a.births[i];
        place.transform().localEulerAngles(
            {0, std::atan2(-p.x, -p.z) * 180 / std::numbers::pi_v<float>, 0});
        controller.bornPlaces.emplace_back(&place.transform());
        // A faint ring where a guy comes back.
        engine::MeshRenderer& mark = Shape("Mark", place.transform(), {0, 0.003f, 0},
                                           engine::MeshKind::Cylinder, kMarkColor);
        mark.radius = 0.45f;
        mark.height = 0.006f;
    }
    world.CreateObject("BornPlace", &root.transform());

    json node = WriteObjectTree(root);
    // Named by path, not loaded: the setting leads to the guy templates, which need the
    // whole game registered, and the arenas do not.
    for (json& c : node.at("components"))
        if (c.at("type") == "LevelController") c["setting"] = "settings/level";
    for (json& hole : node.at("children"))
        if (hole.at("name") == "Holes")
            for (json& h : hole.at("children"))
                h["components"].push_back(
                    {{"type", "ScoreHole"},
                     {"waitTime", 1},
                     {"layer", 1 << GuyLayers::kGuy},
                     {"score", 3},
                     {"puff", "Holes/" + h.at("name").get<std::string>() + "/Puff"}});
    return {{"template", node}};
}

std::vector<Vector3> Ring(float radius, float startDegrees) {
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        const float a =
            (startDegrees + 45.0f * static_cast<float>(i)) * std::numbers::pi_v<float> / 180;
        out.push_back({std::round(radius * std::sin(a) * 100) / 100, 0,
                       std::round(radius * std::cos(a) * 100) / 100});
    }
    return out;
}

std::vector<Arena> Arenas() {
    std::vector<Arena> out;
    // A square yard: two holes in opposite corners, four low blocks round the middle.
    out.push_back({"templates/levels/square_yard",
                   "Square Yard",
                   16,
                   16,
                   {{{3, 0.6f, 0}, {1.2f, 1.2f, 1.2f}},
                    {{-3, 0.6f, 0}, {1.2f, 1.2f, 1.2f}},
                    {{0, 0.6f, 3}, {1.2f, 1.2f, 1.2f}},
                    {{0, 0.6f, -3}, {1.2f, 1.2f, 1.2f}}},
                   {{5, 0, 5}, {-5, 0, -5}},
                   Ring(6.5f, 22.5f)});
    // A long hall split along its length by two walls, with gaps at the ends and in the
    // middle; a hole at each end and one in the middle gap.
    out.push_back({"templates/levels/long_hall",
                   "Long Hall",
                   28,
                   12,
                   {{{-5.5f, 0.6f, 0}, {7, 1.2f, 0.6f}}, {{5.5f, 0.6f, 0}, {7, 1.2f, 0.6f}}},
                   {{-11.5f, 0, 0}, {11.5f, 0, 0}, {0, 0, 0}},
                   {{-10.5f, 0, 3.5f},
                    {-3.5f, 0, 3.5f},
                    {3.5f, 0, 3.5f},
                    {10.5f, 0, 3.5f},
                    {10.5f, 0, -3.5f},
                    {3.5f, 0, -3.5f},
                    {-3.5f, 0, -3.5f},
                    {-10.5f, 0, -3.5f}}});
    // A ring round a tall block in the middle; a hole in each corner.
    out.push_back({"templates/levels/ring",
                   "Ring",
                   20,
                   20,
                   {{{0, 0.75f, 0}, {6, 1.5f, 6}}},
                   {{6.5f, 0, 6.5f}, {-6.5f, 0, 6.5f}, {-6.5f, 0, -6.5f}, {6.5f, 0, -6.5f}},
                   {{6.5f, 0, 2.5f},
                    {2.5f, 0, 6.5f},
                    {-2.5f, 0, 6.5f},
                    {-6.5f, 0, 2.5f},
                    {-6.5f, 0, -2.5f},
                    {-2.5f, 0, -6.5f},
                    {2.5f, 0, -6.5f},
                    {6.5f, 0, -2.5f}}});
    return out;
}

}  // namespace

std::vector<ArenaFile> ArenaTemplates() {
    std::vector<ArenaFile> out;
    for (const Arena& a : Arenas()) out.push_back({a.file, Build(a)});
    return out;
}

std::vector<ArenaFile> AllGeneratedFiles() {
    std::vector<ArenaFile> out{{"templates/guys/player", GuyTemplate(false)},
                               {"templates/guys/rival", GuyTemplate(true)}};
    for (ArenaFile& a : ArenaTemplates()) out.push_back(std::move(a));
    return out;
}

}  // namespace content_tools
