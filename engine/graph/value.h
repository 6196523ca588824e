#pragma once
// The values that travel along a graph's value connections: none, a flag, a 32-bit integer,
// a float, a string, a vector, a reference to a scene object or its transform, a list of
// values, and what waiting nodes wait on: a pause, a sequence of pauses, a started routine.
// Typed reads accept only what a game author would expect to fit (an int where a float is
// asked for, an object where its transform is, none where a reference is, one pause where
// a sequence is) and refuse the rest.

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/game_object.h"

namespace engine::graph {

// A fault while a graph runs (a value of the wrong type, an input with nothing to read).
// The flow it happens in stops and is logged; the frame goes on.
class GraphError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `Any` is only a port's type (it takes every value); a value never holds it.
enum class ValueType {
    None,
    Bool,
    Int,
    Float,
    String,
    Vector3,
    Transform,
    GameObject,
    List,
    Pause,
    PauseSequence,
    Routine,
    Any
};

std::string_view ValueTypeName(ValueType type);  // "bool", "Transform", ...

// One wait of a routine, as a value: the routine module's waits are awaitables, not data.
struct PauseInstruction {
    enum class Kind : uint8_t { Seconds, NextFrame, FixedStep };
    Kind kind = Kind::NextFrame;
    float seconds = 0;  ///< s of scaled game time, for Seconds

    static PauseInstruction ForSeconds(float s) { return {Kind::Seconds, s}; }
    static PauseInstruction NextFrame() { return {Kind::NextFrame, 0}; }
    static PauseInstruction FixedStep() { return {Kind::FixedStep, 0}; }
    friend bool operator==(const PauseInstruction&, const PauseInstruction&) = default;
};

// Pauses waited for one after the other.
struct PauseSequence {
    std::vector<PauseInstruction> pauses;
    friend bool operator==(const PauseSequence&, const PauseSequence&) = default;
};

class Value;
// Values of any types, in order. Compared element by element.
struct ValueList {
    std::vector<Value> items;
    friend bool operator==(const ValueList& a, const ValueList& b);
};

class Value {
  public:
    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int32_t v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(static_cast<float>(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(const engine::Vector3& v) : v_(v) {}
    Value(Ref<Transform> v) : v_(v) {}
    Value(Transform* v) : v_(Ref<Transform>(v)) {}
    Value(Ref<GameObject> v) : v_(v) {}
    Value(GameObject* v) : v_(Ref<GameObject>(v)) {}
    Value(ValueList v) : v_(std::move(v)) {}
    Value(PauseInstruction v) : v_(v) {}
    Value(PauseSequence v) : v_(std::move(v)) {}
    // A started routine; its handle stays safe to ask about after the routine has ended.
    Value(RoutineHandle v) : v_(v) {}
    // Any other pointer would quietly become a bool.
    template <class T>
    Value(T*) = delete;

    ValueType type() const;
    bool IsNone() const { return std::holds_alternative<std::monostate>(v_); }

    // False (and `out` untouched) when the value does not fit the type.
    bool TryGet(bool& out) const;
    bool TryGet(int32_t& out) const;
    bool TryGet(float& out) const;  // an int too
    bool TryGet(std::string& out) const;
    bool TryGet(engine::Vector3& out) const;
    bool TryGet(Ref<Transform>& out) const;   // an object's transform; none gives an empty one
    bool TryGet(Ref<GameObject>& out) const;  // a transform's object; none gives an empty one
    bool TryGet(ValueList& out) const;
    bool TryGet(PauseInstruction& out) const;
    bool TryGet(PauseSequence& out) const;  // one pause too, as a sequence of one
    bool TryGet(RoutineHandle& out) const;  // none gives an empty handle, one that has ended
    bool TryGet(Value& out) const {
        out = *this;
        return true;
    }

    // The value as a T; throws GraphError ("expected a bool, not an int (3)").
    template <class T>
    T As() const {
        T out{};
        if (!TryGet(out)) ThrowMismatch(TypeNameOf(out));
        return out;
    }

    // For logs: True/False, numbers, the string itself, (x, y, z), an object's name, null.
    std::string ToString() const;
    // For messages: "a bool (True)", "none".
    std::string Describe() const;

    friend bool operator==(const Value&, const Value&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Value& v);

  private:
    [[noreturn]] void ThrowMismatch(std::string_view expected) const;
    static std::string_view TypeNameOf(bool) { return "bool"; }
    static std::string_view TypeNameOf(int32_t) { return "int"; }
    static std::string_view TypeNameOf(float) { return "float"; }
    static std::string_view TypeNameOf(const std::string&) { return "string"; }
    static std::string_view TypeNameOf(const engine::Vector3&) { return "Vector3"; }
    static std::string_view TypeNameOf(const Ref<Transform>&) { return "Transform"; }
    static std::string_view TypeNameOf(const Ref<GameObject>&) { return "GameObject"; }
    static std::string_view TypeNameOf(const ValueList&) { return "list"; }
    static std::string_view TypeNameOf(const PauseInstruction&) { return "pause"; }
    static std::string_view TypeNameOf(const PauseSequence&) { return "pause sequence"; }
    static std::string_view TypeNameOf(const RoutineHandle&) { return "routine"; }
    static std::string_view TypeNameOf(const Value&) { return "any"; }

    // In ValueType's order.
    std::variant<std::monostate, bool, int32_t, float, std::string, engine::Vector3, Ref<Transform>,
                 Ref<GameObject>, ValueList, PauseInstruction, PauseSequence, RoutineHandle>
        v_;
};

// The port type that holds a T.
template <class T>
inline constexpr ValueType kValueTypeOf = ValueType::Any;
template <>
inline constexpr ValueType kValueTypeOf<bool> = ValueType::Bool;
template <>
inline constexpr ValueType kValueTypeOf<int32_t> = ValueType::Int;
template <>
inline constexpr ValueType kValueTypeOf<float> = ValueType::Float;
template <>
inline constexpr ValueType kValueTypeOf<std::string> = ValueType::String;
template <>
inline constexpr ValueType kValueTypeOf<engine::Vector3> = ValueType::Vector3;
template <>
inline constexpr ValueType kValueTypeOf<Ref<Transform>> = ValueType::Transform;
template <>
inline constexpr ValueType kValueTypeOf<Ref<GameObject>> = ValueType::GameObject;
template <>
inline constexpr ValueType kValueTypeOf<ValueList> = ValueType::List;
template <>
inline constexpr ValueType kValueTypeOf<PauseInstruction> = ValueType::Pause;
template <>
inline constexpr ValueType kValueTypeOf<PauseSequence> = ValueType::PauseSequence;
template <>
inline constexpr ValueType kValueTypeOf<RoutineHandle> = ValueType::Routine;

// True when a port of type `from` may feed a port of type `to`.
bool Connectable(ValueType from, ValueType to);

}  // namespace engine::graph
