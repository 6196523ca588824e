/*
 * Says what type a graph Value holds, what it can be read as and how it looks in text. Each TryGet
 * accepts its own alternative of the variant plus a few conversions, and on failure returns false
 * with `out` untouched. Connectable states the same conversions between port types, so a change to
 * one needs the matching change in the other. ToString gives the bare value, and Describe adds the
 * type for error messages.
 */
#include "engine/graph/value.h"

#include <fmt/format.h>

#include <ostream>

#include "engine/graph/graph_json.h"

namespace engine::graph {

std::string_view ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::None:
            return "none";
        case ValueType::Bool:
            return "bool";
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
        case ValueType::Vector3:
            return "Vector3";
        case ValueType::Transform:
            return "Transform";
        case ValueType::GameObject:
            return "GameObject";
        case ValueType::List:
            return "list";
        case ValueType::Pause:
            return "pause";
        case ValueType::PauseSequence:
            return "pause sequence";
        case ValueType::Routine:
            return "routine";
        case ValueType::Any:
            return "any";
    }
    return "?";
}

bool Connectable(ValueType from, ValueType to) {
    // Any passes in both directions because the actual type is known only when the value is read;
    // TryGet then decides.
    if (from == to || from == ValueType::Any || to == ValueType::Any) return true;
    // One way only: an Int may feed a Float, but a Float into an Int is refused, just as
    // TryGet(int32_t&) takes no float. The same holds for a pause and a sequence.
    if (from == ValueType::Int && to == ValueType::Float) return true;
    if (from == ValueType::Pause && to == ValueType::PauseSequence) return true;
    const auto isRef = [](ValueType t) {
        return t == ValueType::Transform || t == ValueType::GameObject;
    };
    // Either direction works, since a Transform leads to its GameObject and back.
    return isRef(from) && isRef(to);
}

// An alternative added to the variant or the enum alone would make the later ones report the wrong
// type.
ValueType Value::type() const {
    // The alternatives' order in v_ follows ValueType.
    return static_cast<ValueType>(v_.index());
}

// No truthiness: an Int 1 or a string "True" is not a bool.
bool Value::TryGet(bool& out) const {
    if (auto* b = std::get_if<bool>(&v_)) {
        out = *b;
        return true;
    }
    return false;
}

// Floats are refused even when whole, so a fraction is never dropped silently.
bool Value::TryGet(int32_t& out) const {
    if (auto* i = std::get_if<int32_t>(&v_)) {
        out = *i;
        return true;
    }
    return false;
}

bool Value::TryGet(float& out) const {
    if (auto* f = std::get_if<float>(&v_)) {
        out = *f;
        return true;
    }
    if (auto* i = std::get_if<int32_t>(&v_)) {
        // Integers beyond 24 bits may be rounded: 16777217 becomes 16777216.
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}

bool Value::TryGet(std::string& out) const {
    if (auto* s = std::get_if<std::string>(&v_)) {
        out = *s;
        return true;
    }
    return false;
}

bool Value::TryGet(engine::Vector3& out) const {
    if (auto* v = std::get_if<engine::Vector3>(&v_)) {
        out = *v;
        return true;
    }
    return false;
}

bool Value::TryGet(Ref<Transform>& out) const {
    if (auto* t = std::get_if<Ref<Transform>>(&v_)) {
        out = *t;
        return true;
    }
    if (auto* o = std::get_if<Ref<GameObject>>(&v_)) {
        // The Ref is tested before it is followed. An empty one still counts as success and yields
        // an empty Ref, so callers must check `out` as well as the result.
        out = *o ? Ref<Transform>(&(*o)->transform()) : Ref<Transform>();
        return true;
    }
    // None reads as "no object"; this is how a JSON null on a Transform port arrives.
    if (IsNone()) {
        out = Ref<Transform>();
        return true;
    }
    return false;
}

bool Value::TryGet(Ref<GameObject>& out) const {
    if (auto* o = std::get_if<Ref<GameObject>>(&v_)) {
        out = *o;
        return true;
    }
    if (auto* t = std::get_if<Ref<Transform>>(&v_)) {
        // The mirror of the Transform case: an empty Ref gives an empty Ref and still succeeds.
        out = *t ? Ref<GameObject>(&(*t)->gameObject()) : Ref<GameObject>();
        return true;
    }
    if (IsNone()) {
        out = Ref<GameObject>();
        return true;
    }
    return false;
}

// Lists are equal when they have the same length and equal items in the same order, compared with
// Value's own ==.
bool operator==(const ValueList& a, const ValueList& b) {
    return a.items == b.items;
}

bool Value::TryGet(ValueList& out) const {
    if (auto* l = std::get_if<ValueList>(&v_)) {
        out = *l;
        return true;
    }
    return false;
}

bool Value::TryGet(PauseInstruction& out) const {
    if (auto* p = std::get_if<PauseInstruction>(&v_)) {
        out = *p;
        return true;
    }
    return false;
}

bool Value::TryGet(PauseSequence& out) const {
    if (auto* s = std::get_if<PauseSequence>(&v_)) {
        out = *s;
        return true;
    }
    if (auto* p = std::get_if<PauseInstruction>(&v_)) {
        // A single pause becomes a sequence of one, which is what lets a Pause output feed a
        // PauseSequence input. The outer braces make the struct, the inner ones its vector.
        out = PauseSequence{{*p}};
        return true;
    }
    return false;
}

bool Value::TryGet(RoutineHandle& out) const {
    if (auto* r = std::get_if<RoutineHandle>(&v_)) {
        out = *r;
        return true;
    }
    // None gives a default-made handle, so an unset routine can be read without an error.
    if (IsNone()) {
        out = RoutineHandle{};
        return true;
    }
    return false;
}

namespace {

std::string PauseText(const PauseInstruction& p) {
    switch (p.kind) {
        case PauseInstruction::Kind::Seconds:
            return fmt::format("{} s", p.seconds);
        case PauseInstruction::Kind::NextFrame:
            return "NextFrame";
        case PauseInstruction::Kind::FixedStep:
            return "FixedStep";
    }
    return "?";
}

}  // namespace

// std::visit picks the overload for the alternative held and needs a match for every one, so a new
// alternative calls for a new overload here. A list of Int 1, Bool true and None gives "[1, True,
// null]".
std::string Value::ToString() const {
    struct Text {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int32_t i) const { return fmt::format("{}", i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        // Returned without quotes, so the string "1" and the Int 1 look the same; Describe tells
        // them apart.
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const engine::Vector3& v) const {
            return fmt::format("({}, {}, {})", v.x, v.y, v.z);
        }
        // An empty Ref prints like None. The test also keeps name() from being called through it.
        std::string operator()(const Ref<Transform>& t) const { return t ? t->name() : "null"; }
        std::string operator()(const Ref<GameObject>& o) const { return o ? o->name() : "null"; }
        std::string operator()(const ValueList& l) const {
            std::string out = "[";
            // The separator goes before each item but the first, so an empty list gives "[]".
            // Items call ToString again, which handles lists within lists.
            for (size_t i = 0; i < l.items.size(); ++i)
                out += (i ? ", " : "") + l.items[i].ToString();
            return out + "]";
        }
        std::string operator()(const PauseInstruction& p) const { return PauseText(p); }
        std::string operator()(const PauseSequence& s) const {
            std::string out = "[";
            for (size_t i = 0; i < s.pauses.size(); ++i)
                out += (i ? ", " : "") + PauseText(s.pauses[i]);
            return out + "]";
        }
        std::string operator()(const RoutineHandle& r) const { return fmt::format("#{}", r.id); }
    };
    return std::visit(Text{}, v_);
}

std::string Value::Describe() const {
    // Without this early return an empty value would read "a none (null)". Others carry type and
    // text, as in "an int (3)".
    if (IsNone()) return "none";
    return fmt::format("{} ({})", WithArticle(ValueTypeName(type())), ToString());
}

// Has no port to name, unlike the Flow version: asking for "bool" of the string hi gives "expected
// a bool, not a string (hi)".
void Value::ThrowMismatch(std::string_view expected) const {
    throw GraphError(fmt::format("expected {}, not {}", WithArticle(expected), Describe()));
}

// Streams the described form, so an Int 1 and a string "1" stay distinct in printed output.
std::ostream& operator<<(std::ostream& out, const Value& v) {
    return out << v.Describe();
}

}  // namespace engine::graph
