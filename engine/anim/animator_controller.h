#pragma once
// An animator controller: the parameters, layers, states and transitions an Animator
// plays, read from a content file (asset type "AnimatorController") or from JSON in code.
//
//   {
//     "type": "AnimatorController",
//     "parameters": [
//       {"name": "RushAt", "type": "Trigger"},
//       {"name": "Grounded", "type": "Bool", "default": true},
//       {"name": "Mood", "type": "Int", "default": 0},
//       {"name": "MotionSpeed", "type": "Float", "default": 0}
//     ],
//     "layers": [{
//       "name": "Base Layer",       // default "Base Layer" for the first, "Layer <i>" after
//       "weight": 1,                // [0, 1], default 1; the first layer always plays at 1
//       "mask": ["mixamorig:RightArm", "mixamorig:RightForeArm"],  // bones it poses; all if absent
//       "ikPass": false,            // call OnStateIK of its states' behaviours
//       "defaultState": "Idle",     // default: the first state
//       "states": [{
//         "name": "Idle",
//         "motion": "idle",         // none idle locomotion leap lying getup wave air (motions.h)
//         "length": 2,              // seconds of one play at speed 1 [Limit: > 0]
//         "speed": 1,               // default 1
//         "speedParameter": "Pace", // a Float that multiplies the speed; none if absent
//         "loop": true,             // default false
//         "clip": "Idle",           // the clip it plays, default the state's name
//         "blendParameter": "MotionSpeed", "walkSpeed": 1.5, "runSpeed": 4.5,  // locomotion only
//         "behaviours": [{"type": "SingleStateMachineBehaviour", "clipName": "Idle"}]
//       }],
//       "transitions": [{
//         "from": "Idle",           // a state, or "Any State"
//         "to": "Leap",
//         "conditions": [{"parameter": "RushAt", "mode": "set"}],
//         "exitTime": 0.9,          // normalised time of "from"; none if absent
//         "duration": 0.1,          // blend, seconds, default 0.1 [Limit: >= 0]
//         "canTransitionToSelf": false  // "Any State" only: may restart the state playing
//       }]
//     }]
//   }
//
// Condition modes by parameter type: Trigger "set"; Bool "true", "false"; Int and Float
// "greater", "less", "equals", "notEqual" with a "threshold" (a whole number for an Int).
// A transition needs a condition or an exit time; each update tries the "Any State" ones,
// then the current state's own, in file order (animator.cpp says when each may fire).
// Names are unique within their list; "Any State" is not a state name. A bad file stops
// the load with the file, the field ("layers[0].transitions[2].to") and what was expected.

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/humanoid.h"
#include "engine/anim/motions.h"
#include "engine/core/enum_names.h"
#include "engine/scene/asset.h"

namespace engine {

class StateMachineBehaviour;

inline constexpr std::string_view kAnyState = "Any State";

enum class AnimatorControllerParameterType : uint8_t { Float, Int, Bool, Trigger };

template <>
struct EnumNames<AnimatorControllerParameterType> {
    static constexpr std::array<std::string_view, 4> names{"Float", "Int", "Bool", "Trigger"};
};

enum class AnimatorConditionMode : uint8_t { Set, True, False, Greater, Less, Equals, NotEqual };

template <>
struct EnumNames<AnimatorConditionMode> {
    static constexpr std::array<std::string_view, 7> names{"set",  "true",   "false",   "greater",
                                                           "less", "equals", "notEqual"};
};

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    int parameter = 0;  // index into parameters()
    AnimatorConditionMode mode = AnimatorConditionMode::Set;
    float threshold = 0;
};

struct AnimatorStateTransition {
    int from = -1;  // state index in the layer; -1 for "Any State"
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;
    float duration = 0.1f;
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;      // of the name
    std::string fullPath;  // "<layer>.<name>"
    int fullPathHash = 0;  // of fullPath
    MotionKind motion = MotionKind::None;
    float length = 1;
    float speed = 1;
    int speedParameter = -1;  // a Float parameter's index, or -1
    bool loop = false;
    std::string clip;
    int blendParameter = -1;  // locomotion: a Float parameter's index, or -1
    LocomotionBlend blend;
    std::vector<int> transitions;  // indices into the layer's transitions, in file order
    int behaviourCount = 0;
};

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1;
    std::array<bool, kHumanBoneCount> mask{};  // the bones this layer poses
    bool ikPass = false;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;
    std::vector<int> anyStateTransitions;  // indices into transitions, in file order
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
};

class AnimatorController : public Asset {
  public:
    AnimatorController();
    ~AnimatorController() override;

    // `content` is what a file holds; throws ContentError naming `file`.
    static std::unique_ptr<AnimatorController> FromJson(const nlohmann::json& content,
                                                        std::string file = "<code>");
    void ReadContent(const nlohmann::json& content, const std::string& file) override;

    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorControllerLayer>& layers() const { return layers_; }
    // One entry per clip name, in the order the states first name them.
    const std::vector<AnimationClip>& animationClips() const { return clips_; }

    // Index of the parameter with this name hash, or -1.
    int FindParameter(int nameHash) const;
    // Index of the state with this short-name or full-path hash in the layer, or -1.
    int FindState(int layer, int hash) const;
    // The state, parameter or layer name behind a hash ("Base Layer.Idle" for a full
    // path); nullptr when none has it.
    const std::string* NameOfHash(int hash) const;

    // New instances of the behaviours listed on a state, in file order.
    void CreateBehaviours(int layer, int state,
                          std::vector<std::unique_ptr<StateMachineBehaviour>>& out) const;

    // True the first time a key is given: the animators' "logged once" memory for bad
    // parameter names, shared by every animator playing this controller.
    bool FirstComplaint(std::string_view key) const;

  private:
    struct BehaviourListings;
    struct Reader;  // ReadContent's phases; a refused file leaves the controller as it was
    std::vector<AnimatorControllerParameter> parameters_;
    std::vector<AnimatorControllerLayer> layers_;
    std::vector<AnimationClip> clips_;
    std::unique_ptr<BehaviourListings> behaviours_;
    mutable std::set<std::string, std::less<>> complaints_;
    std::string file_;
};

}  // namespace engine
