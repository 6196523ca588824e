// The trigger helper over a list of animators, on the guys' own animator controller.

#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "toolkit/core/core_types.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace {

// Drives three animators that share one controller through both forms of SetTrigger, by name and
// by hashed id, and compares state names on layer 0 before and after. The first call lists two
// animators with a null between them and leaves the third out, which makes the third a control.
// That same third animator, still resting, then serves for the id form, so the order of the two
// calls matters.
TEST(SceneHelpersAnimators, SetTriggerReachesEveryListedAnimatorAndSkipsEmptyEntries) {
    engine::ResetEngine();
    Korvel::RegisterCoreTypes();
    auto& controller = engine::Assets::Load<engine::AnimatorController>("animators/guy");
    std::vector<engine::Animator*> animators;
    for (const char* name : {"a", "b", "c"}) {
        auto& animator = engine::World::Get().CreateObject(name).AddComponent<engine::Animator>();
        animator.runtimeAnimatorController(&controller);
        animators.push_back(&animator);
    }
    // One frame runs before the resting state is read, so the later comparisons start from a state
    // the controllers have already entered.
    engine::World::Get().Frame(1.0f / 60.0f);
    const std::string resting = animators[0]->GetCurrentStateName(0);

    // The null sits in the middle, so a loop that stopped at it would leave the second animator
    // resting and fail the comparison with the first.
    const std::vector<engine::Animator*> listed{animators[0], nullptr, animators[1]};
    Korvel::KorvelExtensions::SetTrigger(listed, "RushAt");
    engine::World::Get().Simulate(0.5f);
    EXPECT_NE(animators[0]->GetCurrentStateName(0), resting);
    EXPECT_EQ(animators[1]->GetCurrentStateName(0), animators[0]->GetCurrentStateName(0));
    EXPECT_EQ(animators[2]->GetCurrentStateName(0), resting) << "not listed";

    Korvel::KorvelExtensions::SetTrigger(std::vector<engine::Animator*>{animators[2]},
                                         engine::Animator::StringToHash("RushAt"));
    engine::World::Get().Simulate(0.5f);
    EXPECT_NE(animators[2]->GetCurrentStateName(0), resting) << "by id";
}

}  // namespace
