#include "engine/ui/ui_types.h"

#include "engine/scene/registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine {

void RegisterUiTypes() {
    TypeRegistry::RegisterComponent<Text>("Text");
    TypeRegistry::RegisterComponent<Image>("Image");
    TypeRegistry::RegisterComponent<CanvasGroup>("CanvasGroup");
    TypeRegistry::RegisterComponent<EventSystem>("EventSystem");
    TypeRegistry::RegisterComponent<Toggle>("Toggle");
    TypeRegistry::RegisterComponent<Slider>("Slider");
    TypeRegistry::RegisterComponent<CanvasScaler>("CanvasScaler");
}

}  // namespace engine
