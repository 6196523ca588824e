#include "game/match/content_checks.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "engine/nav/baked_nav_mesh.h"
#include "engine/nav/level_geometry.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/puppet.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_build.h"
#include "engine/scene/game_object.h"
#include "game/guys/player_body.h"
#include "game/guys/radar_system.h"
#include "game/guys/score_hole.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "game/match/scene_settings.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/levels/level_controller_puzzle.h"
#include "toolkit/scoring/ui_score_list_view.h"

// The pick-up trigger and the holes are found by their registered type names: what a
// file can hold is what the registry knows.

namespace {

constexpr std::string_view kBodyHit = "BodyHit";
constexpr std::string_view kScoreHole = "ScoreHole";

// The template's objects, built without hooks for the length of a check.
class Scratch {
  public:
    explicit Scratch(const engine::Template& t)
        : file_(engine::Assets::FileOf(t.path())),
          build_(engine::ContentBuilder::Paths::FromTemplateRoot) {
        root_ = &build_.AddTemplate(t, nullptr);
        build_.ResolveReferences();
    }
    ~Scratch() { build_.Discard(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    engine::GameObject& root() const { return *root_; }
    const std::string& file() const { return file_; }
    // An object's path as the file names it: from the template root, "" for the root.
    std::string PathOf(const engine::GameObject& o) const {
        std::string path;
        for (const engine::Transform* t = &o.transform(); t && t != &root_->transform();
             t = t->parent())
            path = path.empty() ? t->name() : t->name() + "/" + path;
        return path;
    }
    [[noreturn]] void Fail(const engine::GameObject* at, std::string field,
                           std::string expected) const {
        throw engine::ContentError(file_, at ? PathOf(*at) : std::string(), std::move(field),
                                   std::move(expected));
    }

  private:
    std::string file_;
    engine::ContentBuilder build_;
    engine::GameObject* root_ = nullptr;
};

engine::Component* FindByType(const engine::GameObject& o, std::string_view type) {
    for (const auto& c : o.components())
        if (c->typeName() == type) return c.get();
    return nullptr;
}

template <class F>
void EachBelow(const engine::Transform& t, const F& f) {
    for (int i = 0; i < t.childCount(); ++i) {
        f(t.GetChild(i).gameObject());
        EachBelow(t.GetChild(i), f);
    }
}

// Templates added in code (Assets::Add) have a path too, but no file to name or build.
bool FromFile(const engine::Template& t) {
    std::error_code ec;
    return !t.path().empty() &&
           std::filesystem::is_regular_file(engine::Assets::Root() / (t.path() + ".json"), ec);
}

}  // namespace

void CheckGuyTemplate(const engine::Template& guy, GuyRole role) {
    if (!FromFile(guy)) return;
    const Scratch s(guy);
    const engine::Transform& root = s.root().transform();

    PlayerBody* body = nullptr;
    for (int i = 0; i < root.childCount() && !body; ++i)
        body = root.GetChild(i).gameObject().GetComponent<PlayerBody>();
    if (!body)
        s.Fail(nullptr, "PlayerBody",
               "the character object: a direct child of the template root with a PlayerBody (the "
               "roster finds a "
               "guy's birth place through that child's parent)");
    const engine::GameObject& character = body->gameObject();

    const bool rival = role == GuyRole::Rival;
    if (body->NPC != rival)
        s.Fail(&character, "NPC",
               rival ? "true: this template is spawned as a rival"
                     : "false: this template is spawned as the player");
    struct Part {
        bool present;
        const char* field;
        const char* what;
    };
    const Part parts[] = {
        {body->setting != nullptr, "setting", "the guy's GuySetting (its speeds and timings)"},
        {body->puppet.WasSet(), "puppet", "the ragdoll's Puppet"},
        {body->characterCtrl.WasSet(), "characterCtrl",
         "the guy's CharacterController (its capsule)"},
        {body->personController.WasSet(), "personController",
         "the ThirdPersonController that walks the guy"},
        {body->input.WasSet(), "input", "the MovementInput the controller reads"},
        {body->ani.WasSet(), "ani", "the guy's Animator"},
        {body->radar.WasSet(), "radar", "the guy's RadarSystem (its lock-on trigger)"},
        {body->leftJoint.WasSet(), "leftJoint",
         "the left hand's joint that holds a carried guy's foot"},
        {body->rightJoint.WasSet(), "rightJoint",
         "the right hand's joint that holds a carried guy's foot"},
        {body->leftFoot.WasSet(), "leftFoot",
         "the ragdoll's left foot body, where a carrier takes hold"},
        {body->rightFoot.WasSet(), "rightFoot",
         "the ragdoll's right foot body, where a carrier takes hold"},
        {body->hips.WasSet(), "hips", "the ragdoll's hips"},
        {!rival || body->agent.WasSet(), "agent",
         "a NavMeshAgent: a rival walks the navigation mesh"},
    };
    for (const Part& p : parts)
        if (!p.present) s.Fail(&character, p.field, p.what);

    // A radar blind to its guy's layer still locks on, but no rush ever follows.
    const RadarSystem& radar = *body->radar;
    if (!engine::LayerInMask(character.layer(), radar.layer))
        s.Fail(&radar.gameObject(), "layer",
               "a layer mask with the guy's layer " + std::to_string(character.layer()) +
                   " in it (the radar locks on guys' capsules), not " +
                   std::to_string(radar.layer));

    const engine::GameObject& puppet = body->puppet->gameObject();
    if (puppet.transform().parent() != &root)
        s.Fail(&character, "puppet",
               "the Puppet on a direct child of the template root, beside the character object, "
               "not on \"" +
                   s.PathOf(puppet) + "\"");
    if (puppet.transform().childCount() == 0 ||
        !puppet.transform().GetChild(0).gameObject().GetComponent<engine::Rigidbody>())
        s.Fail(&puppet, "children[0]",
               "the ragdoll's root body: a Rigidbody on the puppet object's first child (the guy "
               "floats out of "
               "the arena and comes back by it)");
    bool bodyHit = false;
    for (int i = 0; i < puppet.transform().childCount() && !bodyHit; ++i)
        bodyHit = FindByType(puppet.transform().GetChild(i).gameObject(), kBodyHit) != nullptr;
    if (!bodyHit)
        s.Fail(&puppet, std::string(kBodyHit),
               "a BodyHit on a direct child of the puppet's object (the trigger a fainted guy is "
               "picked up by)");
}

void CheckLevelTemplate(const engine::Template& level) {
    if (!FromFile(level)) return;
    const Scratch s(level);
    engine::Transform& root = s.root().transform();

    if (!Korvel::KorvelExtensions::FindChildByName(root, "BornPlace"))
        s.Fail(nullptr, "BornPlace", "an object named \"BornPlace\" below the level's root");

    const LevelController* controller = s.root().GetComponent<LevelController>();
    EachBelow(root, [&controller](const engine::GameObject& o) {
        if (!controller) controller = o.GetComponent<LevelController>();
    });
    if (!controller)
        s.Fail(nullptr, "LevelController",
               "a LevelController with the level's birth places (bornPlaces)");
    if (controller->bornPlaces.empty())
        s.Fail(&controller->gameObject(), "bornPlaces",
               "at least one birth place: one guy is spawned at each, the player at one of them");
    for (size_t i = 0; i < controller->bornPlaces.size(); ++i)
        if (!controller->bornPlaces[i].WasSet())
            s.Fail(&controller->gameObject(), "bornPlaces[" + std::to_string(i) + "]",
                   "a birth place, not null");

    int holes = 0;
    EachBelow(root, [&](const engine::GameObject& o) {
        const auto* hole = dynamic_cast<const ScoreHole*>(FindByType(o, kScoreHole));
        if (!hole) return;
        if (!engine::LayerInMask(GuyLayers::kGuy, hole->layer))
            s.Fail(&o, "layer",
                   "a layer mask with the guys' layer " + std::to_string(GuyLayers::kGuy) +
                       " in it (a hole times the carriers' capsules), not " +
                       std::to_string(hole->layer));
        bool trigger = false;
        for (const engine::Collider* c : o.GetComponents<engine::Collider>())
            trigger = trigger || c->isTrigger();
        if (!trigger)
            s.Fail(&o, std::string(kScoreHole),
                   "a trigger collider beside the ScoreHole: the hole's area, where a carrier "
                   "delivers");
        ++holes;
    });
    if (holes == 0)
        s.Fail(nullptr, std::string(kScoreHole),
               "at least one score hole: an object with a ScoreHole and a trigger collider "
               "(without one nobody "
               "can deliver a body)");
}

namespace {

// Levels whose check passed, remembered per template (a loaded template never changes).
std::vector<engine::Ref<const engine::Template>>& Playable() {
    static std::vector<engine::Ref<const engine::Template>> playable;
    return playable;
}

// A level's navigation bake, started on a thread of its own once the level's parts have
// passed: the bake is nearly all of a level's check, and a scene's levels bake side by
// side instead of one after another. The mesh is dropped again (the level's mesh in play
// is not touched); its tile stays in the bakes kept in memory, from which the level
// builder's bake of the same level is served.
struct PendingCheck {
    const engine::Template* level = nullptr;
    std::string file;
    std::future<void> bake;  // throws the bake's NavBakeError
};

std::optional<PendingCheck> StartPlayableCheck(const engine::Template& level) {
    if (!FromFile(level)) return std::nullopt;
    const auto known = [&level](const engine::Ref<const engine::Template>& r) {
        return r.Get() == &level;
    };
    if (std::any_of(Playable().begin(), Playable().end(), known)) return std::nullopt;

    CheckLevelTemplate(level);
    const Scratch s(level);
    const LevelController* controller =
        s.root().GetComponentInChildren<LevelController>(/*includeInactive=*/true);
    if (controller && !controller->setting)
        s.Fail(&controller->gameObject(), "setting",
               "the level's LevelSetting (the match length and the guy templates), not null");
    const auto refuse = [&s](const engine::NavBakeError& e) {
        s.Fail(nullptr, "navigation",
               std::string("solid colliders that bake a navigation mesh, the rivals' ground (") +
                   e.what() + ")");
    };
    // The geometry is gathered here, from the scratch objects; only Recast's work moves.
    engine::NavBakeInput input;
    try {
        input = engine::GatherLevelGeometry(s.root().transform());
    } catch (const engine::NavBakeError& e) {
        refuse(e);
    }
    PendingCheck check{&level, s.file(), {}};
    // Baked in place, when the call is made, where no thread can be had.
    check.bake = std::async(std::launch::async | std::launch::deferred,
                            [input = std::move(input), what = "level '" + s.root().name() + "'"] {
                                engine::BakedNavMesh::Bake(input, {}, what);
                            });
    return check;
}

// Waits for the bake: a level whose bake fails is refused naming its file.
void FinishPlayableCheck(PendingCheck& check) {
    try {
        check.bake.get();
    } catch (const engine::NavBakeError& e) {
        throw engine::ContentError(
            check.file, std::string(), "navigation",
            std::string("solid colliders that bake a navigation mesh, the rivals' ground (") +
                e.what() + ")");
    }
    std::erase_if(Playable(), [](const engine::Ref<const engine::Template>& r) { return !r; });
    Playable().emplace_back(check.level);
}

}  // namespace

void CheckPlayableLevel(const engine::Template& level) {
    if (std::optional<PendingCheck> check = StartPlayableCheck(level)) FinishPlayableCheck(*check);
}

namespace {

template <class T>
T* FindInScene(const std::vector<engine::GameObject*>& roots) {
    for (engine::GameObject* root : roots)
        if (T* t = root->GetComponentInChildren<T>(/*includeInactive=*/true)) return t;
    return nullptr;
}

}  // namespace

void CheckMatchScene(const std::vector<engine::GameObject*>& roots, const std::string& file) {
    const GameManager* manager = FindInScene<GameManager>(roots);
    if (!manager) return;
    const auto fail = [&file](const engine::Component& at, std::string field,
                              std::string expected) {
        throw engine::ContentError(file, at.gameObject().Path(), std::move(field),
                                   std::move(expected));
    };
    // Each of these leaves a match that never ends, never shows its result, or has nowhere
    // to put its level.
    if (!manager->map)
        fail(*manager, "GameManager.map",
             "the object the level is placed under (\"Map\"), not null");
    if (!manager->UiMap)
        fail(*manager, "GameManager.UiMap",
             "the UI root told when a match ends (\"UIMapNew\"), not null");
    if (!manager->timerView)
        fail(*manager, "GameManager.timerView",
             "the level timer (a UITimerView) that ends each match, not null");
    if (!manager->scoreListView)
        fail(*manager, "GameManager.scoreListView",
             "the live leaderboard (a UIScoreListView), not null");

    const Korvel::LevelControllerPuzzle* list = FindInScene<Korvel::LevelControllerPuzzle>(roots);
    if (!list)
        fail(
            *manager, "LevelControllerPuzzle",
            "a level list (LevelControllerPuzzle) in the scene: the GameManager builds its levels");
    const engine::GameObject* builder = list->gameCtrl.Get();
    if (!builder)
        fail(
            *list, "LevelControllerPuzzle.gameCtrl",
            "the object of the level builder (\"" + manager->gameObject().Path() + "\"), not null");
    if (!builder->GetComponent<Korvel::ILevelBuild>())
        fail(*list, "LevelControllerPuzzle.gameCtrl",
             "an object with a level builder (a GameManager), but \"" + builder->Path() +
                 "\" has none");
    if (list->levelList.empty())
        fail(*list, "LevelControllerPuzzle.levelList", "at least one level");
    if (!FindInScene<Korvel::DictPool>(roots))
        fail(*manager, "DictPool",
             "an object pool (DictPool) in the scene: every guy is spawned through it");

    // In play order: the first refusal is the one a player would have met first, so a
    // level's broken part waits for the bakes of the levels before it, any of which may
    // fail first. A refusal leaves no bake running: a future of std::async joins its
    // thread when it goes.
    std::vector<PendingCheck> checks;
    const auto finishAll = [&checks] {
        for (PendingCheck& c : checks) FinishPlayableCheck(c);
    };
    try {
        for (size_t i = 0; i < list->levelList.size(); ++i) {
            const Korvel::LevelItemPuzzle& level = list->levelList[i];
            if (!level.levelPrefab) {
                if (list->debugOpen) continue;
                fail(*list,
                     "LevelControllerPuzzle.levelList[" + std::to_string(i) + "].levelPrefab",
                     "the level's template, not null");
            }
            if (std::optional<PendingCheck> check = StartPlayableCheck(*level.levelPrefab))
                checks.push_back(std::move(*check));
        }
    } catch (...) {
        finishAll();
        throw;
    }
    finishAll();
}
