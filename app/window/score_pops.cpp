#include "app/window/score_pops.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/hud/ui_effect_controller.h"
#include "toolkit/scoring/score_manager.h"

namespace app {

namespace {

// The instance's own scale is what the fly-up grows it to and the strength of its shake, in
// metres: half a metre shakes the label without throwing it off its guy.
constexpr float kScale = 0.5f;
// 220 x 90 units at 0.02 of the instance's scale: 2.2 x 0.9 m at its own, the digits 0.7 m
// high, twice a name label's, so they read from the camera over the crowd.
constexpr float kWidth = 220, kHeight = 90, kUnitsToMetres = 0.02f;
// The game's camera looks down 50 degrees: the label leans back as much to face it.
constexpr float kCameraTilt = 50;
constexpr engine::Color kOwnColor{1.f, 0.84f, 0.25f, 1}, kRivalColor{1, 1, 1, 1};

engine::GameObject& BuildPop(engine::Transform* parent) {
    engine::World& world = engine::World::Get();
    engine::GameObject& pop = world.CreateObject(kScorePop, parent);
    pop.transform().localScale({kScale, kScale, kScale});

    engine::GameObject& label = world.CreateObject("Label", &pop.transform());
    label.transform().localScale({kUnitsToMetres, kUnitsToMetres, kUnitsToMetres});
    label.transform().localRotation(engine::QuaternionFromEuler({kCameraTilt, 0, 0}));
    label.AddComponent<engine::RectTransform>().sizeDelta = {kWidth, kHeight};
    label.AddComponent<engine::Canvas>().renderMode = engine::RenderMode::WorldSpace;

    engine::GameObject& points = world.CreateObject("Points", &label.transform());
    engine::Text& text = points.AddComponent<engine::Text>();
    text.fontSize = 72;
    text.fontStyle = engine::FontStyle::Bold;
    text.alignment = engine::TextAnchor::MiddleCenter;
    text.raycastTarget = false;
    engine::Shadow& shadow = points.AddComponent<engine::Shadow>();
    shadow.effectColor = {0, 0, 0, 0.6f};
    shadow.effectDistance = {3, -4};
    return pop;
}

// The controller's slot for the pop, added when the scene's controller has none.
int32_t PopIndex(Korvel::UIEffectController& effects) {
    engine::Template* pop = &ScorePops::Template();
    const auto it = std::find(effects.effect.begin(), effects.effect.end(), pop);
    if (it != effects.effect.end()) return static_cast<int32_t>(it - effects.effect.begin());
    effects.effect.push_back(pop);
    return static_cast<int32_t>(effects.effect.size() - 1);
}

void Pop(engine::Transform& guy, int32_t points, bool own) {
    // A scene without a pool has nowhere to keep them: no pop rather than a broken frame.
    if (!Korvel::DictPool::instance.Get()) return;
    Korvel::UIEffectController& effects = Korvel::UIEffectController::Instance();
    engine::GameObject& pop = effects.Create(PopIndex(effects));
    if (engine::Text* text = pop.GetComponentInChildren<engine::Text>(true)) {
        text->text(fmt::format("+{}", points));
        text->color(own ? kOwnColor : kRivalColor);
    }
    Korvel::UIEffectController::EffectToFlowingToSky(
        pop, guy.position() + engine::Vector3{0, kScorePopHeight, 0}, kScorePopSeconds);
}

}  // namespace

engine::Template& ScorePops::Template() {
    static const std::unique_ptr<engine::Template> pop =
        engine::Template::FromBuilder(kScorePop, BuildPop);
    return *pop;
}

void ScorePops::Frame() {
    std::erase_if(seen_, [](const Seen& s) { return !s.guy; });
    const Korvel::ScoreManager* scores = Korvel::ScoreManager::instance.Get();
    if (!scores) return;
    for (const Korvel::PlayerScoreRow& row : scores->Players()) {
        engine::Transform* guy = row->player.Get();
        if (!guy) continue;
        const auto it = std::find_if(seen_.begin(), seen_.end(),
                                     [&](const Seen& s) { return s.guy == row->player; });
        if (it == seen_.end()) {
            // First seen: what it has is no news.
            seen_.push_back({row->player, row->score});
            continue;
        }
        if (row->score > it->score) Pop(*guy, row->score - it->score, row->protagonist);
        it->score = row->score;
    }
}

}  // namespace app
