/*
 * Moves a list of transforms between two sets of world positions, paired by index, as a toggle
 * changes. OnValidate finds the toggle, Start checks the setup, records where the items stand and
 * subscribes, and ChangeOpen then does the moving on each change.
 */
#include "toolkit/hud/ui_move_down.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/toggle.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {

void UIMoveDown::OnValidate() {
    engine::World& world = engine::World::Get();
    engine::GameObject* map = world.Find("UIMap");
    if (!map) map = world.Find("UIMapNew");
    if (!map) return;
    engine::Transform* found =
        KorvelExtensions::FindChildByName(map->transform(), "ToggleUIMoveDown");
    if (!found) return;
    // An object of that name without a Toggle changes nothing: the old reference stays and the
    // object is not switched on.
    if (engine::Toggle* t = found->gameObject().GetComponent<engine::Toggle>()) {
        toggle = t;
        found->gameObject().SetActive(true);
    }
}

void UIMoveDown::Start() {
    const std::string who = "UIMoveDown \"" + gameObject().Path() + "\"";
    engine::Toggle* t = toggle.Get();
    if (!t) throw std::runtime_error(who + " has no toggle");
    // Spare positions are accepted and ignored: 3 items with 4 positions pass, 3 with 2 throw.
    if (positions.size() < list.size())
        throw std::runtime_error(fmt::format("{} has {} items in list but {} positions", who,
                                             list.size(), positions.size()));
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]) throw std::runtime_error(fmt::format("{}: list[{}] is not set", who, i));

    // Fields carries olds too, so it may already hold entries; appending to those would break the
    // index pairing with list.
    olds.clear();
    for (const engine::Ref<engine::Transform>& item : list) olds.push_back(item->position());
    // Through a reference: the toggle may outlive this component.
    t->onValueChanged().AddListener([self = engine::Ref<UIMoveDown>(this)](bool on) {
        if (UIMoveDown* move = self.Get()) move->ChangeOpen(on);
    });
}

void UIMoveDown::ChangeOpen(bool on) {
    for (size_t i = 0; i < list.size(); ++i) {
        engine::Transform* item = list[i].Get();
        if (!item) continue;
        // The vectors are public and may change size after Start, so each index is checked again;
        // an item without an entry stays put.
        if (on && i < positions.size()) item->position(positions[i]);
        if (!on && i < olds.size()) item->position(olds[i]);
    }
}

void UIMoveDown::Fields(engine::FieldVisitor& v) {
    v("toggle", toggle);
    v("list", list);
    v("positions", positions);
    v("olds", olds);
}

}  // namespace Korvel
