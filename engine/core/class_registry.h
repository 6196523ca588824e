#pragma once
// Classes created by name: a module registers a factory under (module, class name) and
// content or tools create the class later from those two strings alone, with its
// parameterless constructor. Registering a name again replaces its factory.

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

namespace engine {

// Root of the classes that can be created by name.
class ClassObject {
  public:
    virtual ~ClassObject() = default;
};

class ClassRegistry {
  public:
    using Factory = std::function<std::unique_ptr<ClassObject>()>;

    static void Register(std::string_view module, std::string_view className, Factory f);
    template <class T>
    static void Register(std::string_view module, std::string_view className) {
        static_assert(std::is_base_of_v<ClassObject, T>, "T must derive from ClassObject");
        static_assert(std::is_default_constructible_v<T>, "T needs a parameterless constructor");
        Register(module, className,
                 []() -> std::unique_ptr<ClassObject> { return std::make_unique<T>(); });
    }

    // True once the module has registered at least one class.
    static bool HasModule(std::string_view module);
    // nullptr when the module or the class is unknown. Valid until the class is replaced.
    static const Factory* Find(std::string_view module, std::string_view className);
    static std::unique_ptr<ClassObject> Create(std::string_view module, std::string_view className);
};

// The game's main code module, and the toolkit's own module with its core library.
inline constexpr std::string_view kMainModule = "main";
inline constexpr std::string_view kCoreModule = "core";

}  // namespace engine
