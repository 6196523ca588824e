// The random props: one child switched on from the shared source (the same for the same
// seed, every child in time), a material drawn into the renderer's slot, and what each
// does with nothing to draw from.

#include <set>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "tests/toolkit/props/props_fixture.h"
#include "toolkit/props/random_active_child.h"
#include "toolkit/props/random_materals.h"

namespace props_test {
namespace {

// The fixture builds a parent with three children for the child picker and offers helpers that
// read back which children are on and how many errors were logged. The props draw during the first
// frame, so a test that depends on the draw seeds the shared random source beforehand, runs the
// frame and then reads the result. Tests that loop destroy their object at the end of each pass,
// which keeps the passes apart.
class RandomPropsTest : public PropsTest {
  protected:
    // Three children, the first already on, the others off.
    RandomActiveChild& Variants() {
        engine::GameObject& o = world.CreateObject("Crates");
        for (const char* name : {"A", "B", "C"})
            world.CreateObject(name, &o.transform()).SetActive(name[0] == 'A');
        return o.AddComponent<RandomActiveChild>();
    }
    // Collects the names of the direct children whose own switch is on. The set is sorted by name,
    // which the test below relies on.
    static std::set<std::string> On(engine::Transform& parent) {
        std::set<std::string> on;
        for (int i = 0; i < parent.childCount(); ++i)
            if (parent.GetChild(i).gameObject().activeSelf()) on.insert(parent.GetChild(i).name());
        return on;
    }
    static int Errors(const engine::LogCapture& log) {
        int n = 0;
        // The comparison adds 1 for an error and 0 for any other level, so warnings and plain
        // messages do not count.
        for (const engine::LogEntry& e : log.entries()) n += e.level == engine::LogLevel::Error;
        return n;
    }
};

TEST_F(RandomPropsTest, OneChildIsSwitchedOnAndTheOthersKeepTheirState) {
    std::set<std::string> chosen;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        engine::Random::InitState(seed);
        RandomActiveChild& prop = Variants();
        Frames(1);
        const std::set<std::string> on = On(prop.transform());
        EXPECT_TRUE(on.count("A"));  // on before, on still
        EXPECT_LE(on.size(), 2u);
        // With two children on, "A" sorts first and the next name is the drawn one: {"A", "C"}
        // gives "C". With only one on, the draw fell on "A", which was on already.
        chosen.insert(on.size() == 2 ? *std::next(on.begin()) : "A");
        world.DestroyImmediate(prop.gameObject());
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"A", "B", "C"}));
}

TEST_F(RandomPropsTest, TheSameSeedSwitchesTheSameChildOn) {
    std::set<std::string> first, second;
    for (std::set<std::string>* out : {&first, &second}) {
        // Seeded again in each pass, because the first draw has moved the shared source on and the
        // second would otherwise start from a different state.
        engine::Random::InitState(42);
        RandomActiveChild& prop = Variants();
        Frames(1);
        *out = On(prop.transform());
        world.DestroyImmediate(prop.gameObject());
    }
    EXPECT_EQ(first, second);
}

TEST_F(RandomPropsTest, AVariationWithoutChildrenReportsItAndTheFrameGoesOn) {
    world.CreateObject("Empty").AddComponent<RandomActiveChild>();
    engine::LogCapture log;
    // Two frames but one expected error: the report must not come back in the next frame.
    Frames(2);
    EXPECT_EQ(Errors(log), 1);
}

struct MaterialCase {
    const char* name;
    int32_t index;
    bool replaced;
};

TEST_F(RandomPropsTest, AMaterialFromTheListGoesIntoTheSlot) {
    const MaterialCase cases[] = {{"slot 0", 0, true}, {"past the renderer's one slot", 1, false}};
    for (const MaterialCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject& o = world.CreateObject("Crate");
        auto& renderer = o.AddComponent<engine::MeshRenderer>();
        // White is in neither list entry, so a replaced material can be told from an untouched
        // one.
        renderer.material.color = engine::Color::White();
        auto& prop = o.AddComponent<RandomMaterals>();
        engine::Material red, blue;
        red.color = engine::Color::Red();
        blue.color = engine::Color::Blue();
        prop.materials = {red, blue};
        prop.renderer = &renderer;
        prop.index = c.index;
        Frames(1);
        const engine::Color now = renderer.material.color;
        if (c.replaced)
            EXPECT_TRUE(now == engine::Color::Red() || now == engine::Color::Blue());
        else
            EXPECT_EQ(now, engine::Color::White());
        world.DestroyImmediate(o);
    }
}

TEST_F(RandomPropsTest, NothingToDrawFromReportsItAndLeavesTheRendererAlone) {
    struct Case {
        const char* name;
        bool materials;
        bool renderer;
        int32_t index;
    };
    // Each row spoils exactly one input and keeps the other two usable, so the single error can
    // only stem from that one.
    const Case cases[] = {{"no materials", false, true, 0},
                          {"no renderer", true, false, 0},
                          {"a negative slot", true, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject& o = world.CreateObject("Crate");
        auto& renderer = o.AddComponent<engine::MeshRenderer>();
        auto& prop = o.AddComponent<RandomMaterals>();
        if (c.materials) {
            prop.materials.resize(1);
            // Red, so that a material applied by mistake would show against the white expected
            // below.
            prop.materials[0].color = engine::Color::Red();
        }
        // When this is skipped, a renderer still sits on the same object, and the colour check
        // shows that the prop does not pick it up by itself.
        if (c.renderer) prop.renderer = &renderer;
        prop.index = c.index;
        engine::LogCapture log;
        Frames(1);
        EXPECT_EQ(Errors(log), 1);
        EXPECT_EQ(renderer.material.color, engine::Color::White());
        world.DestroyImmediate(o);
    }
}

}  // namespace
}  // namespace props_test
