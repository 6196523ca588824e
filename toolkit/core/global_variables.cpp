/*
 * Holds the process-wide map of named values and the locked write path that Set goes through.
 */
#include "toolkit/core/global_variables.h"

#include <mutex>

namespace Korvel {

namespace {
std::mutex& LockObject() {
    static std::mutex lockObject;
    return lockObject;
}
}  // namespace

GlobalVariables::Dictionary& GlobalVariables::VariablesDictionary() {
    static Dictionary variablesDictionary;
    return variablesDictionary;
}

void GlobalVariables::Store(std::string_view key, std::any value) {
    std::lock_guard<std::mutex> lock(LockObject());
    Dictionary& store = VariablesDictionary();
    // The map's transparent comparator lets find take the string_view directly, so a std::string
    // key is built only for a new entry.
    if (auto it = store.find(key); it != store.end()) {
        it->second = std::move(value);
    } else {
        store.emplace(std::string(key), std::move(value));
    }
}

}  // namespace Korvel
