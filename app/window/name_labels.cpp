#include "app/window/name_labels.h"

#include <algorithm>
#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/guys/player_body.h"
#include "game/match/player_controller.h"
#include "toolkit/hud/ui_look_at_camera.h"
#include "toolkit/hud/ui_show_name.h"

namespace app {

namespace {

// 1.6 x 0.4 m over the head, clear of the guy's body below it; a nickname too long for it
// at the size that reads from the game's camera is set smaller on one line, never broken.
constexpr float kWidth = 160, kHeight = 40, kUnitsToMetres = 0.01f, kHeadHeight = 2.1f;
// The game's camera looks down 50 degrees: the label leans back as much to face it.
constexpr float kCameraTilt = 50;

void AddLabel(PlayerBody& guy) {
    engine::World& world = engine::World::Get();
    engine::GameObject& label = world.CreateObject(kNameLabel, &guy.transform());
    label.transform().localPosition({0, kHeadHeight, 0});
    label.transform().localScale({kUnitsToMetres, kUnitsToMetres, kUnitsToMetres});
    label.AddComponent<engine::RectTransform>().sizeDelta = {kWidth, kHeight};
    label.AddComponent<engine::Canvas>().renderMode = engine::RenderMode::WorldSpace;
    label.AddComponent<Korvel::UiLookAtCamera>().x = kCameraTilt;

    engine::Image& panel =
        world.CreateObject("Panel", &label.transform()).AddComponent<engine::Image>();
    panel.color({0, 0, 0, 0.45f});
    panel.cornerRadius = 12;
    panel.raycastTarget = false;

    engine::Text& text =
        world.CreateObject("Name", &label.transform()).AddComponent<engine::Text>();
    text.fontSize = 28;
    text.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    text.resizeTextForBestFit = true;
    text.resizeTextMinSize = 12;
    text.resizeTextMaxSize = 28;
    text.fontStyle = engine::FontStyle::Bold;
    text.alignment = engine::TextAnchor::MiddleCenter;
    text.raycastTarget = false;
    if (guy.NPC) {
        text.color({1.f, 0.84f, 0.82f, 1});
        // The guy's object name is its nickname once it has started; the player's is
        // "Player", which is no name to show a person, so theirs is set here instead.
        auto& show = label.AddComponent<Korvel::UIShowName>();
        show.nameText = &text;
        show.target = &guy.transform();
        text.text(guy.gameObject().name());
    } else {
        text.color({0.78f, 0.86f, 1.f, 1});
        text.text("You");
    }
}

}  // namespace

void AddNameLabels() {
    for (PlayerBody* guy : engine::World::Get().FindObjectsByType<PlayerBody>(false)) {
        // Not named until its first frame: a guy joins the players as it takes its name.
        const auto& named = PlayerController::Players;
        if (std::none_of(named.begin(), named.end(),
                         [guy](const engine::Ref<PlayerBody>& p) { return p.Get() == guy; }))
            continue;
        if (guy->transform().Find(kNameLabel)) continue;
        AddLabel(*guy);
    }
}

}  // namespace app
