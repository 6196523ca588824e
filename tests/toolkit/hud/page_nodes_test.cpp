// The page animations of the UI graphs: where each takes a panel, when the flow goes on
// after it, and what it refuses.

#include "toolkit/hud/page_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "tests/toolkit/hud/hud_fixture.h"

namespace Korvel::hud_test {
namespace {

using engine::Vector3;
using engine::graph::Value;

// Drives graphs holding one page node against a small canvas and checks the panel between frames.
// A case builds its graph with NodeGraph, hands the panel over with Go, then steps time with
// Frames; the frame numbers at which the flow goes on past the node collect in reached. The
// default length of 0.25 s is 15 frames, which is where the frame counts in the cases come from.
// SetUp has to run before a case touches canvas, page or group, since they are null until then.
class PageNodes : public HudTest {
  protected:
    // "Canvas" (1080 x 1920) holding "Page", opaque, at full size and in place.
    void SetUp() override {
        HudTest::SetUp();
        canvas = &Object("Canvas");
        canvas->AddComponent<engine::CanvasScaler>().referenceResolution = {1080, 1920};
        page = &Object("Page", canvas);
        group = &page->AddComponent<engine::CanvasGroup>();
    }

  public:  // for the cases' lambdas
    engine::Transform& Page() { return page->transform(); }

    engine::GameObject* canvas = nullptr;
    engine::GameObject* page = nullptr;
    engine::CanvasGroup* group = nullptr;
};

struct MoveCase {
    const char* type;
    bool in;
    Vector3 end;
    friend void PrintTo(const MoveCase& c, std::ostream* os) {
        *os << c.type << (c.in ? " in" : " out");
    }
};

class PageMove : public PageNodes, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PageMove, MovesOutByTheCanvasReferenceResolutionOrInToTheOrigin) {
    const MoveCase& c = GetParam();
    // Starting off the origin on both axes shows that the end is an absolute position, not an
    // offset from the start, and that y is brought to its end as well.
    Page().localPosition({100, 50, 0});
    auto& machine =
        NodeGraph(std::string(R"({"id": "n", "node": "DoPageMove", "settings": {"type": ")") +
                  c.type + R"("}, "inputs": {"InOrOut": )" + (c.in ? "true" : "false") + "}}");
    Go(machine, Value(&Page()));
    // For Right going out, x after 8 frames is 100 - 1180 * 8/15, about -529.3, and y is 50 - 50 *
    // 8/15, about 23.3.
    Frames(8);
    // Linear by default: about half way after 0.13 s of 0.25.
    const Vector3 halfway = Vector3{100, 50, 0} + (c.end - Vector3{100, 50, 0}) * (8.0f / 15.0f);
    EXPECT_NEAR(glm::length(Page().localPosition() - halfway), 0, 0.01f);
    // 8 + 7 = 15 frames complete the 0.25 s, so the end must be met exactly, without a tolerance.
    Frames(7);
    EXPECT_EQ(Page().localPosition(), c.end);
}

// The name is the side the panel lies on before it comes in, so going out by Right runs towards
// negative x. Coming in ends at the origin whatever the type.
INSTANTIATE_TEST_SUITE_P(Cases, PageMove,
                         ::testing::Values(MoveCase{"Right", false, {-1080, 0, 0}},
                                           MoveCase{"Top", false, {0, 1920, 0}},
                                           MoveCase{"Left", false, {1080, 0, 0}},
                                           MoveCase{"Bottom", false, {0, -1920, 0}},
                                           MoveCase{"Bottom", true, {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             return std::string(info.param.type) + (info.param.in ? "In" : "Out");
                         });

TEST_F(PageNodes, APanelWithoutAParentIsMeasuredByTheScalerOnItself) {
    engine::GameObject& lone = Object("Lone");
    // A size unlike the fixture's canvas: an end at y = 600 can come only from this scaler, not
    // from the 1920 of "Canvas".
    lone.AddComponent<engine::CanvasScaler>().referenceResolution = {800, 600};
    auto& machine = NodeGraph(
        R"({"id": "n", "node": "DoPageMove", "settings": {"type": "Top"}, "inputs": {"InOrOut": false, "time": 0}})");
    Go(machine, Value(&lone.transform()));
    Frames(1);
    EXPECT_EQ(lone.transform().localPosition(), Vector3(0, 600, 0));
}

TEST_F(PageNodes, AMoveTypeOutsideTheEnumerationMovesToTheOriginWithoutAScaler) {
    engine::GameObject& lone = Object("Lone");
    lone.transform().localPosition({5, 5, 5});
    auto& machine =
        NodeGraph(R"({"id": "n", "node": "DoPageMove", "inputs": {"InOrOut": false, "time": 0}})");
    // The type is written into the running instance's node, after the graph is built and before
    // Go, because the settings name types by word and 9 has none.
    machine.instance()->Find<DoPageMove>("n")->type = static_cast<MoveType>(9);
    Go(machine, Value(&lone.transform()));
    Frames(1);
    EXPECT_EQ(lone.transform().localPosition(), Vector3(0, 0, 0));
}

TEST_F(PageNodes, AFadeOutThatWaitsGoesOnOnlyOnceTheOpacityHasReachedZero) {
    auto& machine = NodeGraph(
        R"({"id": "n", "node": "DoPageFade", "settings": {"type": "Out"}, "inputs": {"immediately": false}})");
    // Read before Go, so that the frame counts below are measured from the frame in which the flow
    // enters the node.
    const uint64_t entered = Frame();
    Go(machine, Value(&Page()));
    uint64_t zeroAt = 0;
    // 40 frames run well past the 15 of the fade, so a second pass of the flow would show up in
    // reached.
    for (int f = 0; f < 40; ++f) {
        Frames(1);
        // Zero stands for "not seen yet", and only the first frame at opacity 0 is kept. It is set
        // before the check below, which therefore covers just the frames with some opacity left.
        if (zeroAt == 0 && group->alpha() == 0) zeroAt = Frame();
        if (zeroAt == 0) {
            EXPECT_TRUE(reached.empty()) << "went on at opacity " << group->alpha();
        }
    }
    EXPECT_EQ(zeroAt, entered + 15) << "0.25 s";
    EXPECT_EQ(reached, (std::vector<uint64_t>{zeroAt + 1})) << "once, in the next routine step";
}

// With `immediately` the flow goes on at once and only then: the flow after the node does
// not run a second time when the tween ends.
TEST_F(PageNodes, ImmediatelyGoesOnInTheEnteringFlowAndOnlyThere) {
    // The fixture's panel is opaque, so without this the fade in would have nothing to do and the
    // final opacity of 1 would prove nothing.
    group->alpha(0);
    auto& machine = NodeGraph(R"({"id": "n", "node": "DoPageFade", "settings": {"type": "In"}})");
    const uint64_t entered = Frame();
    Go(machine, Value(&Page()));
    // No frame has run since Go, so the flow must have gone on inside that call.
    EXPECT_EQ(reached, std::vector<uint64_t>{entered});
    Frames(30);
    EXPECT_EQ(group->alpha(), 1) << "the tween ran out all the same";
    EXPECT_EQ(reached, std::vector<uint64_t>{entered});
}

TEST_F(PageNodes, AScaleInGrowsAPanelFromNothingLinearlyWithTheDefaults) {
    Page().localScale({0, 0, 0});
    auto& machine = NodeGraph(R"({"id": "n", "node": "DoPageScale", "settings": {"type": "In"}})");
    Go(machine, Value(&Page()));
    for (int f = 1; f <= 15; ++f) {
        Frames(1);
        // Linear growth gives f/15, for example 0.2 at frame 3; the last frame is held to 1.
        EXPECT_NEAR(Page().localScale().x, std::min(1.0f, f / 15.0f), 1e-4f) << "frame " << f;
        EXPECT_EQ(Page().localScale().y, Page().localScale().x);
    }
    EXPECT_EQ(Page().localScale(), Vector3(1, 1, 1));
}

TEST_F(PageNodes, EachRunsFromWhereThePanelStandsInItsEase) {
    struct Case {
        const char* node;
        // Takes the fixture as a parameter, since the table is built without capturing it; that is
        // why Page() and group are public.
        std::function<float(PageNodes&)> read;
        float start, end;
    };
    const Case cases[] = {
        {R"({"id": "n", "node": "DoPageScale", "settings": {"type": "Out", "ease": "OutQuad"}})",
         [](PageNodes& t) { return t.Page().localScale().x; }, 0.5f, 0},
        {R"({"id": "n", "node": "DoPageFade", "settings": {"type": "In", "ease": "OutQuad"}})",
         [](PageNodes& t) { return t.group->alpha(); }, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // Both values are set again for each case, because the case before has left one of them at
        // its end.
        Page().localScale({0.5f, 0.5f, 0.5f});
        group->alpha(0.5f);
        auto& machine = NodeGraph(c.node);
        Go(machine, Value(&Page()));
        // 5 of 15 frames is t = 1/3, and OutQuad gives 1 - (2/3)^2 = 5/9. The scale is then about
        // 0.222 on its way to 0, the opacity about 0.778 on its way to 1.
        Frames(5);
        // A third of the time in: OutQuad has gone five ninths of the way.
        EXPECT_NEAR(c.read(*this), c.start + (c.end - c.start) * (5.0f / 9.0f), 1e-3f);
        Frames(10);
        EXPECT_EQ(c.read(*this), c.end);
    }
}

TEST_F(PageNodes, WhatANodeCannotAnimateIsAFaultOfTheFlowThatStopsIt) {
    struct Case {
        const char* name;
        const char* node;
        bool withPage;
        const char* message;
    };
    const Case cases[] = {
        {"no panel", R"({"id": "n", "node": "DoPageScale"})", false,
         "input \"target\" holds no panel"},
        {"no CanvasGroup", R"({"id": "n", "node": "DoPageFade"})", true,
         "\"Canvas/Page\" has no CanvasGroup to fade"},
        {"no CanvasScaler", R"({"id": "n", "node": "DoPageMove", "inputs": {"InOrOut": false}})",
         true, "\"Canvas\" has no CanvasScaler to measure the move out of \"Canvas/Page\" by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so that log entries, tweens and objects of one do not
        // count in the next.
        engine::ResetEngine();
        reached.clear();
        // Both objects are made bare: the second and third cases depend on the missing CanvasGroup
        // and CanvasScaler. group is not set again and must not be used in this test.
        canvas = &Object("Canvas");
        page = &Object("Page", canvas);
        auto& machine = NodeGraph(c.node);
        // Capturing starts after the graph is built, so what is counted comes from running it.
        engine::LogCapture log;
        Go(machine, c.withPage ? Value(&Page()) : Value());
        Frames(20);
        EXPECT_TRUE(reached.empty());
        // An assertion that ends the test, because the lines below index the first entry.
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].text.find("node \"n\""), std::string::npos)
            << log.entries()[0].text;
        EXPECT_NE(log.entries()[0].text.find(c.message), std::string::npos)
            << log.entries()[0].text;
        EXPECT_EQ(Page().localPosition(), Vector3(0, 0, 0));
        // The refusal comes before a tween is started, so none is left running.
        EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
    }
}

TEST_F(PageNodes, AWaitEndsWithTheGraphsObjectAndTheFlowAfterItNeverRuns) {
    auto& machine = NodeGraph(
        R"({"id": "n", "node": "DoPageScale", "settings": {"type": "Out"}, "inputs": {"immediately": false}})");
    Go(machine, Value(&Page()));
    // A third of the way through the fade-out of the scale, with the flow still waiting at the
    // node.
    Frames(5);
    // Switching the graph's object off ends its wait but leaves the panel's tween alone: the scale
    // still reaches 0, while the flow stays stopped.
    machine.gameObject().SetActive(false);
    Frames(30);
    EXPECT_EQ(Page().localScale(), Vector3(0, 0, 0)) << "the tween is not the graph's";
    EXPECT_TRUE(reached.empty());
}

}  // namespace
}  // namespace Korvel::hud_test
