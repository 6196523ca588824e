/*
 * Swaps two scene objects by switching them active and inactive: Start settles the pair, then
 * Update moves both and lets the press and release edges flip which one is active.
 */
#include "toolkit/hud/video_hand_ctr.h"

#include <stdexcept>

#include "engine/input/input.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/ui/pointer.h"

namespace Korvel {

void VideoHandCtr::Start() {
    if (!handsUp || !handsDown)
        throw std::runtime_error("VideoHandCtr \"" + gameObject().Path() + "\" has no " +
                                 (handsUp ? "handsDown" : "handsUp"));
    Show(handsUp.Get(), true);
    Show(handsDown.Get(), false);
}

void VideoHandCtr::Update() {
    const engine::Vector2 pointer = engine::Pointer::position();
    // The hidden hand moves too, so the one a press reveals already sits under the pointer.
    for (engine::Transform* hand : {handsUp.Get(), handsDown.Get()})
        if (hand) hand->position({pointer.x, pointer.y, hand->position().z});
    if (engine::Input::GetPointerDown()) {
        Show(handsDown.Get(), true);
        Show(handsUp.Get(), false);
    }
    // Tested after the press, so when both come in one frame the release has the last word.
    if (engine::Input::GetPointerUp()) {
        Show(handsUp.Get(), true);
        Show(handsDown.Get(), false);
    }
}

void VideoHandCtr::Show(engine::Transform* hand, bool show) {
    if (hand) hand->gameObject().SetActive(show);
}

void VideoHandCtr::Fields(engine::FieldVisitor& v) {
    v("handsUp", handsUp);
    v("handsDown", handsDown);
}

}  // namespace Korvel
