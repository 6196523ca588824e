#include "engine/sdk/linked_sdks.h"

namespace engine::sdk {

LinkedSdkVersions LinkedVersions() {
    // AppsFlyer's is left empty: its title then shows the name alone, as for a build
    // whose AppsFlyer reports no version.
    return {"not linked", "not linked", ""};
}

}  // namespace engine::sdk
