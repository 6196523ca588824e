#pragma once
// Names of component and asset types, and factories to make them from content files.
// Modules register their types once at start-up (engine::RegisterUiTypes and the like);
// static registrars are avoided because a static library drops what nothing references.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;
class Asset;

class TypeRegistry {
  public:
    using ComponentFactory = std::unique_ptr<Component> (*)();
    using AssetFactory = std::unique_ptr<Asset> (*)();

    template <class T>
    static void RegisterComponent(std::string_view name) {
        AddComponent(name, typeid(T), [] { return std::unique_ptr<Component>(new T()); });
    }
    template <class T>
    static void RegisterAsset(std::string_view name) {
        AddAsset(name, typeid(T), [] { return std::unique_ptr<Asset>(new T()); });
    }

    static ComponentFactory FindComponent(std::string_view name);  // nullptr when unknown
    static AssetFactory FindAsset(std::string_view name);
    // The registered name of a type, else its class name without namespaces.
    static std::string NameOf(const std::type_info& type);
    static std::vector<std::string> ComponentNames();

  private:
    static void AddComponent(std::string_view name, const std::type_info& type, ComponentFactory f);
    static void AddAsset(std::string_view name, const std::type_info& type, AssetFactory f);
};

template <class T>
std::string TypeName() {
    return TypeRegistry::NameOf(typeid(T));
}

}  // namespace engine
