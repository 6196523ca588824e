// One animator update, layer by layer (Step):
//
//   1. a Play asked for since the last update: exit hooks of what played, enter hooks of
//      the new state
//   2. the first update after a bind (or Rebind): enter hooks of the default state
//   3. time: the current state and, during a transition, the next one advance by
//      dt x state speed x speed parameter / length (locomotion also x its cadence)
//   4. a transition whose blend is over ends: the next state becomes current, then the
//      exit hooks of the state it replaced run
//   5. not in a transition: the first transition that may fire, "Any State" ones before
//      the current state's own, each list in file order, starts: the triggers its
//      conditions test are unset, then the enter hooks of its destination run. A
//      transition of 0 seconds ends at once (4), so its exit hooks follow right after
//   6. update hooks of the current state, then of the next one
// then, for the whole animator, the pose: each layer samples its states (blending source
// and destination by the transition's progress), layers above the first override the
// bones of their mask by their weight, and the bones below the object get the result;
// last the move hooks of every playing state, then the IK hooks on layers with ikPass.
//
// A transition in progress is not interrupted: conditions that hold meanwhile (a set
// trigger) wait for it to end. An exit time of a looping state below 1 is met once per
// loop, on the update that passes that point of the loop; any other exit time is met from
// the moment the state's normalised time reaches it.

#include "engine/anim/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/anim/animator_system.h"
#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"

namespace engine {

using ParamType = AnimatorControllerParameterType;

namespace {

// Free functions of one plain signature stand in for the methods, because a pointer to a member
// function can't be cast to the ordinary function pointer the table stores.
std::string CurrentStateNameQuery(const Animator& a, int layer) {
    return a.GetCurrentStateName(layer);
}
std::string NextStateNameQuery(const Animator& a, int layer) {
    return a.GetNextStateName(layer);
}
std::string ResolveHashQuery(const Animator& a, int hash) {
    return a.ResolveHash(hash);
}

using AnyFunction = void (*)();

// A caller has to cast `function` back to the exact signature before calling it, so the two
// typeids in a row must change together with the function they describe.
const InternalMethod kInternalMethods[] = {
    {"GetCurrentStateName", &typeid(int), &typeid(std::string),
     reinterpret_cast<AnyFunction>(&CurrentStateNameQuery)},
    {"GetNextStateName", &typeid(int), &typeid(std::string),
     reinterpret_cast<AnyFunction>(&NextStateNameQuery)},
    {"ResolveHash", &typeid(int), &typeid(std::string),
     reinterpret_cast<AnyFunction>(&ResolveHashQuery)},
};

// Layers above the first replace the bones of their mask, by their weight.
void Override(HumanPose& base, const HumanPose& layer,
              const std::array<bool, kHumanBoneCount>& mask, float weight) {
    // Bones outside the mask keep what the layers below gave them. Layers are applied in order, so
    // a later one blends over the result of the earlier ones.
    for (int i = 0; i < kHumanBoneCount; ++i) {
        if (!mask[i]) continue;
        Quaternion q = layer.rotations[i];
        // q and -q are the same rotation, but mixing opposite signs turns the long way round. With
        // base w = 1 and layer w = -1 at weight 0.5 the sum would even be zero and could not be
        // normalised; flipped, it stays w = 1.
        if (glm::dot(base.rotations[i], q) < 0) q = -q;
        // A weighted sum of two unit quaternions is generally shorter than 1, so it is normalised
        // to remain a rotation.
        base.rotations[i] = glm::normalize(base.rotations[i] * (1 - weight) + q * weight);
    }
    // The hips also carry a position, which moves linearly: base height 1.0, layer 0.8 and weight
    // 0.5 give 0.9.
    if (mask[static_cast<int>(HumanBone::Hips)])
        base.hipsPosition += (layer.hipsPosition - base.hipsPosition) * weight;
}

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
    const int h = Animator::StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

Animator::Animator() = default;
Animator::~Animator() = default;

int Animator::StringToHash(std::string_view name) {
    // Unsigned arithmetic is needed here: the multiplication is meant to wrap at 32 bits, which
    // would be undefined for a signed int.
    uint32_t h = 2166136261u;
    // As unsigned char, bytes above 127 are mixed in as 128 to 255; a signed char would spread its
    // sign over the upper bits and change the hash of non-ASCII names.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Hashes with the top bit set come out negative, so a negative id is as valid as a positive
    // one.
    return static_cast<int>(h);
}

std::span<const InternalMethod> Animator::InternalMethods() {
    return kInternalMethods;
}

void Animator::Fields(FieldVisitor& v) {
    v("controller", controller_);
    v("speed", speed_);
    v("buildSkeleton", buildSkeleton_);
}

void Animator::Awake() {
    // Fields hands out speed_ itself, past the clamp in the speed setter, so the lower limit is
    // applied again here.
    if (speed_ < 0) speed_ = 0;
    if (buildSkeleton_) BuildHumanoidSkeleton(transform());
    Bind();
    // Registered after Bind, so the layers and parameter values are in place before the system
    // gets hold of the animator.
    AnimatorSystem::Get().Add(*this);
}

void Animator::OnDestroy() {
    AnimatorSystem::Get().Remove(*this);
}

// ---------------------------------------------------------------- binding

void Animator::runtimeAnimatorController(AnimatorController* controller) {
    if (stepping_) {
        // The behaviours being called belong to the bound controller; swap after the update.
        bindPending_ = controller;
        // A flag of its own is needed because nullptr is a valid request: it unbinds.
        hasBindPending_ = true;
        return;
    }
    controller_ = controller;
    Bind();
}

void Animator::Rebind() {
    // A hook may call this. Binding now would destroy the behaviour whose method is running, so
    // Step does it once its hooks are through.
    if (stepping_) {
        rebindPending_ = true;
        return;
    }
    Bind();
}

// Rebuilds all playing state from the controller and calls no hooks. The fresh layers have
// `entered` false, which makes the next StepLayer run the enter hooks. A waiting Play and changed
// layer weights are lost with the old layers; speed_ is kept.
void Animator::Bind() {
    values_.clear();
    layers_.clear();
    behaviours_.clear();
    firstBehaviour_.clear();
    firstState_.clear();
    bones_ = {};
    bonesFound_ = false;
    pose_ = HumanPose::Rest();
    // Unbound, the animator has no layers and no values: Step returns at once, CheckLayer throws
    // for every index, and parameter calls stop at the missing controller.
    if (!controller_) return;

    for (const AnimatorControllerParameter& p : controller_->parameters()) {
        // A value has a slot for each kind, and the parameter's type decides which one is used;
        // triggers share `b` with bools. The order matches the controller's parameters, so one
        // index serves both lists.
        Value v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        values_.push_back(v);
    }
    const auto& layers = controller_->layers();
    for (int l = 0; l < static_cast<int>(layers.size()); ++l) {
        Layer layer;
        layer.current.state = layers[l].defaultState;
        layer.weight = layers[l].defaultWeight;
        layer.pose = HumanPose::Rest();
        layers_.push_back(layer);
        // The behaviours of all states lie in one flat list, found through two tables. With 3
        // states in layer 0, 2 in layer 1 and 2, 0, 1, 0, 1 behaviours, firstState_ is {0, 3} and
        // firstBehaviour_ is {0, 2, 2, 3, 3, 4}.
        firstState_.push_back(static_cast<int>(firstBehaviour_.size()));
        for (int s = 0; s < static_cast<int>(layers[l].states.size()); ++s) {
            firstBehaviour_.push_back(static_cast<int>(behaviours_.size()));
            controller_->CreateBehaviours(l, s, behaviours_);
        }
    }
    // The extra entry closes the range of the last state, so CallHooks can read the entry after
    // any state without a special case.
    firstBehaviour_.push_back(static_cast<int>(behaviours_.size()));
}

// A bone that isn't found leaves an empty entry, which WritePose skips, so a partial skeleton can
// still be animated.
void Animator::FindBones() {
    for (int i = 0; i < kHumanBoneCount; ++i)
        bones_[i] = FindBone(transform(), static_cast<HumanBone>(i));
    bonesFound_ = true;
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    // Once the lookup has been done its answer stands, a missing bone included, until the next
    // bind. Before that, the hierarchy is searched on each call.
    if (bonesFound_) return bones_[static_cast<int>(bone)].Get();
    return FindBone(transform(), bone);
}

// ---------------------------------------------------------------- parameters

int Animator::Checked(int index, std::string_view label, ParamType type) const {
    // Both callers have made sure that there is a controller. The index is negative when the
    // lookup found nothing.
    if (index < 0) {
        if (controller_->FirstComplaint(fmt::format("{}", label)))
            Log::Error(fmt::format("Animator \"{}\": parameter {} does not exist",
                                   gameObject().Path(), label));
        return -1;
    }
    const ParamType actual = controller_->parameters()[index].type;
    if (actual != type) {
        // The requested type is part of the key, so using one parameter wrongly as a Bool and
        // later as an Int gives two messages, while repeats of either stay quiet.
        if (controller_->FirstComplaint(fmt::format("{} as {}", label, EnumName(type))))
            Log::Error(fmt::format("Animator \"{}\": parameter {} is a {}, not a {}",
                                   gameObject().Path(), label, EnumName(actual), EnumName(type)));
        return -1;
    }
    return index;
}

int Animator::ParameterByName(std::string_view name, ParamType type) const {
    if (!controller_) {
        // Without a controller there is nothing to keep the list of complaints, so a flag on the
        // animator limits this to one message, whatever the parameter. It is mutable because the
        // const getters end up here too.
        if (!complainedNoController_)
            Log::Error(fmt::format("Animator \"{}\" has no controller: parameter \"{}\" is ignored",
                                   gameObject().Path(), name));
        complainedNoController_ = true;
        return -1;
    }
    int index = controller_->FindParameter(StringToHash(name));
    // Two names can share a 32-bit hash. Comparing the text turns a collision into "does not
    // exist" instead of touching another parameter; the lookup by id has no text to compare.
    if (index >= 0 && controller_->parameters()[index].name != name) index = -1;
    if (index >= 0 && controller_->parameters()[index].type == type)
        return index;  // no message to build
    return Checked(index, fmt::format("\"{}\"", name), type);
}

int Animator::ParameterById(int id, ParamType type) const {
    if (!controller_) {
        if (!complainedNoController_)
            Log::Error(fmt::format("Animator \"{}\" has no controller: parameter id {} is ignored",
                                   gameObject().Path(), id));
        complainedNoController_ = true;
        return -1;
    }
    // The sign of the id says nothing, as hashes may be negative; only the sign of the returned
    // index tells whether it was found.
    const int index = controller_->FindParameter(id);
    if (index >= 0 && controller_->parameters()[index].type == type) return index;
    return Checked(index, fmt::format("id {}", id), type);
}

void Animator::SetTrigger(std::string_view name) {
    // A trigger is a flag, not a counter: set twice before a transition uses it, it still starts
    // only one.
    if (int i = ParameterByName(name, ParamType::Trigger); i >= 0) values_[i].b = true;
}
void Animator::SetTrigger(int id) {
    if (int i = ParameterById(id, ParamType::Trigger); i >= 0) values_[i].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterByName(name, ParamType::Trigger); i >= 0) values_[i].b = false;
}
void Animator::ResetTrigger(int id) {
    if (int i = ParameterById(id, ParamType::Trigger); i >= 0) values_[i].b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = ParameterByName(name, ParamType::Bool); i >= 0) values_[i].b = value;
}
void Animator::SetBool(int id, bool value) {
    if (int i = ParameterById(id, ParamType::Bool); i >= 0) values_[i].b = value;
}
bool Animator::GetBool(std::string_view name) const {
    // A failed lookup is logged like a failed set and reads as false; the number getters give 0 in
    // the same way.
    const int i = ParameterByName(name, ParamType::Bool);
    return i >= 0 && values_[i].b;
}
bool Animator::GetBool(int id) const {
    const int i = ParameterById(id, ParamType::Bool);
    return i >= 0 && values_[i].b;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = ParameterByName(name, ParamType::Int); i >= 0) values_[i].i = value;
}
void Animator::SetInteger(int id, int value) {
    if (int i = ParameterById(id, ParamType::Int); i >= 0) values_[i].i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const int i = ParameterByName(name, ParamType::Int);
    return i >= 0 ? values_[i].i : 0;
}
int Animator::GetInteger(int id) const {
    const int i = ParameterById(id, ParamType::Int);
    return i >= 0 ? values_[i].i : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterByName(name, ParamType::Float); i >= 0) values_[i].f = value;
}
void Animator::SetFloat(int id, float value) {
    if (int i = ParameterById(id, ParamType::Float); i >= 0) values_[i].f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const int i = ParameterByName(name, ParamType::Float);
    return i >= 0 ? values_[i].f : 0;
}
float Animator::GetFloat(int id) const {
    const int i = ParameterById(id, ParamType::Float);
    return i >= 0 ? values_[i].f : 0;
}
int Animator::parameterCount() const {
    return static_cast<int>(values_.size());
}

// ---------------------------------------------------------------- states

int Animator::layerCount() const {
    return static_cast<int>(layers_.size());
}

// Passing this check also proves that a controller is bound, since layers_ is filled only from
// one. That is why the methods calling it use controller_ without a test.
void Animator::CheckLayer(int layer) const {
    if (layer < 0 || layer >= layerCount())
        throw std::out_of_range(
            fmt::format("Animator \"{}\": layer index {} is out of range ({} layers)",
                        gameObject().Path(), layer, layerCount()));
}

std::string Animator::GetLayerName(int layer) const {
    CheckLayer(layer);
    return controller_->layers()[layer].name;
}

float Animator::GetLayerWeight(int layer) const {
    CheckLayer(layer);
    return layers_[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    CheckLayer(layer);
    // The value is stored for layer 0 as well, but Step takes that layer's pose whole, so it has
    // an effect on the layers above only.
    layers_[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

// Needs a state index of 0 or more; callers test `next.state` first, because -1 there means no
// transition.
const AnimatorState& Animator::StateOf(int layer, const Playing& p) const {
    return controller_->layers()[layer].states[p.state];
}

AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
    AnimatorStateInfo info;
    // Keeps the empty record with hashes 0 for a `next` that isn't playing, so callers need not
    // ask IsInTransition first.
    if (p.state < 0) return info;
    const AnimatorState& s = StateOf(layer, p);
    info.shortNameHash = s.nameHash;
    info.fullPathHash = s.fullPathHash;
    info.normalizedTime = static_cast<float>(p.time);
    info.length = s.length;
    info.speed = s.speed;
    // Read at the moment of the call, so a SetFloat made since the last update already shows here,
    // before it has moved the time.
    info.speedMultiplier = s.speedParameter >= 0 ? values_[s.speedParameter].f : 1;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    CheckLayer(layer);
    return Info(layer, layers_[layer].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    CheckLayer(layer);
    return Info(layer, layers_[layer].next);
}

bool Animator::IsInTransition(int layer) const {
    CheckLayer(layer);
    return layers_[layer].next.state >= 0;
}

std::string Animator::GetCurrentStateName(int layer) const {
    CheckLayer(layer);
    return StateOf(layer, layers_[layer].current).name;
}

std::string Animator::GetNextStateName(int layer) const {
    CheckLayer(layer);
    const Playing& next = layers_[layer].next;
    return next.state >= 0 ? StateOf(layer, next).name : std::string();
}

std::string Animator::ResolveHash(int hash) const {
    const std::string* name = controller_ ? controller_->NameOfHash(hash) : nullptr;
    return name ? *name : std::string();
}

std::span<const AnimationClip> Animator::animationClips() const {
    if (!controller_) return {};
    return controller_->animationClips();
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    CheckLayer(layer);
    // The lookup happens right away, so an unknown state is reported at the call and leaves an
    // earlier waiting Play untouched.
    const int state = controller_->FindState(layer, StringToHash(stateName));
    if (state < 0) {
        Log::Error(fmt::format("Animator \"{}\": layer {} has no state \"{}\"", gameObject().Path(),
                               layer, stateName));
        return;
    }
    // Only noted here; a second Play before it is taken up replaces the first. A hook of layer 0
    // that plays something on layer 1 is served within the same update, as layer 1 is stepped
    // afterwards.
    layers_[layer].playState = state;
    layers_[layer].playTime = normalizedTime;
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    CheckLayer(layer);
    const int state = controller_->FindState(layer, stateHash);
    if (state < 0) {
        Log::Error(fmt::format("Animator \"{}\": layer {} has no state with hash {}",
                               gameObject().Path(), layer, stateHash));
        return;
    }
    layers_[layer].playState = state;
    layers_[layer].playTime = normalizedTime;
}

// ---------------------------------------------------------------- the update

void Animator::Step(float deltaTime) {
    if (!controller_) return;
    // From here until it is cleared, bind requests are put off, so layers_, behaviours_ and
    // controller_ can't be replaced under the loops and hooks below.
    stepping_ = true;
    if (!bonesFound_) FindBones();
    // Speed 0 freezes time but not the update: conditions are still tested and hooks still run.
    const float dt = deltaTime * speed_;
    const int count = layerCount();
    // Every layer is stepped before any is sampled, so a parameter set by a hook of a higher layer
    // already counts in the poses of the lower ones.
    for (int l = 0; l < count; ++l) StepLayer(l, dt);

    for (int l = 0; l < count; ++l) {
        Layer& layer = layers_[l];
        SamplePose(l, layer.current, layer.pose);
        if (layer.next.state >= 0) {
            HumanPose next;
            SamplePose(l, layer.next, next);
            const float duration = controller_->layers()[l].transitions[layer.transition].duration;
            // The blend weight is the share of the duration that has passed: 0.1 s into a
            // transition of 0.4 s gives 0.25. `layer.pose` is both the source and the output, so
            // BlendPoses has to allow the two to be the same object.
            BlendPoses(layer.pose, next,
                       duration > 0 ? std::min(layer.blendElapsed / duration, 1.0f) : 1,
                       layer.pose);
        }
    }
    pose_ = layers_[0].pose;
    for (int l = 1; l < count; ++l)
        if (layers_[l].weight > 0)
            Override(pose_, layers_[l].pose, controller_->layers()[l].mask, layers_[l].weight);
    WritePose();

    for (int l = 0; l < count; ++l) {
        // Runs after WritePose, so move and IK hooks find this update's pose on the bones and what
        // they change there is not overwritten by it.
        CallHooks(Hook::Move, l, layers_[l].current);
        if (layers_[l].next.state >= 0) CallHooks(Hook::Move, l, layers_[l].next);
    }
    for (int l = 0; l < count; ++l) {
        if (!controller_->layers()[l].ikPass) continue;
        CallHooks(Hook::IK, l, layers_[l].current);
        if (layers_[l].next.state >= 0) CallHooks(Hook::IK, l, layers_[l].next);
    }
    stepping_ = false;

    // A new controller wins over a Rebind asked for in the same update, since its Bind resets
    // everything a Rebind would.
    if (hasBindPending_) {
        hasBindPending_ = rebindPending_ = false;
        controller_ = bindPending_;
        Bind();
    } else if (rebindPending_) {
        rebindPending_ = false;
        Bind();
    }
}

void Animator::StepLayer(int l, float dt) {
    Layer& layer = layers_[l];  // stable: binding waits for the end of the update
    if (layer.playState >= 0) {
        // Copies, because the layer is switched over before the hooks run: an exit hook that asks
        // the animator already sees the new state as current, while its own record describes the
        // old one.
        const Playing old = layer.current;
        const Playing oldNext = layer.next;
        const bool wasEntered = layer.entered;
        // Time, previous and phase all start at the requested point. Advance below still adds this
        // update's step, so a Play from 0.5 with a step of 0.1 first shows 0.6.
        layer.current = {layer.playState, layer.playTime, layer.playTime, layer.playTime};
        layer.next = {};
        layer.transition = -1;
        layer.blendElapsed = 0;
        // Cleared before the hooks, so a Play made by one of them is kept for the next update.
        layer.playState = -1;
        layer.entered = true;
        // A Play before the first update replaces a default state that was never entered, so it
        // gets no exit hook. The destination of a transition needs no such test: StartTransition
        // has run its enter hooks.
        if (wasEntered) CallHooks(Hook::Exit, l, old);
        if (oldNext.state >= 0) CallHooks(Hook::Exit, l, oldNext);
        CallHooks(Hook::Enter, l, layer.current);
    }
    // True only for the first update after a bind; later states get their enter hooks from
    // StartTransition or from the Play branch above.
    if (!layer.entered) {
        layer.entered = true;
        CallHooks(Hook::Enter, l, layer.current);
    }

    // Has to come before the transition search, which compares exit times with the stretch of time
    // covered by this update.
    Advance(l, layer.current, dt);
    if (layer.next.state >= 0) {
        Advance(l, layer.next, dt);
        // Counts seconds scaled by the animator's speed but not by the states' own. A transition
        // started further down begins counting at the next update.
        layer.blendElapsed += dt;
        if (layer.blendElapsed >= controller_->layers()[l].transitions[layer.transition].duration)
            FinishTransition(l);
    }
    // Tested afresh, not as an else, so a new transition can start in the update that ended the
    // last one. At most one starts per update: a chain of two instant transitions takes two
    // updates.
    if (layer.next.state < 0) {
        const int t = FindTransition(l);
        if (t >= 0) StartTransition(l, t);
    }

    CallHooks(Hook::Update, l, layer.current);
    if (layer.next.state >= 0) CallHooks(Hook::Update, l, layer.next);
}

void Animator::Advance(int l, Playing& p, float dt) {
    const AnimatorState& s = StateOf(l, p);
    const float multiplier = s.speedParameter >= 0 ? values_[s.speedParameter].f : 1;
    const float blendValue = s.blendParameter >= 0 ? values_[s.blendParameter].f : 0;
    // The step is a fraction of one play: dt 0.1, speed 1, multiplier 2, cadence 1 and length 0.5
    // advance the time by 0.4.
    const double step = static_cast<double>(dt) * s.speed * multiplier *
                        MotionCadence(s.motion, blendValue, s.blend) / s.length;
    p.previous = p.time;
    // A negative speed or multiplier runs the time back to 0 and holds it there.
    p.time = std::max(0.0, p.time + step);
    // Locomotion plays backwards for a negative blend value: its cycle runs down while
    // the state's time still counts the plays.
    const double direction = s.motion == MotionKind::Locomotion && blendValue < 0 ? -1 : 1;
    p.phase += direction * step;
    // Wraps the phase into one cycle in both directions: 0.1 - 0.3 = -0.2 has floor -1 and becomes
    // 0.8.
    p.phase -= std::floor(p.phase);
}

bool Animator::ExitTimeReached(int l, const Playing& p, float exitTime) const {
    const AnimatorState& s = StateOf(l, p);
    // A plain comparison stays true once reached, so a transition whose other conditions fail now
    // can still fire later.
    if (!s.loop || exitTime >= 1) return p.time >= exitTime;
    // With exit time 0.75, previous 1.6 and time 1.8 this gives floor(1.05) + 0.75 = 1.75, which
    // lies between them: met. One update on, from 1.8 to 2.0, it is still 1.75, now behind
    // previous: not met.
    const double crossing = std::floor(p.time - exitTime) + exitTime;  // the latest one passed
    // Before the point is first passed the formula goes negative (time 0.2 gives -0.25), which the
    // first test rejects. Excluding previous but including time makes a point that is hit exactly
    // count once, not in two updates.
    return crossing >= 0 && p.previous < crossing && crossing <= p.time;
}

// All conditions must hold. With an empty list the answer is true, so such a transition depends on
// its exit time alone, or fires at once if it has none.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
    using Mode = AnimatorConditionMode;
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values_[c.parameter];
        const bool isInt = controller_->parameters()[c.parameter].type == ParamType::Int;
        const float number = isInt ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            // Both modes read the flag alike; they differ in StartTransition, which unsets it for
            // Set only.
            case Mode::Set:
            case Mode::True:
                holds = v.b;
                break;
            case Mode::False:
                holds = !v.b;
                break;
            case Mode::Greater:
                holds = number > c.threshold;
                break;
            case Mode::Less:
                holds = number < c.threshold;
                break;
            case Mode::Equals:
                // Exact, with no tolerance: dependable for integers, while a computed float may
                // miss the threshold by a rounding error.
                holds = number == c.threshold;
                break;
            case Mode::NotEqual:
                holds = number != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Only searches and changes nothing, so triggers tested by transitions that don't fire stay set.
int Animator::FindTransition(int l) const {
    const AnimatorControllerLayer& def = controller_->layers()[l];
    const Playing& current = layers_[l].current;
    const auto fires = [&](int index) {
        const AnimatorStateTransition& t = def.transitions[index];
        if (t.hasExitTime && !ExitTimeReached(l, current, t.exitTime)) return false;
        return ConditionsHold(t);
    };
    for (int index : def.anyStateTransitions) {
        const AnimatorStateTransition& t = def.transitions[index];
        // Without this, a condition that stays true would restart the destination again and again.
        if (t.to == current.state && !t.canTransitionToSelf) continue;
        if (fires(index)) return index;
    }
    for (int index : def.states[current.state].transitions)
        if (fires(index)) return index;
    return -1;
}

void Animator::StartTransition(int l, int index) {
    Layer& layer = layers_[l];
    const AnimatorStateTransition& t = controller_->layers()[l].transitions[index];
    // Unset before the enter hooks, so a hook can set the same trigger again for a later
    // transition. Values are shared by all layers: a trigger used up here is gone for the layers
    // stepped after this one.
    for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorConditionMode::Set) values_[c.parameter].b = false;
    layer.transition = index;
    layer.blendElapsed = 0;
    layer.next = {};
    layer.next.state = t.to;
    // Walk into run (or back) keeps the feet in step.
    if (StateOf(l, layer.current).motion == MotionKind::Locomotion &&
        StateOf(l, layer.next).motion == MotionKind::Locomotion)
        layer.next.phase = layer.current.phase;
    // While these hooks run, the source is still the current state and IsInTransition is true,
    // even for a transition of 0 seconds.
    CallHooks(Hook::Enter, l, layer.next);
    if (t.duration <= 0) FinishTransition(l);
}

void Animator::FinishTransition(int l) {
    Layer& layer = layers_[l];
    const Playing old = layer.current;
    // The whole record moves over, so the new current state keeps its time and phase without a
    // jump, and an exit time it passed in this update can still start the next transition.
    layer.current = layer.next;
    layer.next = {};
    layer.transition = -1;
    layer.blendElapsed = 0;
    // Comes after the switch, so exit hooks that query the layer get the new state and no
    // transition; the old one reaches them through their record.
    CallHooks(Hook::Exit, l, old);
}

void Animator::SamplePose(int l, const Playing& p, HumanPose& out) const {
    const AnimatorState& s = StateOf(l, p);
    const float blendValue = s.blendParameter >= 0 ? values_[s.blendParameter].f : 0;
    // Locomotion is sampled by its phase, which can run backwards and is carried over between walk
    // and run; other motions follow the state's time.
    const double phase = s.motion == MotionKind::Locomotion ? p.phase : p.time;
    // A looping state at 2.25 is sampled at 0.25. A one-shot is passed on unwrapped, as wrapping
    // would throw it back to its start once it is over.
    SampleMotion(s.motion, static_cast<float>(s.loop ? phase - std::floor(phase) : phase),
                 blendValue, s.blend, out);
}

void Animator::WritePose() {
    for (int i = 0; i < kHumanBoneCount; ++i) {
        // Empty when the skeleton lacks the bone; the rest of the pose is still written.
        Transform* bone = bones_[i].Get();
        if (!bone) continue;
        bone->localRotation(pose_.rotations[i]);
        // The other bones receive a rotation only and keep their local offsets, so the skeleton's
        // proportions are preserved.
        if (i == static_cast<int>(HumanBone::Hips)) bone->localPosition(pose_.hipsPosition);
    }
}

void Animator::CallHooks(Hook hook, int l, const Playing& p) {
    // In the example at Bind, state 1 of layer 1 is 3 + 1 = 4, whose behaviours run from 3 up to
    // but not including 4.
    const int flat = firstState_[l] + p.state;
    const int begin = firstBehaviour_[flat];
    const int end = firstBehaviour_[flat + 1];
    if (begin == end) return;
    // Taken once before the loop, so all behaviours of the state get the same record even if one
    // of them changes the speed parameter.
    const AnimatorStateInfo info = Info(l, p);
    // Indexed by the value of Hook, so the names must stay in the order of that enum.
    static constexpr const char* kNames[] = {"OnStateEnter", "OnStateUpdate", "OnStateExit",
                                             "OnStateMove", "OnStateIK"};
    for (int i = begin; i < end; ++i) {
        StateMachineBehaviour& b = *behaviours_[i];
        World::Guard(*this, kNames[static_cast<int>(hook)], [&] {
            switch (hook) {
                case Hook::Enter:
                    b.OnStateEnter(*this, info, l);
                    break;
                case Hook::Update:
                    b.OnStateUpdate(*this, info, l);
                    break;
                case Hook::Exit:
                    b.OnStateExit(*this, info, l);
                    break;
                case Hook::Move:
                    b.OnStateMove(*this, info, l);
                    break;
                case Hook::IK:
                    b.OnStateIK(*this, info, l);
                    break;
            }
        });
    }
}

}  // namespace engine
