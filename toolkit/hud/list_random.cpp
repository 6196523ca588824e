/*
 * Declares a list input and an output whose callback reads the list and draws an index each time a
 * value is asked for.
 */
#include "toolkit/hud/list_random.h"

#include "engine/core/random.h"
#include "engine/graph/value.h"

namespace Korvel {

void ListRandom::Definition() {
    list = &AddValueInput<engine::graph::ValueList>("list");
    one = &AddValueOutput("one", engine::graph::ValueType::Any, [this](engine::graph::Flow& f) {
        const engine::graph::ValueList values = f.Read<engine::graph::ValueList>(*list);
        // Checked before the draw, since an empty list has no index that could be read.
        if (values.items.empty())
            throw engine::graph::GraphError("input \"list\" is empty: there is nothing to pick");
        const int32_t count = static_cast<int32_t>(values.items.size());
        return values.items[static_cast<size_t>(engine::Random::Range(0, count))];
    });
}

}  // namespace Korvel
