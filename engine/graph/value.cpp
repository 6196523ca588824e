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
        case ValueType::Any:
            return "any";
    }
    return "?";
}

bool Connectable(ValueType from, ValueType to) {
    if (from == to || from == ValueType::Any || to == ValueType::Any) return true;
    if (from == ValueType::Int && to == ValueType::Float) return true;
    const auto isRef = [](ValueType t) {
        return t == ValueType::Transform || t == ValueType::GameObject;
    };
    return isRef(from) && isRef(to);
}

ValueType Value::type() const {
    // The alternatives' order in v_ follows ValueType.
    return static_cast<ValueType>(v_.index());
}

bool Value::TryGet(bool& out) const {
    if (auto* b = std::get_if<bool>(&v_)) {
        out = *b;
        return true;
    }
    return false;
}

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
        out = *o ? Ref<Transform>(&(*o)->transform()) : Ref<Transform>();
        return true;
    }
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
        out = *t ? Ref<GameObject>(&(*t)->gameObject()) : Ref<GameObject>();
        return true;
    }
    if (IsNone()) {
        out = Ref<GameObject>();
        return true;
    }
    return false;
}

std::string Value::ToString() const {
    struct Text {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int32_t i) const { return fmt::format("{}", i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const engine::Vector3& v) const {
            return fmt::format("({}, {}, {})", v.x, v.y, v.z);
        }
        std::string operator()(const Ref<Transform>& t) const { return t ? t->name() : "null"; }
        std::string operator()(const Ref<GameObject>& o) const { return o ? o->name() : "null"; }
    };
    return std::visit(Text{}, v_);
}

std::string Value::Describe() const {
    if (IsNone()) return "none";
    return fmt::format("{} ({})", WithArticle(ValueTypeName(type())), ToString());
}

void Value::ThrowMismatch(std::string_view expected) const {
    throw GraphError(fmt::format("expected {}, not {}", WithArticle(expected), Describe()));
}

std::ostream& operator<<(std::ostream& out, const Value& v) {
    return out << v.Describe();
}

}  // namespace engine::graph
