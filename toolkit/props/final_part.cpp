/*
 * Filters trigger entries by layer with CompareLayer and invokes the shared GameWinOrFail event
 * for those that match.
 */
#include "toolkit/props/final_part.h"

#include "engine/scene/fields.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/korvel_extensions_scene.h"

void FinalPart::Fields(engine::FieldVisitor& v) {
    v("layer", layer);
}

void FinalPart::OnTriggerEnter(engine::Collider& other) {
    if (Korvel::KorvelExtensions::CompareLayer(layer, other))
        Korvel::EventManager::GameWinOrFail.Invoke(true);
}
