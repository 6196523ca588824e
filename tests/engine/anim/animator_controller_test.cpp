// Reading controller content: what a file sets, the defaults it may leave out, and a
// table of refused files, each naming the field at fault.

#include "engine/anim/animator_controller.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/engine/anim/anim_fixture.h"

namespace engine::anim_test {
namespace {

using ControllerTest = AnimTest;

// The text goes through the fixture's Controller() into FromJson, and the checks read the resolved
// data. The first layer leaves out its name, weight, ikPass and mask while the second sets all
// four, so the pair shows the defaults beside explicit values.
TEST_F(ControllerTest, ReadsParametersLayersStatesAndTransitions) {
    auto c = Controller(R"({
      "type": "AnimatorController",
      "parameters": [
        {"name": "RushAt", "type": "Trigger"},
        {"name": "Grounded", "type": "Bool", "default": true},
        {"name": "Mood", "type": "Int", "default": -2},
        {"name": "MotionSpeed", "type": "Float", "default": 0.5}],
      "layers": [
        {"defaultState": "Walk", "states": [
          {"name": "Idle", "motion": "idle", "length": 2, "loop": true,
           "behaviours": [{"type": "Spy", "label": "idle"}]},
          {"name": "Walk", "motion": "locomotion", "walkSpeed": 2, "runSpeed": 6, "speed": 1.5}],
         "transitions": [
          {"from": "Any State", "to": "Idle", "conditions": [{"parameter": "RushAt", "mode": "set"}]},
          {"from": "Walk", "to": "Idle", "exitTime": 0.75, "duration": 0.3,
           "conditions": [{"parameter": "Mood", "mode": "greater", "threshold": 1}]}]},
        {"name": "Upper", "weight": 0.5, "ikPass": true, "mask": ["mixamorig:Head"],
         "states": [{"name": "Nod"}]}]
    })");
    ASSERT_EQ(c->parameters().size(), 4u);
    EXPECT_EQ(c->parameters()[0].type, AnimatorControllerParameterType::Trigger);
    // The stored hash equals what Animator::StringToHash gives, so a caller can compute an id from
    // a name and look the parameter up with it.
    EXPECT_EQ(c->parameters()[0].nameHash, Animator::StringToHash("RushAt"));
    EXPECT_TRUE(c->parameters()[1].defaultBool);
    EXPECT_EQ(c->parameters()[2].defaultInt, -2);
    EXPECT_EQ(c->parameters()[3].defaultFloat, 0.5f);

    ASSERT_EQ(c->layers().size(), 2u);
    const AnimatorControllerLayer& base = c->layers()[0];
    EXPECT_EQ(base.name, "Base Layer");
    // Names are resolved to positions: "Walk" is the second of the layer's states, hence 1.
    // Without the key the first state is the default, which the two-state controller in
    // animator_test.cpp relies on.
    EXPECT_EQ(base.defaultState, 1);
    EXPECT_EQ(base.defaultWeight, 1);
    EXPECT_FALSE(base.ikPass);
    // With no mask given, even a foot belongs to the layer. A mask list switches on the bones it
    // names, which is why the second layer has Head but not Hips.
    EXPECT_TRUE(base.mask[static_cast<int>(HumanBone::LeftFoot)]);
    const AnimatorState& idle = base.states[0];
    EXPECT_EQ(idle.motion, MotionKind::Idle);
    EXPECT_EQ(idle.length, 2);
    EXPECT_TRUE(idle.loop);
    // The content gives no clip for this state, so the clip takes the state's name, "Idle", and
    // not the motion's lower-case "idle".
    EXPECT_EQ(idle.clip, "Idle");
    EXPECT_EQ(idle.behaviourCount, 1);
    EXPECT_EQ(idle.fullPath, "Base Layer.Idle");
    const AnimatorState& walk = base.states[1];
    EXPECT_EQ(walk.speed, 1.5f);
    EXPECT_FALSE(walk.loop);
    // Parameter references are indexes as well: MotionSpeed is the fourth parameter, so 3. A
    // locomotion state in a controller lacking that parameter is refused, as a row of the table
    // below shows.
    EXPECT_EQ(walk.blendParameter, 3);  // "MotionSpeed" unless told otherwise
    EXPECT_EQ(walk.blend.walkSpeed, 2);
    EXPECT_EQ(walk.blend.runSpeed, 6);
    // Each layer keeps its transitions in one list in file order, and these vectors hold indexes
    // into it. The Any State transition is number 0 and is filed under the layer, while number 1
    // is filed under Walk. Inserting a transition earlier in the text shifts both numbers.
    EXPECT_EQ(base.anyStateTransitions, (std::vector<int>{0}));
    EXPECT_EQ(walk.transitions, (std::vector<int>{1}));
    const AnimatorStateTransition& t = base.transitions[1];
    // The flag follows from exitTime being present in the content. Transition 0 leaves out both
    // exitTime and duration, so it reads false and gets the 0.1 s default.
    EXPECT_TRUE(t.hasExitTime);
    EXPECT_EQ(t.exitTime, 0.75f);
    EXPECT_EQ(t.duration, 0.3f);
    ASSERT_EQ(t.conditions.size(), 1u);
    EXPECT_EQ(t.conditions[0].mode, AnimatorConditionMode::Greater);
    EXPECT_EQ(base.transitions[0].duration, 0.1f);
    EXPECT_FALSE(base.transitions[0].hasExitTime);

    const AnimatorControllerLayer& upper = c->layers()[1];
    EXPECT_EQ(upper.name, "Upper");
    EXPECT_EQ(upper.defaultWeight, 0.5f);
    EXPECT_TRUE(upper.ikPass);
    EXPECT_TRUE(upper.mask[static_cast<int>(HumanBone::Head)]);
    EXPECT_FALSE(upper.mask[static_cast<int>(HumanBone::Hips)]);
    // A full path finds its state, and the result is the state's index within that layer. The
    // search keeps to the layer asked for: Nod exists in layer 1 only, so asking layer 0 gives -1.
    EXPECT_EQ(c->FindState(1, Animator::StringToHash("Upper.Nod")), 0);
    EXPECT_EQ(c->FindState(0, Animator::StringToHash("Nod")), -1);
}

// One row of the table: JSON that parses but breaks a content rule, and the path of the field that
// the error must name, with list positions counted from 0.
struct Refused {
    const char* content;
    const char* field;
};

// Each row should hold a single fault, because reading stops at the first one thrown and a second
// fault could hide the rule under test. Some rules depend on context: canTransitionToSelf is
// refused on a transition from "A" though it is accepted from Any State, and a second state may
// reuse clip "A" only with the same length. A missing field is named by the path it would have
// had.
TEST_F(ControllerTest, ARefusedFileNamesTheFieldAtFault) {
    const Refused cases[] = {
        {R"({"layers": []})", "layers"},
        {R"({"layers": [{"states": []}]})", "layers[0].states"},
        {R"({"layers": [{"states": [{"name": "A", "lenght": 1}]}]})", "layers[0].states[0].lenght"},
        {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "layers[0].states[0].length"},
        {R"({"layers": [{"states": [{"name": "A", "motion": "dance"}]}]})",
         "layers[0].states[0].motion"},
        {R"({"layers": [{"states": [{"name": "A", "walkSpeed": 2}]}]})",
         "layers[0].states[0].walkSpeed"},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "layers[0].states[1].name"},
        {R"({"layers": [{"states": [{"name": "Any State"}]}]})", "layers[0].states[0].name"},
        {R"({"layers": [{"states": [{"motion": "idle"}]}]})", "layers[0].states[0].name"},
        {R"({"layers": [{"defaultState": "B", "states": [{"name": "A"}]}]})",
         "layers[0].defaultState"},
        {R"({"layers": [{"mask": ["mixamorig:Tail"], "states": [{"name": "A"}]}]})",
         "layers[0].mask[0]"},
        {R"({"layers": [{"weight": 2, "states": [{"name": "A"}]}]})", "layers[0].weight"},
        {R"({"parameters": [{"name": "P", "type": "Flag"}], "layers": [{"states": [{"name": "A"}]}]})",
         "parameters[0].type"},
        {R"({"parameters": [{"name": "P", "type": "Float"}, {"name": "P", "type": "Bool"}],
             "layers": [{"states": [{"name": "A"}]}]})",
         "parameters[1].name"},
        {R"({"parameters": [{"name": "P", "type": "Int", "default": 1.5}], "layers": [{"states": [{"name": "A"}]}]})",
         "parameters[0].default"},
        {R"({"parameters": [{"name": "P", "type": "Trigger", "default": true}], "layers": [{"states": [{"name": "A"}]}]})",
         "parameters[0].default"},
        {R"({"layers": [{"states": [{"name": "A", "speedParameter": "Pace"}]}]})",
         "layers[0].states[0].speedParameter"},
        {R"({"layers": [{"states": [{"name": "A", "motion": "locomotion"}]}]})",
         "layers[0].states[0].blendParameter"},
        {R"({"layers": [{"states": [{"name": "A", "length": 1}, {"name": "B", "clip": "A", "length": 2}]}]})",
         "layers[0].states[1].length"},
        {R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "Dancer"}]}]}]})",
         "layers[0].states[0].behaviours[0].type"},
        {R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "Spy", "colour": 1}]}]}]})",
         "layers[0].states[0].behaviours[0].colour"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})",
         "layers[0].transitions[0].to"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "layers[0].transitions[0].conditions"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1,
             "canTransitionToSelf": true}]}]})",
         "layers[0].transitions[0].canTransitionToSelf"},
        {R"({"parameters": [{"name": "G", "type": "Bool"}], "layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "G", "mode": "set"}]}]}]})",
         "layers[0].transitions[0].conditions[0].mode"},
        {R"({"parameters": [{"name": "F", "type": "Float"}], "layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "F", "mode": "less"}]}]}]})",
         "layers[0].transitions[0].conditions[0].threshold"},
        {R"({"parameters": [{"name": "I", "type": "Int"}], "layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "I", "mode": "equals",
             "threshold": 0.5}]}]}]})",
         "layers[0].transitions[0].conditions[0].threshold"},
        {R"({"layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Q", "mode": "set"}]}]}]})",
         "layers[0].transitions[0].conditions[0].parameter"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1,
             "duration": -1}]}]})",
         "layers[0].transitions[0].duration"},
        {R"({"layers": [{"states": [{"name": "A"}]}], "extra": 1})", "extra"},
    };
    for (const Refused& c : cases) {
        try {
            // The content is already parsed here, so the path serves as the name that the error
            // reports, which is checked below.
            AnimatorController::FromJson(nlohmann::json::parse(c.content),
                                         "assets/animators/bad.json");
            // This failure does not end the test, so the remaining rows still run, and the
            // streamed content tells which row was accepted.
            ADD_FAILURE() << "accepted: " << c.content;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_EQ(e.file(), "assets/animators/bad.json");
            // Besides the file and the field, an error has to say what would have been accepted
            // there. The wording is left open; it just may not be empty.
            EXPECT_FALSE(e.expected().empty());
        }
    }
}

// The toolkit's listener stands in the guy's controller; this engine test has its own.
struct ClipListener : StateMachineBehaviour {
    // Filled from the asset through Fields(). A behaviour key that Fields() does not visit makes
    // the load fail, as the "colour" row above shows, so this name must match the key in the
    // content.
    std::string clipName;
    void Fields(FieldVisitor& v) override { v("clipName", clipName); }
};

// This reads a real asset, so renaming its parameters, the getup state or the listener's clip in
// the content breaks this test.
TEST_F(ControllerTest, TheGuysControllerLoadsAsAnAssetByPath) {
    Assets::Clear();
    // The type has to be registered before the load, because content naming an unknown behaviour
    // type is refused.
    BehaviourRegistry::Register<ClipListener>("SingleStateMachineBehaviour");
    AnimatorController& guy = Assets::Load<AnimatorController>("animators/guy");
    EXPECT_EQ(guy.path(), "animators/guy");
    for (const char* name : {"Reset", "RushAt", "Grounded", "MotionSpeed"})
        EXPECT_GE(guy.FindParameter(Animator::StringToHash(name)), 0) << name;
    // Here the lookup uses the state's short name, where the test above used a full path;
    // FindState accepts both. A miss would be -1, which the assertion below stops on.
    const int getup = guy.FindState(0, Animator::StringToHash("Frank_Platformer@Getup02"));
    ASSERT_GE(getup, 0);

    Animator& a = Animated(guy);
    // Behaviours belong to an animator and not to the controller, so an animated object is needed
    // before the listener and its clipName can be read.
    const std::vector<ClipListener*> listeners = a.GetBehaviours<ClipListener>();
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0]->clipName, "Frank_Platformer@Getup02");
    // Assets is shared by the whole test program, so it is emptied again for the tests that
    // follow.
    Assets::Clear();
}

}  // namespace
}  // namespace engine::anim_test
