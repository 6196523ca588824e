/*
 * Keeps the process-wide tables that turn a type name from content into a factory, and a C++ type
 * back into its name. Components and assets have separate name tables but share the type-to-name
 * table, which falls back to the demangled class name for unregistered types. Nothing here locks,
 * so registration must not overlap with lookups on other threads.
 */
#include "engine/scene/registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <typeindex>

namespace engine {

namespace {

struct Registry {
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, TypeRegistry::ComponentFactory, std::less<>> components;
    std::map<std::string, TypeRegistry::AssetFactory, std::less<>> assets;
    std::map<std::type_index, std::string> names;
};

Registry& Reg() {
    // Built on the first call, so registration works however early it runs.
    static Registry r;
    return r;
}

std::string ShortClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string full = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates with malloc, so the buffer is released with free; on failure it is
    // null, which free accepts.
    std::free(demangled);
    // Drop namespaces, but not the ones inside template arguments.
    const size_t angle = full.find('<');
    // Searching backwards from the first '<' turns "engine::Pool<engine::Sprite>" into
    // "Pool<engine::Sprite>".
    const size_t cut = full.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

}  // namespace

void TypeRegistry::AddComponent(std::string_view name, const std::type_info& type,
                                ComponentFactory f) {
    // Registering a name again replaces its factory.
    Reg().components[std::string(name)] = f;
    // A type registered under two names can be found by both, but NameOf gives the later one.
    Reg().names[std::type_index(type)] = std::string(name);
}

void TypeRegistry::AddAsset(std::string_view name, const std::type_info& type, AssetFactory f) {
    Reg().assets[std::string(name)] = f;
    Reg().names[std::type_index(type)] = std::string(name);
}

TypeRegistry::ComponentFactory TypeRegistry::FindComponent(std::string_view name) {
    auto it = Reg().components.find(name);
    return it == Reg().components.end() ? nullptr : it->second;
}

TypeRegistry::AssetFactory TypeRegistry::FindAsset(std::string_view name) {
    auto it = Reg().assets.find(name);
    return it == Reg().assets.end() ? nullptr : it->second;
}

std::string TypeRegistry::NameOf(const std::type_info& type) {
    auto it = Reg().names.find(std::type_index(type));
    if (it != Reg().names.end()) return it->second;
    return ShortClassName(type);
}

std::vector<std::string> TypeRegistry::ComponentNames() {
    std::vector<std::string> out;
    // The map's order makes the result sorted by name, not by registration.
    for (const auto& [name, f] : Reg().components) out.push_back(name);
    return out;
}

}  // namespace engine
