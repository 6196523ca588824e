/*
 * Keeps a table of modules, each holding its classes' factories by name. Registration fills it,
 * and creation looks a factory up and calls it. The maps compare with std::less<>, so lookups take
 * a string_view without building a string.
 */
#include "engine/core/class_registry.h"

#include <map>
#include <string>

namespace engine {

namespace {

using ClassTable = std::map<std::string, ClassRegistry::Factory, std::less<>>;
using ModuleTable = std::map<std::string, ClassTable, std::less<>>;

ModuleTable& Modules() {
    // Built on first use: registrations run from other files' static initialisers, in an
    // order nobody controls.
    static ModuleTable modules;
    return modules;
}

}  // namespace

void ClassRegistry::Register(std::string_view module, std::string_view className, Factory f) {
    ModuleTable& modules = Modules();
    auto mod = modules.find(module);
    if (mod == modules.end()) mod = modules.emplace(std::string(module), ClassTable{}).first;
    // Replaces an earlier factory in place, so a pointer from Find then leads to the new one.
    // Adding other classes leaves such pointers good, as map nodes do not move.
    mod->second.insert_or_assign(std::string(className), std::move(f));
}

bool ClassRegistry::HasModule(std::string_view module) {
    const ModuleTable& modules = Modules();
    auto mod = modules.find(module);
    return mod != modules.end() && !mod->second.empty();
}

const ClassRegistry::Factory* ClassRegistry::Find(std::string_view module,
                                                  std::string_view className) {
    const ModuleTable& modules = Modules();
    auto mod = modules.find(module);
    if (mod == modules.end()) return nullptr;
    auto cls = mod->second.find(className);
    // A class registered with an empty factory counts as unknown here, which keeps Create from
    // calling it.
    if (cls == mod->second.end() || !cls->second) return nullptr;
    return &cls->second;
}

std::unique_ptr<ClassObject> ClassRegistry::Create(std::string_view module,
                                                   std::string_view className) {
    const Factory* factory = Find(module, className);
    return factory ? (*factory)() : nullptr;
}

}  // namespace engine
