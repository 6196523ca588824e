#pragma once
// Field declarations. A component (or asset, or nested record) declares its content fields
// once, in Fields(FieldVisitor&):
//
//   void Fields(engine::FieldVisitor& v) override {
//       v("speed", speed);          // numbers, flags, strings, vectors, colours
//       v("mode", mode);            // enumerations with EnumNames, by name
//       v("target", target);        // Ref<Transform>, Ref<GameObject>, Ref<SomeComponent>
//       v("setting", setting);      // SomeAsset*: another content file, by asset path
//       v("places", places);        // std::vector of any of these
//       v("item", item);            // a struct with its own Fields(FieldVisitor&)
//       v("standUpTime", standUpTime, Range::Above(0));   // a number and what it may be
//   }
//
// That one declaration loads the component from a content file, names the field in load
// errors and shows it in the inspector. A Range beside a number (or each number of a
// vector) is the field's limit: a content file holding a value outside it is refused,
// naming the field, the value and the range; code may still set what it likes. Pass the member
// itself, never a local copy written back afterwards: references are resolved later, through the
// field's address.

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace engine {

class Asset;

// A reference to a scene object, or to a component on it. `set` receives the object the
// path names (or nullptr for none) and says whether it fits.
struct ObjectRefSlot {
    std::function<bool(GameObject*)> set;
    std::function<GameObject*()> get;
    std::string expected;  // "a Transform", "an object with a Rigidbody"
};

// A reference to an asset (another content file).
struct AssetRefSlot {
    std::function<bool(Asset*)> set;
    std::function<Asset*()> get;
    std::string expected;
};

struct ListSlot {
    std::function<size_t()> size;
    std::function<void(size_t)> resize;
    std::function<void(size_t, class FieldVisitor&)>
        visitElement;  // visits element i as field "[i]"
};

// The values a number field may hold. Open-ended by default; the named forms read as the
// limit notes beside fields do: Above(0) is "> 0", AtLeast(0).AtMost(1) is "0..1".
struct Range {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minExclusive = false;
    bool maxExclusive = false;

    static constexpr Range Above(double v) { return Range{.min = v, .minExclusive = true}; }
    static constexpr Range AtLeast(double v) { return Range{.min = v}; }
    static constexpr Range Between(double lo, double hi) { return Range{.min = lo, .max = hi}; }
    constexpr Range AtMost(double v) const {
        Range r = *this;
        r.max = v;
        r.maxExclusive = false;
        return r;
    }
    constexpr Range Below(double v) const {
        Range r = *this;
        r.max = v;
        r.maxExclusive = true;
        return r;
    }

    constexpr bool Contains(double v) const {
        return (minExclusive ? v > min : v >= min) && (maxExclusive ? v < max : v <= max);
    }
    // As an author reads it: "> 0", ">= 0 and <= 100", "from 0 to 1".
    std::string Text() const;
};

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;

    virtual void Visit(std::string_view name, bool& v) = 0;
    virtual void Visit(std::string_view name, int32_t& v) = 0;
    virtual void Visit(std::string_view name, float& v) = 0;
    virtual void Visit(std::string_view name, std::string& v) = 0;
    virtual void Visit(std::string_view name, Vector2& v) = 0;
    virtual void Visit(std::string_view name, Vector3& v) = 0;
    virtual void Visit(std::string_view name, Color& v) = 0;
    virtual void VisitEnum(std::string_view name, int32_t& value,
                           std::span<const std::string_view> names) = 0;
    virtual void VisitObjectRef(std::string_view name, ObjectRefSlot& slot) = 0;
    virtual void VisitAssetRef(std::string_view name, AssetRefSlot& slot) = 0;
    virtual void VisitList(std::string_view name, ListSlot& slot) = 0;
    virtual void VisitRecord(std::string_view name,
                             const std::function<void(FieldVisitor&)>& fields) = 0;

    // After a field declared with a range has been visited: its value, or each number of
    // a vector. Only the content reader looks; it refuses what is outside.
    virtual void CheckRange(std::string_view /*name*/, std::span<const double> /*values*/,
                            const Range& /*range*/) {}

    template <class T>
    void operator()(std::string_view name, T& value);
    // Numbers (float, int32_t) and vectors of them with their limit.
    template <class T>
    void operator()(std::string_view name, T& value, const Range& range);
};

namespace fields_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};

template <class T>
ObjectRefSlot MakeObjectSlot(Ref<T>& ref) {
    ObjectRefSlot slot;
    if constexpr (std::is_same_v<T, GameObject>) {
        slot.set = [&ref](GameObject* o) {
            ref = Ref<GameObject>(o);
            return true;
        };
        slot.get = [&ref]() { return ref.Get(); };
        slot.expected = "an object";
    } else if constexpr (std::is_same_v<T, Transform>) {
        slot.set = [&ref](GameObject* o) {
            ref = o ? Ref<Transform>(&o->transform()) : Ref<Transform>();
            return true;
        };
        slot.get = [&ref]() { return ref ? &ref->gameObject() : nullptr; };
        slot.expected = "a transform";
    } else {
        slot.set = [&ref](GameObject* o) {
            if (!o) {
                ref = nullptr;
                return true;
            }
            T* c = o->GetComponent<T>();
            ref = Ref<T>(c);
            return c != nullptr;
        };
        slot.get = [&ref]() -> GameObject* { return ref ? &ref->gameObject() : nullptr; };
        slot.expected = "an object with a " + std::string(TypeName<T>());
    }
    return slot;
}

}  // namespace fields_detail

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    using namespace fields_detail;
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                  std::is_same_v<T, float> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                  std::is_same_v<T, Color>) {
        Visit(name, value);
    } else if constexpr (NamedEnum<T>) {
        int32_t raw = static_cast<int32_t>(value);
        VisitEnum(name, raw, std::span<const std::string_view>(EnumNames<T>::names));
        value = static_cast<T>(raw);
    } else if constexpr (IsRef<T>::value) {
        ObjectRefSlot slot = MakeObjectSlot(value);
        VisitObjectRef(name, slot);
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<Asset, std::remove_pointer_t<T>>) {
        using A = std::remove_pointer_t<T>;
        AssetRefSlot slot;
        slot.set = [&value](Asset* a) {
            if (!a) {
                value = nullptr;
                return true;
            }
            A* typed = dynamic_cast<A*>(a);
            value = typed;
            return typed != nullptr;
        };
        slot.get = [&value]() -> Asset* { return value; };
        slot.expected = "a " + std::string(TypeName<A>()) + " asset";
        VisitAssetRef(name, slot);
    } else if constexpr (IsVector<T>::value) {
        ListSlot slot;
        slot.size = [&value] { return value.size(); };
        slot.resize = [&value](size_t n) { value.resize(n); };
        slot.visitElement = [&value](size_t i, FieldVisitor& v) {
            const std::string label = "[" + std::to_string(i) + "]";
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool b = value[i];
                v(label, b);
                value[i] = b;
            } else {
                v(label, value[i]);
            }
        };
        VisitList(name, slot);
    } else if constexpr (HasFields<T>) {
        VisitRecord(name, [&value](FieldVisitor& v) { value.Fields(v); });
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be declared");
    }
}

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value, const Range& range) {
    (*this)(name, value);
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, int32_t>) {
        const double d = value;
        CheckRange(name, std::span<const double>(&d, 1), range);
    } else if constexpr (std::is_same_v<T, Vector2>) {
        const double d[] = {value.x, value.y};
        CheckRange(name, d, range);
    } else if constexpr (std::is_same_v<T, Vector3>) {
        const double d[] = {value.x, value.y, value.z};
        CheckRange(name, d, range);
    } else {
        static_assert(sizeof(T) == 0, "a range is for numbers and vectors of numbers");
    }
}

}  // namespace engine
