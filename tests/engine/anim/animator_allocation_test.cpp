// Animators in their steady state allocate nothing: the system's step is watched for
// allocations while a crowd walks, runs and switches states back and forth.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "tests/engine/anim/anim_fixture.h"

// The sanitizers' allocator reports every allocation to a hook; the test preset builds
// with them, so that is where this test looks.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {
bool counting = false;
size_t allocations = 0;

[[maybe_unused]] void CountAllocation(const volatile void*, size_t) {
    if (counting) ++allocations;
}
[[maybe_unused]] void IgnoreFree(const volatile void*) {}

bool InstallCounter() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree) != 0;
    return installed;
#else
    return false;
#endif
}
}  // namespace

namespace engine::anim_test {
namespace {

TEST_F(AnimTest, SteppingAnimatorsAllocatesNothing) {
    auto controller = Controller(R"({
      "parameters": [{"name": "MotionSpeed", "type": "Float"}, {"name": "Grounded", "type": "Bool", "default": true}],
      "layers": [{"states": [
          {"name": "Locomotion", "motion": "locomotion", "loop": true},
          {"name": "Air", "motion": "air", "loop": true}],
        "transitions": [
          {"from": "Locomotion", "to": "Air", "conditions": [{"parameter": "Grounded", "mode": "false"}]},
          {"from": "Air", "to": "Locomotion", "conditions": [{"parameter": "Grounded", "mode": "true"}]}]}]})");
    if (!InstallCounter()) GTEST_SKIP() << "allocations are counted in sanitizer builds";
    std::vector<Animator*> crowd;
    for (int i = 0; i < 20; ++i) {
        Animator& a = Animated(*controller);
        BuildHumanoidSkeleton(a.transform());
        a.SetFloat("MotionSpeed", static_cast<float>(i % 7) - 2);
        crowd.push_back(&a);
    }
    AnimatorSystem& system = AnimatorSystem::Get();
    for (int f = 0; f < 30; ++f) system.OnUpdate(kFrame);  // warmed up: bones found

    counting = true;
    allocations = 0;
    for (int f = 0; f < 240; ++f) {
        if (f % 40 == 0)
            for (Animator* a : crowd) a->SetBool("Grounded", f % 80 != 0);
        system.OnUpdate(kFrame);
    }
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(crowd[0]->GetCurrentStateName(0), "Locomotion");
}

}  // namespace
}  // namespace engine::anim_test
