// The cooldown bar: its fill over the cooldown, a second call dropped while it cools, and
// the group's fades in and out (or none with endShow).

#include "toolkit/hud/ui_skill_cd.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "tests/toolkit/hud/hud_fixture.h"

namespace Korvel::hud_test {
namespace {

class SkillCD : public HudTest {
  protected:
    // The bar on "Skill", its slider and group on the same object, started by one frame.
    UISkillCD& Make(bool endShow = false) {
        engine::GameObject& o = Object("Skill");
        slider = &o.AddComponent<engine::Slider>();
        slider->maxValue(5);
        slider->value(3);
        group = &o.AddComponent<engine::CanvasGroup>();
        group->alpha(0);
        UISkillCD& cd = o.AddComponent<UISkillCD>();
        cd.cdSlider = slider;
        cd.gp = group;
        cd.endShow = endShow;
        Frames(1);
        return cd;
    }

    engine::Slider* slider = nullptr;
    engine::CanvasGroup* group = nullptr;
};

TEST_F(SkillCD, TheFirstFrameMakesTheBarAnEmptyZeroToOne) {
    Make();
    EXPECT_EQ(slider->maxValue(), 1);
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(SkillCD, ASecondCallWhileCoolingIsDroppedAndInCDingHoldsUntilTheBarIsFull) {
    UISkillCD& cd = Make();
    cd.InCD(2);
    EXPECT_TRUE(cd.InCDing());
    float last = 0;
    for (int f = 1; f < 120; ++f) {
        if (f == 60) cd.InCD(2);  // pressed again half way: neither restarts nor queues
        Frames(1);
        ASSERT_TRUE(cd.InCDing()) << "frame " << f;
        ASSERT_GT(slider->value(), last) << "frame " << f;
        ASSERT_LT(slider->value(), 1) << "frame " << f;
        last = slider->value();
    }
    Frames(1);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_FALSE(cd.InCDing());
    Frames(200);
    EXPECT_EQ(slider->value(), 1) << "the dropped call did not run afterwards";
    EXPECT_FALSE(cd.InCDing());
}

TEST_F(SkillCD, ACallAfterTheEndStartsAFreshCooldownFromEmpty) {
    UISkillCD& cd = Make();
    cd.InCD(0.5f);
    Frames(31);
    ASSERT_FALSE(cd.InCDing());
    cd.InCD(0.5f);
    Frames(1);
    EXPECT_TRUE(cd.InCDing());
    EXPECT_LT(slider->value(), 0.2f);
}

struct FadeCase {
    const char* name;
    bool endShow;
    float cooldown;  // s
    // Alpha after these frames from the call (0.15 s in, 0.25 s out after the end).
    int inFrame;
    float alphaIn;
    int outFrame;
    float alphaOut;
    friend void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }
};

class SkillCDFades : public SkillCD, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(SkillCDFades, TheGroupFadesInAtTheStartAndOutAfterTheEndUnlessEndShow) {
    const FadeCase c = GetParam();
    UISkillCD& cd = Make(c.endShow);
    group->alpha(c.endShow ? 0.5f : 0);
    cd.InCD(c.cooldown);
    Frames(c.inFrame);
    EXPECT_FLOAT_EQ(group->alpha(), c.alphaIn);
    Frames(c.outFrame - c.inFrame);
    EXPECT_FLOAT_EQ(group->alpha(), c.alphaOut);
    Frames(60);
    EXPECT_FLOAT_EQ(group->alpha(), c.alphaOut);
    EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkillCDFades,
    ::testing::Values(
        // In by 0.15 s, shown through the cooldown, out 0.25 s after its end (frame 60 + 15).
        FadeCase{"fades", false, 1, 9, 1, 75, 0},
        // The group is left alone, however it stood.
        FadeCase{"endShow", true, 1, 9, 0.5f, 75, 0.5f}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

TEST_F(SkillCD, ACooldownShorterThanTheFadeInFadesOutFromWhereTheAlphaStands) {
    UISkillCD& cd = Make();
    cd.InCD(0.05f);  // over at frame 3, while the 0.15 s fade-in still runs
    Frames(3);
    ASSERT_FALSE(cd.InCDing());
    float last = group->alpha();
    for (int f = 4; f <= 30; ++f) {
        Frames(1);
        EXPECT_LE(group->alpha(), last) << "the fade-in's end showed the bar again, frame " << f;
        last = group->alpha();
    }
    EXPECT_EQ(group->alpha(), 0);
}

TEST_F(SkillCD, WithoutItsSliderTheCallIsRefusedNamingTheBarAndNothingStarts) {
    UISkillCD& cd = Make();
    cd.cdSlider = nullptr;
    try {
        cd.InCD(1);
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "UISkillCD \"Skill\" has no cdSlider");
    }
    EXPECT_FALSE(cd.InCDing());
    EXPECT_EQ(engine::TweenService::Get().ActiveCount(), 0u);
}

}  // namespace
}  // namespace Korvel::hud_test
