#pragma once
// The animator: plays an animator controller on its object and poses the humanoid
// skeleton below it (humanoid.h). The animator system steps it once a frame
// (animator_system.h); everything here may be called at any time from the main thread.
//
//   parameters   SetTrigger / ResetTrigger / SetBool / SetInteger / SetFloat and the
//                getters, by name or by id (StringToHash of the name)
//   states       the current and next state's record per layer, IsInTransition, names
//                behind hashes, the controller's clips, Play, Rebind
//   behaviours   GetBehaviours<T>(): the state behaviours of a type on this animator
//   pose         the pose of the last update, and the bones it was written to
//
// Parameters hold their values until changed; a trigger stays set until a transition
// that tests it fires (which unsets it) or ResetTrigger. A name or id the controller does
// not have, or a parameter of another type, is logged as an error once per controller and
// name, and the call does nothing (a getter gives 0 / false).
//
// Disabled, or on an inactive object, the animator stands still: time, transitions and the
// pose wait where they are and go on from there when it is enabled again.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/scene/component.h"

namespace engine {

// What a layer plays: one state's record. Hashes are Animator::StringToHash of the state's
// name ("Idle") and of its path ("Base Layer.Idle"). An empty record has hashes 0.
struct AnimatorStateInfo {
    int shortNameHash = 0;
    int fullPathHash = 0;
    // Plays since the state was entered: 0 at entry, 1 after one play; looping states go
    // on past 1 (2.25 is a quarter into the third loop), one-shot states too while they
    // stay, holding their last pose.
    float normalizedTime = 0;
    float length = 0;           // seconds of one play at speed 1
    float speed = 1;            // the state's own speed
    float speedMultiplier = 1;  // its speed parameter's value, 1 without one
    bool loop = false;

    // True when `name` is the state's name or its full path.
    bool IsName(std::string_view name) const;
};

// A named query of a class, found by name at run time (a reflection lookup's stand-in):
// `function` really is a `result (*)(const Target&, argument)`.
struct InternalMethod {
    std::string_view name;
    const std::type_info* argument;
    const std::type_info* result;
    void (*function)();
};

class Animator : public Component {
  public:
    Animator();
    ~Animator() override;

    // The 32-bit FNV-1a hash of the text, as a signed integer: parameter ids, state name
    // and path hashes.
    static int StringToHash(std::string_view name);

    // -- the controller (the content field "controller": an asset path) --
    AnimatorController* runtimeAnimatorController() const { return controller_; }
    // Binds a controller: parameters at their defaults, every layer at its default state,
    // new behaviour instances. nullptr unbinds.
    void runtimeAnimatorController(AnimatorController* controller);
    // Scales the time the animator advances by. [Limit: >= 0]
    float speed() const { return speed_; }
    void speed(float v) { speed_ = v < 0 ? 0 : v; }
    // Builds the humanoid skeleton below the object when it has none (content field
    // "buildSkeleton", default false).
    bool buildSkeleton() const { return buildSkeleton_; }

    // -- parameters --
    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void SetBool(std::string_view name, bool value);
    void SetBool(int id, bool value);
    bool GetBool(std::string_view name) const;
    bool GetBool(int id) const;
    void SetInteger(std::string_view name, int value);
    void SetInteger(int id, int value);
    int GetInteger(std::string_view name) const;
    int GetInteger(int id) const;
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    int parameterCount() const;

    // -- states; a layer index outside [0, layerCount) throws std::out_of_range --
    int layerCount() const;
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);  // clamped to [0, 1]
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The record of the state a transition is blending into; empty when there is none.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Names of those states; "" when there is no such state.
    std::string GetCurrentStateName(int layer) const;
    std::string GetNextStateName(int layer) const;
    // The state, parameter or layer name behind a hash; "" when the controller has none.
    std::string ResolveHash(int hash) const;
    // The controller's clips (none without a controller).
    std::span<const AnimationClip> animationClips() const;

    // At the next update, `layer` drops what it plays (exit hooks) and plays the state
    // with this name (or hash) from `normalizedTime` (enter hooks). Unknown: logged.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    void Play(int stateHash, int layer = 0, float normalizedTime = 0);
    // Back to the start: parameters at their defaults, every layer at its default state
    // from 0 with no transition; the default states' enter hooks run again at the next
    // update, and no exit hook runs for what was playing. Bones are found again.
    void Rebind();

    // -- behaviours --
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> out;
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
        return out;
    }
    // The same behaviours handed to `visit` one by one, for callers on a hot path that must
    // not build a list.
    template <class T, class F>
    void ForEachBehaviour(F&& visit) const {
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) visit(*t);
    }
    size_t behaviourCount() const { return behaviours_.size(); }

    // -- pose --
    // The pose the last update wrote (the rest pose before the first).
    const HumanPose& pose() const { return pose_; }
    // The bone the pose is written to; nullptr when the object has no such bone.
    Transform* GetBoneTransform(HumanBone bone) const;

    // The name queries, for code that binds to them by name.
    static std::span<const InternalMethod> InternalMethods();

    // -- the system's step --
    // Advances by `deltaTime` seconds (scaled by speed()): transitions, time, behaviour
    // hooks, then the pose. The system calls it; tests and tools may too.
    void Step(float deltaTime);

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Playing {
        int state = -1;
        double time = 0;      // normalised
        double previous = 0;  // before this update's advance, for exit times
        double phase = 0;     // the motion's cycle: follows time, runs down when played backwards
    };
    struct Layer {
        Playing current;
        Playing next;  // state -1: no transition
        int transition = -1;
        float blendElapsed = 0;
        float weight = 1;
        bool entered = false;  // the current state's enter hooks have run
        int playState = -1;    // a Play waiting for the next update
        float playTime = 0;
        HumanPose pose;
    };
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };

    void Bind();
    void FindBones();
    void StepLayer(int layerIndex, float dt);
    void Advance(int layerIndex, Playing& p, float dt);
    int FindTransition(int layerIndex) const;
    bool ConditionsHold(const AnimatorStateTransition& t) const;
    bool ExitTimeReached(int layerIndex, const Playing& p, float exitTime) const;
    void StartTransition(int layerIndex, int transition);
    void FinishTransition(int layerIndex);
    void SamplePose(int layerIndex, const Playing& p, HumanPose& out) const;
    void WritePose();
    AnimatorStateInfo Info(int layerIndex, const Playing& p) const;
    const AnimatorState& StateOf(int layerIndex, const Playing& p) const;
    enum class Hook { Enter, Update, Exit, Move, IK };
    void CallHooks(Hook hook, int layerIndex, const Playing& p);
    void CheckLayer(int layer) const;

    // Parameter lookup: the index, or -1 after logging why not.
    int ParameterByName(std::string_view name, AnimatorControllerParameterType type) const;
    int ParameterById(int id, AnimatorControllerParameterType type) const;
    int Checked(int index, std::string_view label, AnimatorControllerParameterType type) const;

    AnimatorController* controller_ = nullptr;
    float speed_ = 1;
    bool buildSkeleton_ = false;

    std::vector<Value> values_;
    std::vector<Layer> layers_;
    std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours_;
    std::vector<int> firstBehaviour_;  // per state, layer by layer; one extra at the end
    std::vector<int> firstState_;      // per layer: its first state's index in the above
    std::array<Ref<Transform>, kHumanBoneCount> bones_;
    HumanPose pose_ = HumanPose::Rest();
    bool bonesFound_ = false;  // looked up at the first update after a bind
    bool stepping_ = false;
    bool rebindPending_ = false;
    AnimatorController* bindPending_ = nullptr;
    bool hasBindPending_ = false;
    mutable bool complainedNoController_ = false;
};

}  // namespace engine
