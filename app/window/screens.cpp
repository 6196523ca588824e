#include "app/window/screens.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/guys/player_body.h"

namespace app {

namespace {

constexpr float kFadeSeconds = 0.25f;
constexpr const char* kPages[] = {"StartPage", "HUD", "ResultPage"};

bool SubmitPressed() {
    using engine::Input;
    using engine::KeyCode;
    return Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space) ||
           Input::GetKeyDown(KeyCode::GamepadA) || Input::GetKeyDown(KeyCode::GamepadStart);
}

// The page that shows: the HUD while a match runs; the result page once the result view has
// filled it at the end of one (a new scene starts it empty); else the start page.
const char* PageShown(engine::Transform& ui) {
    if (GuyGameRunning()) return "HUD";
    if (engine::Transform* ranking = ui.Find("ResultPage/Ranking"))
        if (const auto* text = ranking->gameObject().GetComponent<engine::Text>();
            text && !text->text().empty())
            return "ResultPage";
    return "StartPage";
}

}  // namespace

void Screens::OnUpdate(float) {
    engine::GameObject* root = engine::World::Get().Find("UIMapNew");
    if (!root) return;
    const char* shown = PageShown(root->transform());
    const float step = engine::Time::unscaledDeltaTime() / kFadeSeconds;
    engine::GameObject* onScreen = nullptr;
    for (const char* name : kPages) {
        engine::Transform* page = root->transform().Find(name);
        if (!page) continue;
        auto* group = page->gameObject().GetComponent<engine::CanvasGroup>();
        if (!group) continue;
        const bool on = std::string_view(name) == shown;
        const float target = on ? 1.0f : 0.0f;
        const float alpha = group->alpha();
        group->alpha(alpha < target ? std::min(alpha + step, target)
                                    : std::max(alpha - step, target));
        group->interactable = group->blocksRaycasts = on;
        if (on) onScreen = &page->gameObject();
    }
    if (!keysPress || !onScreen || !SubmitPressed()) return;
    for (engine::Button* button : onScreen->GetComponentsInChildren<engine::Button>())
        if (button->Press()) break;
}

}  // namespace app
