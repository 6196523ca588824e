#pragma once
// A scene's look: the sky, the sun and its shadows, the ambient light and the fog. One
// RenderSettings per scene, anywhere in it; a scene without one gets SceneLook's defaults.
//
//   {"type": "RenderSettings", "skyColor": "#8DB8E0", "lightDirection": [-0.4, -1, 0.3],
//    "fogStart": 30, "fogEnd": 90}
//
// Colours are as picked (sRGB); the lighting itself is worked out in linear light.

#include <cstdint>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

struct SceneLook {
    Color skyColor{0.55f, 0.73f, 0.90f, 1};      ///< the background, and what fog fades to
    Color ambientColor{0.50f, 0.55f, 0.64f, 1};  ///< light from everywhere, sky-tinted
    // The way the sun's light travels (down and across); need not be unit length.
    Vector3 lightDirection{-0.35f, -1.0f, 0.45f};
    Color lightColor{1.0f, 0.96f, 0.88f, 1};
    float lightIntensity = 1.0f;  ///< [Limit: >= 0]
    bool shadows = true;
    int32_t shadowResolution = 2048;  ///< shadow map edge, texels [Limit: 256..8192]
    // How far from the camera shadows reach: the shadow map covers what is drawn within
    // it, so a smaller distance gives sharper shadows. [Limit: > 0]
    float shadowDistance = 80;
    float shadowStrength = 1;  ///< 0 = no darkening, 1 = ambient light only [Limit: 0..1]
    bool fog = true;
    float fogStart = 30;  ///< metres from the camera where fog begins [Limit: >= 0]
    float fogEnd = 150;   ///< where only the sky colour is left [Limit: > fogStart]
    float exposure = 1;   ///< scales all light before it is encoded [Limit: > 0]

    void Fields(FieldVisitor& v);
};

class RenderSettings final : public Component, public SceneLook {
  public:
    void Awake() override;
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override { SceneLook::Fields(v); }
};

}  // namespace engine
