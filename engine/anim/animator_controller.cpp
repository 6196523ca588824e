// Reading a controller file. Everything is checked here, behaviours included (each listed
// behaviour is made once and reads its fields), so that an animator binding the
// controller later has nothing left to refuse.

#include "engine/anim/animator_controller.h"

#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/anim/animator.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/json_fields.h"

namespace engine {

using nlohmann::json;

// Holds what is needed to make behaviours later, not the behaviours themselves: the type name, a
// copy of the JSON fields and the place in the file. CreateBehaviours builds fresh objects from it
// on each call.
struct AnimatorController::BehaviourListings {
    struct Listing {
        std::string type;
        json fields;
        std::string field;  // "layers[0].states[1].behaviours[0]", for messages
    };
    // [layer][state] -> the state's listings in file order.
    std::vector<std::vector<std::vector<Listing>>> byState;
};

namespace {

// One JSON object of the file, with where it is for messages.
class Node {
  public:
    // Refusing a non-object here lets the other methods look up keys without checking again. The
    // value and file name are kept by reference, so both must outlive the Node; only the field
    // path is owned.
    Node(const json& value, const std::string& file, std::string field)
        : value_(value), file_(file), field_(std::move(field)) {
        if (!value_.is_object()) Fail("", content::Expect("an object", value_));
    }

    // Being noreturn, it can stand as the last statement of a function that returns a value, as in
    // Enum and StateIndex.
    [[noreturn]] void Fail(std::string_view key, std::string expected) const {
        throw ContentError(file_, "", Label(key), std::move(expected));
    }
    // Joins the path and the key: "layers[0]" with "name" gives "layers[0].name", the root's empty
    // path with "layers" gives "layers", and an empty key means the object itself.
    std::string Label(std::string_view key) const {
        if (key.empty()) return field_;
        return field_.empty() ? std::string(key) : field_ + "." + std::string(key);
    }

    // Null means the key is absent. A key written with a JSON null is still found, so the typed
    // readers refuse it instead of taking their fallback.
    const json* Find(std::string_view key) const {
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }
    bool Has(std::string_view key) const { return Find(key) != nullptr; }

    // Turns a misspelt key into an error listing the accepted ones, where the readers' fallbacks
    // would otherwise hide it.
    void OnlyKeys(std::initializer_list<std::string_view> keys) const {
        for (const auto& [key, v] : value_.items()) {
            bool known = false;
            for (std::string_view k : keys) known = known || k == key;
            if (!known) {
                std::string list;
                for (std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
                Fail(key, fmt::format("one of the keys {}", list));
            }
        }
    }

    std::string String(std::string_view key) const {
        const json* j = Find(key);
        if (!j) Fail(key, "a string (it is required)");
        return AsString(key, *j);
    }
    std::string String(std::string_view key, std::string fallback) const {
        const json* j = Find(key);
        return j ? AsString(key, *j) : fallback;
    }
    float Number(std::string_view key, float fallback) const {
        const json* j = Find(key);
        if (!j) return fallback;
        if (!j->is_number()) Fail(key, content::Expect("a number", *j));
        return j->get<float>();
    }
    bool Bool(std::string_view key, bool fallback) const {
        const json* j = Find(key);
        if (!j) return fallback;
        if (!j->is_boolean()) Fail(key, content::Expect("true or false", *j));
        return j->get<bool>();
    }
    // The elements of an array (absent: none).
    const json& List(std::string_view key) const {
        // Static because the function returns a reference, which must stay valid after the call
        // when the key is absent.
        static const json kEmpty = json::array();
        const json* j = Find(key);
        if (!j) return kEmpty;
        if (!j->is_array()) Fail(key, content::Expect("an array", *j));
        return *j;
    }
    // The index must be within List(key). The element's label carries its position, so "states"
    // and 1 under "layers[0]" become "layers[0].states[1]".
    Node Element(std::string_view key, size_t i) const {
        return Node(List(key)[i], file_, fmt::format("{}[{}]", Label(key), i));
    }

    // Without a fallback the key is required. A fallback covers only an absent key: a value that
    // is not a string, or not one of the names, still fails.
    template <class E>
    E Enum(std::string_view key, std::optional<E> fallback = std::nullopt) const {
        const json* j = Find(key);
        if (!j) {
            if (fallback) return *fallback;
            Fail(key, fmt::format("one of {} (it is required)", Names<E>()));
        }
        if (j->is_string())
            if (auto e = EnumFromName<E>(j->get<std::string>())) return *e;
        Fail(key, content::Expect(fmt::format("one of {}", Names<E>()), *j));
    }

    const json& value() const { return value_; }
    const std::string& field() const { return field_; }

  private:
    template <class E>
    static std::string Names() {
        std::string s;
        for (std::string_view n : EnumNames<E>::names)
            s += (s.empty() ? "\"" : ", \"") + std::string(n) + "\"";
        return s;
    }
    std::string AsString(std::string_view key, const json& j) const {
        if (!j.is_string()) Fail(key, content::Expect("a string", j));
        return j.get<std::string>();
    }

    const json& value_;
    const std::string& file_;
    std::string field_;
};

using Type = AnimatorControllerParameterType;
using Mode = AnimatorConditionMode;

// Triggers take only Set and bools only True or False; numbers take whatever mode is left. A mode
// added to the enum would therefore be accepted for Int and Float unless it is excluded here.
bool ModeFits(Type type, Mode mode) {
    switch (type) {
        case Type::Trigger:
            return mode == Mode::Set;
        case Type::Bool:
            return mode == Mode::True || mode == Mode::False;
        case Type::Int:
        case Type::Float:
            return mode != Mode::Set && mode != Mode::True && mode != Mode::False;
    }
    return false;
}

// Words for the error message only. They have to be kept in step with what ModeFits accepts.
std::string_view ModesOf(Type type) {
    switch (type) {
        case Type::Trigger:
            return "\"set\"";
        case Type::Bool:
            return "\"true\" or \"false\"";
        default:
            return "\"greater\", \"less\", \"equals\" or \"notEqual\"";
    }
}

// The bones a layer poses: those it lists, or all of them.
void ReadMask(const Node& l, std::array<bool, kHumanBoneCount>& mask) {
    if (!l.Has("mask")) {
        mask.fill(true);
        return;
    }
    const json& bones = l.List("mask");
    for (size_t b = 0; b < bones.size(); ++b) {
        const std::string label = fmt::format("mask[{}]", b);
        const auto bone =
            bones[b].is_string() ? HumanBoneFromName(bones[b].get<std::string>()) : std::nullopt;
        if (!bone)
            l.Fail(label, content::Expect("a bone name (\"mixamorig:Hips\", ...)", bones[b]));
        mask[static_cast<int>(*bone)] = true;
    }
}

// Searches the states read so far, so the layer's whole state list must be in place before any
// name is resolved. It returns an index into layer.states or throws, never -1.
int StateIndex(const AnimatorControllerLayer& layer, const Node& at, std::string_view key,
               const std::string& name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    at.Fail(key, fmt::format("the name of a state of this layer, not \"{}\"", name));
}

}  // namespace

// One read, phase by phase, in file order. Everything goes into these members first: a
// refused file leaves the controller as it was.
struct AnimatorController::Reader {
    using Listing = BehaviourListings::Listing;

    void Parameters(const Node& root);
    void Layers(const Node& root);

    // Returns the hash of a name and records it, refusing a different name that already holds the
    // same hash.
    int ClaimHash(const Node& at, std::string_view key, const std::string& name);
    int FindParameter(const std::string& name) const;
    int FloatParameter(const Node& at, std::string_view key, const std::string& name) const;
    AnimatorControllerParameter Parameter(const Node& p);
    AnimatorControllerLayer Layer(const Node& l, size_t li);
    void States(const Node& l, AnimatorControllerLayer& layer);
    AnimatorState State(const Node& s, const AnimatorControllerLayer& layer);
    void Blend(const Node& s, AnimatorState& state) const;
    void Clip(const Node& s, const AnimatorState& state);
    void Behaviours(const Node& s, std::vector<Listing>& out) const;
    void Transitions(const Node& l, AnimatorControllerLayer& layer) const;
    AnimatorStateTransition Transition(const Node& t, const AnimatorControllerLayer& layer) const;
    AnimatorCondition Condition(const Node& c) const;

    // A reference to the caller's string, so a Reader must not outlive the ReadContent call that
    // makes it.
    const std::string& file;
    std::vector<AnimatorControllerParameter> parameters;
    std::map<int, std::string> hashes;  // every hash given out, to catch two names on one
    std::vector<AnimatorControllerLayer> layers;
    std::vector<AnimationClip> clips;
    std::unique_ptr<BehaviourListings> listings = std::make_unique<BehaviourListings>();
};

// The constructor and destructor are defined here because the unique_ptr member needs the complete
// BehaviourListings type. Starting with empty listings means behaviours_ is never null, even
// before anything is read.
AnimatorController::AnimatorController() : behaviours_(std::make_unique<BehaviourListings>()) {}
AnimatorController::~AnimatorController() = default;

// Returns a fully read controller or lets the ContentError through; the half-made object is freed
// on the way out.
std::unique_ptr<AnimatorController> AnimatorController::FromJson(const json& content,
                                                                 std::string file) {
    auto c = std::make_unique<AnimatorController>();
    c->ReadContent(content, file);
    return c;
}

void AnimatorController::ReadContent(const json& content, const std::string& file) {
    file_ = file;
    const Node root(content, file, "");
    root.OnlyKeys({"type", "parameters", "layers"});

    Reader read{file};
    // Parameters come first because states and conditions refer to them by name and are stored
    // with their index.
    read.Parameters(root);
    read.Layers(root);

    // Reached only once the whole file has passed, since each failure above throws. Clearing the
    // complaints lets a reloaded controller report a problem again.
    parameters_ = std::move(read.parameters);
    layers_ = std::move(read.layers);
    clips_ = std::move(read.clips);
    behaviours_ = std::move(read.listings);
    complaints_.clear();
}

int AnimatorController::Reader::ClaimHash(const Node& at, std::string_view key,
                                          const std::string& name) {
    const int hash = Animator::StringToHash(name);
    // emplace leaves an existing entry alone, so it->second is the first name that claimed the
    // hash. The same name coming again is fine: two layers may each have an "Idle" state, and a
    // parameter may share a state's name.
    auto [it, fresh] = hashes.emplace(hash, name);
    if (!fresh && it->second != name)
        at.Fail(key, fmt::format("a name whose hash differs from that of \"{}\"", it->second));
    return hash;
}

// ---------------------------------------------------------------- parameters

void AnimatorController::Reader::Parameters(const Node& root) {
    const json& paramList = root.List("parameters");
    for (size_t i = 0; i < paramList.size(); ++i)
        parameters.push_back(Parameter(root.Element("parameters", i)));
}

AnimatorControllerParameter AnimatorController::Reader::Parameter(const Node& p) {
    p.OnlyKeys({"name", "type", "default"});
    AnimatorControllerParameter param;
    param.name = p.String("name");
    // Duplicates need their own check, because ClaimHash accepts the same name twice.
    for (const auto& other : parameters)
        if (other.name == param.name)
            p.Fail("name", fmt::format("a name not given before, not \"{}\"", param.name));
    param.nameHash = ClaimHash(p, "name", param.name);
    param.type = p.Enum<Type>("type");
    if (const json* d = p.Find("default")) {
        switch (param.type) {
            case Type::Float:
                param.defaultFloat = p.Number("default", 0);
                break;
            case Type::Int:
                // Goes by how the number is written: 2 is accepted, while 2.0 is parsed as a
                // floating-point value and refused.
                if (!d->is_number_integer())
                    p.Fail("default", content::Expect("a whole number", *d));
                param.defaultInt = d->get<int>();
                break;
            case Type::Bool:
                param.defaultBool = p.Bool("default", false);
                break;
            case Type::Trigger:
                // Any default is refused here, even false.
                p.Fail("default", "no default for a trigger (it starts unset)");
        }
    }
    return param;
}

int AnimatorController::Reader::FindParameter(const std::string& name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Resolves a name to the index of a Float parameter. The index is tested before it is used as a
// subscript, so an unknown name and a parameter of another type end in the same error.
int AnimatorController::Reader::FloatParameter(const Node& at, std::string_view key,
                                               const std::string& name) const {
    const int index = FindParameter(name);
    if (index < 0 || parameters[index].type != Type::Float)
        at.Fail(key, fmt::format("the name of a Float parameter, not \"{}\"", name));
    return index;
}

// ---------------------------------------------------------------- layers

void AnimatorController::Reader::Layers(const Node& root) {
    const json& layerList = root.List("layers");
    // A missing "layers" key reads as an empty list, so it is refused here too.
    if (layerList.empty()) root.Fail("layers", "at least one layer");
    for (size_t li = 0; li < layerList.size(); ++li)
        layers.push_back(Layer(root.Element("layers", li), li));
}

AnimatorControllerLayer AnimatorController::Reader::Layer(const Node& l, size_t li) {
    l.OnlyKeys({"name", "weight", "mask", "ikPass", "defaultState", "states", "transitions"});
    AnimatorControllerLayer layer;
    // Unnamed layers are named by position: the first is "Base Layer", the next "Layer 1". A
    // made-up name still has to be unique, so an unnamed second layer clashes with a first one
    // called "Layer 1".
    layer.name = l.String("name", li == 0 ? "Base Layer" : fmt::format("Layer {}", li));
    for (const auto& other : layers)
        if (other.name == layer.name)
            l.Fail("name", fmt::format("a layer name not given before, not \"{}\"", layer.name));
    // The returned hash is dropped, as the layer does not store it. Claiming it still matters,
    // because NameOfHash also looks among layer names.
    ClaimHash(l, "name", layer.name);
    layer.defaultWeight = l.Number("weight", 1);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!(layer.defaultWeight >= 0 && layer.defaultWeight <= 1))
        l.Fail("weight", fmt::format("a weight from 0 to 1, not {}", layer.defaultWeight));
    // The first layer always has full weight. Its value is range-checked before being replaced, so
    // 0.5 quietly becomes 1 but 2 is an error.
    if (li == 0) layer.defaultWeight = 1;
    layer.ikPass = l.Bool("ikPass", false);
    ReadMask(l, layer.mask);

    // States must be read before the default state and the transitions, which both look up state
    // names in layer.states.
    States(l, layer);
    if (l.Has("defaultState"))
        layer.defaultState = StateIndex(layer, l, "defaultState", l.String("defaultState"));
    Transitions(l, layer);
    return layer;
}

// ---------------------------------------------------------------- states

void AnimatorController::Reader::States(const Node& l, AnimatorControllerLayer& layer) {
    const json& stateList = l.List("states");
    if (stateList.empty()) l.Fail("states", "at least one state");
    // Adds one row per layer and, below, one entry per state, including states without behaviours.
    // That keeps byState[layer][state] lined up with the indices of layers and layer.states.
    auto& layerListings = listings->byState.emplace_back();
    for (size_t si = 0; si < stateList.size(); ++si) {
        const Node s = l.Element("states", si);
        AnimatorState state = State(s, layer);
        Clip(s, state);
        auto& stateListings = layerListings.emplace_back();
        Behaviours(s, stateListings);
        state.behaviourCount = static_cast<int>(stateListings.size());
        // Pushed last: State compares the new name with layer.states, which must hold only the
        // earlier states at that point.
        layer.states.push_back(std::move(state));
    }
}

AnimatorState AnimatorController::Reader::State(const Node& s,
                                                const AnimatorControllerLayer& layer) {
    AnimatorState state;
    state.name = s.String("name");
    // The name is reserved because a transition's "from" uses it to mean every state of the layer.
    if (state.name == kAnyState) s.Fail("name", "a state name other than \"Any State\"");
    for (const auto& other : layer.states)
        if (other.name == state.name)
            s.Fail("name", fmt::format("a state name not given before in this layer, not \"{}\"",
                                       state.name));
    // Each state claims two hashes, one for its short name and one for its path, such as "Idle"
    // and "Base Layer.Idle". FindState accepts either.
    state.nameHash = ClaimHash(s, "name", state.name);
    state.fullPath = layer.name + "." + state.name;
    state.fullPathHash = ClaimHash(s, "name", state.fullPath);
    // The motion decides which keys are known, so it is read before they are checked.
    state.motion = s.Enum<MotionKind>("motion", MotionKind::None);
    // The blend keys are known only to a Locomotion state, so "walkSpeed" on any other state is an
    // error and not silently ignored.
    if (state.motion == MotionKind::Locomotion)
        s.OnlyKeys({"name", "motion", "length", "speed", "speedParameter", "loop", "clip",
                    "behaviours", "blendParameter", "walkSpeed", "runSpeed"});
    else
        s.OnlyKeys(
            {"name", "motion", "length", "speed", "speedParameter", "loop", "clip", "behaviours"});
    state.length = s.Number("length", 1);
    if (!(state.length > 0))
        s.Fail("length", fmt::format("a length above 0 seconds, not {}", state.length));
    state.speed = s.Number("speed", 1);
    state.loop = s.Bool("loop", false);
    if (s.Has("speedParameter"))
        state.speedParameter = FloatParameter(s, "speedParameter", s.String("speedParameter"));
    if (state.motion == MotionKind::Locomotion) Blend(s, state);
    // Without a "clip" key the state plays the clip that bears its own name.
    state.clip = s.String("clip", state.name);
    return state;
}

// Leaving out "blendParameter" does not lift the requirement: the file must then declare a Float
// parameter named "MotionSpeed".
void AnimatorController::Reader::Blend(const Node& s, AnimatorState& state) const {
    const std::string blendName = s.String("blendParameter", "MotionSpeed");
    state.blendParameter = FloatParameter(s, "blendParameter", blendName);
    state.blend.walkSpeed = s.Number("walkSpeed", state.blend.walkSpeed);
    state.blend.runSpeed = s.Number("runSpeed", state.blend.runSpeed);
    if (!(state.blend.walkSpeed > 0)) s.Fail("walkSpeed", "a speed above 0");
    // Equal speeds are refused too. The check uses the final values, so a file that gives only
    // walkSpeed can fail here if it reaches the default runSpeed.
    if (!(state.blend.runSpeed > state.blend.walkSpeed))
        s.Fail("runSpeed", "a speed above walkSpeed");
}

// Collects each clip name once across all layers and holds every state using it to one length. If
// one state plays "Run" with length 0.8 and a later one leaves its length out, the later one reads
// as 1 and is refused.
void AnimatorController::Reader::Clip(const Node& s, const AnimatorState& state) {
    bool knownClip = false;
    for (const AnimationClip& c : clips) {
        if (c.name != state.clip) continue;
        knownClip = true;
        if (c.length != state.length)
            s.Fail("length",
                   fmt::format("{} seconds, the length of clip \"{}\" in an earlier state",
                               c.length, c.name));
    }
    if (!knownClip) clips.push_back({state.clip, state.length});
}

// ---------------------------------------------------------------- behaviours

void AnimatorController::Reader::Behaviours(const Node& s, std::vector<Listing>& out) const {
    const json& behaviourList = s.List("behaviours");
    for (size_t bi = 0; bi < behaviourList.size(); ++bi) {
        const Node b = s.Element("behaviours", bi);
        const std::string type = b.String("type");
        // The probe exists only to let its Fields check the JSON; it is destroyed at the end of
        // the iteration, and what is kept is the listing.
        std::unique_ptr<StateMachineBehaviour> probe = BehaviourRegistry::Create(type);
        if (!probe)
            b.Fail("type", fmt::format("a registered state behaviour type, not \"{}\"", type));
        ReadJsonFields(b.value(), [&](FieldVisitor& v) { probe->Fields(v); }, file, b.field(),
                       {"type"});
        // The JSON is copied, so the listing stays usable after the parsed document is gone.
        out.push_back({type, b.value(), b.field()});
    }
}

// ---------------------------------------------------------------- transitions

void AnimatorController::Reader::Transitions(const Node& l, AnimatorControllerLayer& layer) const {
    const json& transitionList = l.List("transitions");
    for (size_t ti = 0; ti < transitionList.size(); ++ti) {
        AnimatorStateTransition tr = Transition(l.Element("transitions", ti), layer);
        // Taken before the push, so the current size is the position the transition is about to
        // get.
        const int index = static_cast<int>(layer.transitions.size());
        if (tr.from < 0)
            layer.anyStateTransitions.push_back(index);
        else
            layer.states[tr.from].transitions.push_back(index);
        layer.transitions.push_back(std::move(tr));
    }
}

AnimatorStateTransition AnimatorController::Reader::Transition(
    const Node& t, const AnimatorControllerLayer& layer) const {
    t.OnlyKeys({"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"});
    AnimatorStateTransition tr;
    const std::string from = t.String("from");
    // A from of -1 stands for any state; Transitions sorts on that sign.
    tr.from = from == kAnyState ? -1 : StateIndex(layer, t, "from", from);
    tr.to = StateIndex(layer, t, "to", t.String("to"));
    // Presence is kept apart from the value because 0 is a valid exit time and also what an absent
    // key reads as.
    tr.hasExitTime = t.Has("exitTime");
    tr.exitTime = t.Number("exitTime", 0);
    if (tr.hasExitTime && !(tr.exitTime >= 0)) t.Fail("exitTime", "a normalised time of 0 or more");
    tr.duration = t.Number("duration", tr.duration);
    if (!(tr.duration >= 0)) t.Fail("duration", "a blend of 0 seconds or more");
    tr.canTransitionToSelf = t.Bool("canTransitionToSelf", false);
    if (tr.canTransitionToSelf && tr.from >= 0)
        t.Fail("canTransitionToSelf", "nothing here: only an \"Any State\" transition may set it");

    const json& conditionList = t.List("conditions");
    for (size_t ci = 0; ci < conditionList.size(); ++ci)
        tr.conditions.push_back(Condition(t.Element("conditions", ci)));
    if (tr.conditions.empty() && !tr.hasExitTime)
        t.Fail("conditions",
               "a condition or an exit time (without either it would fire at once, every "
               "frame)");
    return tr;
}

// Stores the parameter as an index into the file's parameter order. The parameter's type then
// decides which modes fit and whether a threshold is required or forbidden.
AnimatorCondition AnimatorController::Reader::Condition(const Node& c) const {
    c.OnlyKeys({"parameter", "mode", "threshold"});
    AnimatorCondition cond;
    const std::string name = c.String("parameter");
    cond.parameter = FindParameter(name);
    if (cond.parameter < 0)
        c.Fail("parameter", fmt::format("the name of a parameter, not \"{}\"", name));
    const Type type = parameters[cond.parameter].type;
    cond.mode = c.Enum<Mode>("mode");
    if (!ModeFits(type, cond.mode))
        c.Fail("mode", fmt::format("{} for the {} \"{}\", not \"{}\"", ModesOf(type),
                                   EnumName(type), name, EnumName(cond.mode)));
    const bool numeric = type == Type::Int || type == Type::Float;
    if (numeric && !c.Has("threshold")) c.Fail("threshold", "a number (it is required)");
    if (!numeric && c.Has("threshold"))
        c.Fail("threshold", fmt::format("nothing: a {} has no threshold", EnumName(type)));
    // For a Bool or Trigger the key is known to be absent by now, so the threshold is 0.
    cond.threshold = c.Number("threshold", 0);
    // Tests the value, not its spelling: 2 and 2.0 both pass for an Int, 2.5 does not. This is
    // looser than the check on an Int's default.
    if (type == Type::Int && cond.threshold != std::floor(cond.threshold))
        c.Fail("threshold", fmt::format("a whole number for the Int \"{}\"", name));
    return cond;
}

// Returns -1 for an unknown hash. At most one parameter can match, as names are unique and
// different names with one hash are refused at load.
int AnimatorController::FindParameter(int nameHash) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// Takes the hash of either the short name or the full path. A layer out of range gives -1, the
// same as a state that is not found.
int AnimatorController::FindState(int layer, int hash) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return -1;
    const auto& states = layers_[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash || states[i].fullPathHash == hash)
            return static_cast<int>(i);
    return -1;
}

// The order of the searches does not affect the text found, because ClaimHash let no two different
// names share a hash. The pointer leads into this controller's own data, so it is good only until
// the next read or the controller's destruction; null means the hash is unknown.
const std::string* AnimatorController::NameOfHash(int hash) const {
    for (const AnimatorControllerLayer& layer : layers_) {
        for (const AnimatorState& s : layer.states) {
            if (s.nameHash == hash) return &s.name;
            if (s.fullPathHash == hash) return &s.fullPath;
        }
    }
    for (const AnimatorControllerParameter& p : parameters_)
        if (p.nameHash == hash) return &p.name;
    // Layers keep no hash of their own, so it is worked out again here for each one.
    for (const AnimatorControllerLayer& layer : layers_)
        if (Animator::StringToHash(layer.name) == hash) return &layer.name;
    return nullptr;
}

// Each call makes new objects and appends them to out, so callers do not share behaviour state.
// Indices outside the listings, negative ones included, throw std::out_of_range through at(). If a
// later listing fails, the behaviours already made stay in out.
void AnimatorController::CreateBehaviours(
    int layer, int state, std::vector<std::unique_ptr<StateMachineBehaviour>>& out) const {
    for (const BehaviourListings::Listing& listing : behaviours_->byState.at(layer).at(state)) {
        std::unique_ptr<StateMachineBehaviour> b = BehaviourRegistry::Create(listing.type);
        // Checked at load; a type re-registered since under the same name still has to fit.
        if (!b)
            throw ContentError(
                file_, "", listing.field + ".type",
                fmt::format("a registered state behaviour type, not \"{}\"", listing.type));
        ReadJsonFields(listing.fields, [&](FieldVisitor& v) { b->Fields(v); }, file_, listing.field,
                       {"type"});
        out.push_back(std::move(b));
    }
}

// True the first time a key is seen, false after that, so a caller can report a recurring problem
// once. It records the key even though the method is const, and ReadContent empties the record.
bool AnimatorController::FirstComplaint(std::string_view key) const {
    if (complaints_.find(key) != complaints_.end()) return false;
    complaints_.emplace(key);
    return true;
}

}  // namespace engine
