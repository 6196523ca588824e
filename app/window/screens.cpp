/*
 * Each update finds the pages afresh by name, picks at most one as on screen and writes the flags
 * of the groups it found from that choice. The submit keys are tested last, against the same page.
 * No page is remembered between updates.
 */
#include "app/window/screens.h"

#include <iterator>

#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/selectable.h"

namespace app {

namespace {

constexpr const char* kPages[] = {"StartPage", "HUD", "ResultPage"};
// Below this a page is on its way out, or not yet in enough to be read.
constexpr float kShownAlpha = 0.5f;

bool SubmitPressed() {
    using engine::Input;
    using engine::KeyCode;
    return Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space) ||
           Input::GetKeyDown(KeyCode::GamepadA) || Input::GetKeyDown(KeyCode::GamepadStart);
}

}  // namespace

void Screens::OnUpdate(float) {
    engine::GameObject* root = engine::World::Get().Find("UIMapNew");
    if (!root) return;
    engine::CanvasGroup* groups[std::size(kPages)] = {};
    engine::GameObject* onScreen = nullptr;
    float best = kShownAlpha;
    for (size_t i = 0; i < std::size(kPages); ++i) {
        engine::Transform* page = root->transform().Find(kPages[i]);
        if (!page) continue;
        // Stored before the active check, so an inactive page's group is still switched off below.
        groups[i] = page->gameObject().GetComponent<engine::CanvasGroup>();
        if (!groups[i] || !page->gameObject().activeInHierarchy()) continue;
        // A tie goes to the later name: StartPage and HUD both at 0.5 choose HUD.
        if (groups[i]->alpha() >= best) {
            best = groups[i]->alpha();
            onScreen = &page->gameObject();
        }
    }
    // With no page at half opacity onScreen stays null, and every group found is switched off.
    for (engine::CanvasGroup* group : groups)
        if (group) group->interactable = group->blocksRaycasts = &group->gameObject() == onScreen;
    if (!keysPress || !onScreen || !SubmitPressed()) return;
    // A button whose Press returns false passes the key to the next; one press at most succeeds.
    for (engine::Button* button : onScreen->GetComponentsInChildren<engine::Button>())
        if (button->Press()) break;
}

}  // namespace app
