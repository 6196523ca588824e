/*
 * Enters the two settings classes in the engine's type registry under the names their content
 * files give as "type".
 */
#include "reporting/reporting_types.h"

#include "engine/scene/registry.h"
#include "reporting/korvel_ads_setting.h"
#include "reporting/sarvo_settings.h"

namespace Plendix::Sarvo {

void RegisterReportingTypes() {
    engine::TypeRegistry::RegisterAsset<SarvoSettings>("SarvoSettings");
    engine::TypeRegistry::RegisterAsset<Korvel::KorvelAdsSetting>("KorvelAdsSetting");
}

}  // namespace Plendix::Sarvo
