#pragma once
// Names of enumeration values, for content files, the inspector and messages. C++ cannot
// list an enum's values, so each enum that needs names specialises EnumNames next to its
// declaration, in value order (the values must be 0..N-1):
//
//   template <> struct engine::EnumNames<Team> {
//       static constexpr std::array<std::string_view, 2> names{"Red", "Blue"};
//   };

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace engine {

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <NamedEnum E>
constexpr size_t EnumCount() {
    return EnumNames<E>::names.size();
}

// "" for a value outside 0..N-1.
template <NamedEnum E>
constexpr std::string_view EnumName(E value) {
    using U = std::underlying_type_t<E>;
    const auto raw = static_cast<U>(value);
    if constexpr (std::is_signed_v<U>) {
        if (raw < 0) return {};
    }
    const auto index = static_cast<unsigned long long>(raw);
    return index < EnumCount<E>() ? EnumNames<E>::names[index] : std::string_view{};
}

// Exact, case-sensitive match.
template <NamedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
    for (size_t i = 0; i < EnumCount<E>(); ++i) {
        if (EnumNames<E>::names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace engine
