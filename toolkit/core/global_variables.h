#pragma once
// A process-wide store of named values of any type. It outlives scene loads; nothing is
// ever removed from it.
//
//   GlobalVariables::Set("coins", 3);
//   int coins = GlobalVariables::Get<int>("coins");   // 3
//   GlobalVariables::Get<std::string>("coins");       // throws std::bad_any_cast
//
// Set may be called from any thread (it holds a lock); Get reads without one, so a value
// written elsewhere is only safe to read once its writer has finished.

#include <any>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Korvel {

class GlobalVariables {
  public:
    using Dictionary = std::map<std::string, std::any, std::less<>>;

    // The live store itself, not a copy.
    static Dictionary& VariablesDictionary();
    static Dictionary& GetAll() { return VariablesDictionary(); }

    // The value under `key` as a T; T{} when the key is missing or holds an empty std::any;
    // a stored nullptr reads as null (or "" as a string). A value of another type throws
    // std::bad_any_cast and changes nothing.
    template <class T>
    static T Get(std::string_view key);

    // Adds or replaces. Text (string literals, views) is stored as std::string, so that it
    // reads back with Get<std::string>.
    template <class V>
    static void Set(std::string_view key, V&& value);

  private:
    static void Store(std::string_view key, std::any value);
};

template <class T>
T GlobalVariables::Get(std::string_view key) {
    const Dictionary& store = VariablesDictionary();
    const auto it = store.find(key);
    if (it == store.end() || !it->second.has_value()) return T{};
    if (it->second.type() == typeid(std::nullptr_t)) {
        // A stored null reads as null where T can be null, and as "" for text; for other
        // types it is a value of another type like any other.
        if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T> ||
                      (std::is_constructible_v<T, std::nullptr_t> &&
                       !std::is_convertible_v<const char*, T>)) {
            return T(nullptr);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return T{};
        }
    }
    return std::any_cast<T>(it->second);
}

template <class V>
void GlobalVariables::Set(std::string_view key, V&& value) {
    using D = std::decay_t<V>;
    if constexpr (std::is_same_v<D, std::any>) {
        Store(key, std::forward<V>(value));
    } else if constexpr (!std::is_same_v<D, std::string> && !std::is_same_v<D, std::nullptr_t> &&
                         std::is_convertible_v<const D&, std::string_view>) {
        Store(key, std::any(std::string(std::string_view(value))));
    } else {
        Store(key, std::any(std::forward<V>(value)));
    }
}

}  // namespace Korvel
