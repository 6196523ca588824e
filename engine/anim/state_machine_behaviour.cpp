/*
 * Maps type names to factory functions, so that state behaviours can be created from the names
 * content lists.
 */
#include "engine/anim/state_machine_behaviour.h"

#include <map>

namespace engine {

namespace {

// Built on first use, so registering during static initialisation works whatever the order of
// source files.
std::map<std::string, BehaviourRegistry::Factory, std::less<>>& Factories() {
    static std::map<std::string, BehaviourRegistry::Factory, std::less<>> factories;
    return factories;
}

}  // namespace

void BehaviourRegistry::Add(std::string_view name, Factory factory) {
    Factories()[std::string(name)] = factory;
}

bool BehaviourRegistry::Has(std::string_view name) {
    return Factories().count(name) != 0;
}

std::unique_ptr<StateMachineBehaviour> BehaviourRegistry::Create(std::string_view name) {
    auto it = Factories().find(name);
    if (it == Factories().end()) return nullptr;
    std::unique_ptr<StateMachineBehaviour> b = it->second();
    // Set after construction, so a behaviour's constructor still sees an empty name.
    b->name_ = it->first;
    return b;
}

std::vector<std::string> BehaviourRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, f] : Factories()) out.push_back(name);
    return out;
}

}  // namespace engine
