// Typed reads of graph values: what fits where, and what a refusal says.

#include "engine/graph/value.h"

#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace engine::graph {
namespace {

// Values are made from plain data or object references and read back with As<T>(), which returns
// the converted value or throws a GraphError naming the wanted and the actual type. Refused reads
// sit in a table with their exact messages and run through one loop. The reference test resets the
// engine first, since it needs real objects in a world.
TEST(GraphValue, TypedReadsTakeWhatFitsAndRefuseTheRest) {
    EXPECT_EQ(Value(true).As<bool>(), true);
    EXPECT_EQ(Value(3).As<int32_t>(), 3);
    EXPECT_EQ(Value(3).As<float>(), 3.f) << "an int is read as a float";
    EXPECT_EQ(Value(2.5).As<float>(), 2.5f);
    EXPECT_EQ(Value("Go").As<std::string>(), "Go");
    EXPECT_EQ(Value(Vector3(1, 2, 3)).As<Vector3>(), Vector3(1, 2, 3));

    struct Refusal {
        Value value;
        // Each read asks for a different type, so it is wrapped in a function that one loop can
        // call.
        std::function<void(const Value&)> read;
        const char* message;
    };
    // An int widens to a float, but 1.5 is not cut to an int, nor is 1 taken as a bool.
    const Refusal refusals[] = {
        {Value(1), [](const Value& v) { v.As<bool>(); }, "expected a bool, not an int (1)"},
        {Value(1.5f), [](const Value& v) { v.As<int32_t>(); },
         "expected an int, not a float (1.5)"},
        {Value(), [](const Value& v) { v.As<std::string>(); }, "expected a string, not none"},
        {Value("x"), [](const Value& v) { v.As<Ref<Transform>>(); },
         "expected a Transform, not a string (x)"},
    };
    for (const Refusal& r : refusals) {
        try {
            r.read(r.value);
            ADD_FAILURE() << "read " << r.value;
        } catch (const GraphError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

TEST(GraphValue, AReferenceReadsAsAnObjectOrItsTransformAndNoneAsEmpty) {
    ResetEngine();
    GameObject& guy = World::Get().CreateObject("Guy");
    EXPECT_EQ(Value(&guy).As<Ref<Transform>>().Get(), &guy.transform());
    EXPECT_EQ(Value(&guy.transform()).As<Ref<GameObject>>().Get(), &guy);
    EXPECT_EQ(Value().As<Ref<Transform>>().Get(), nullptr);
    EXPECT_EQ(Value(&guy).ToString(), "Guy");

    // `guy` is gone after this, so the last check uses an empty reference of its own.
    World::Get().DestroyImmediate(guy);
    EXPECT_EQ(Value(Ref<GameObject>()).ToString(), "null");
}

}  // namespace
}  // namespace engine::graph
