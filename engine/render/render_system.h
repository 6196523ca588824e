#pragma once
// The render step of the frame, last among the engine's systems (after the camera rig has
// placed the main camera). It keeps the list of mesh renderers and the scene's render
// settings as their components come and go, and in each frame's render step hands the
// frame to the renderer the application attached:
//
//   auto window = engine::Window::Open(settings, &error);
//   auto renderer = engine::Renderer::Create(*window, &error);
//   engine::RenderSystem::Get().renderer(renderer.get());
//   ... world.Frame(dt); (ImGui here); window->SwapBuffers(); ...
//   engine::RenderSystem::Get().renderer(nullptr);  // before the renderer goes
//
// Without a renderer (headless runs, most tests) the step returns at once: nothing is
// drawn, gathered or queued, and the lists are all that a renderer costs.
//
// Particles: the particle module hands its live systems over through one function it
// installs once (particleSource); the renderer calls it inside each drawn frame, and it
// calls sink.Draw once per system. The arrays need only live through that call.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/world.h"

namespace engine {

class Camera;
class MeshRenderer;
class RenderOverlay;
class RenderSettings;
class Renderer;

enum class ParticleBlend : uint8_t { Alpha, Additive };

// One particle system's live particles, as arrays (or members of an array of structs:
// each array has its own stride in bytes). Drawn as camera-facing round soft sprites, in
// one draw call with every other system of the same blend.
struct ParticleDraw {
    const Vector3* positions = nullptr;  ///< world space, the sprites' centres
    size_t positionStride = sizeof(Vector3);
    const float* sizes = nullptr;  ///< each sprite's edge, world units [Limit: >= 0]
    size_t sizeStride = sizeof(float);
    const Color* colors = nullptr;  ///< as picked (sRGB), alpha included
    size_t colorStride = sizeof(Color);
    size_t count = 0;
    ParticleBlend blend = ParticleBlend::Alpha;
};

class ParticleSink {
  public:
    virtual void Draw(const ParticleDraw& system) = 0;

  protected:
    ~ParticleSink() = default;
};

// Calls sink.Draw for every particle system to draw this frame.
using ParticleSource = void (*)(ParticleSink& sink);

class RenderSystem final : public FrameSystem {
  public:
    static RenderSystem& Get();

    void OnRender() override;
    std::string_view systemName() const override { return "render"; }

    // The renderer each render step draws with; nullptr for none. Not owned.
    Renderer* renderer() const { return renderer_; }
    void renderer(Renderer* r) { renderer_ = r; }

    // Every mesh renderer that has woken and is not destroyed, active or not, in no
    // particular order. (A reference tests as missing only after a World::Reset that
    // ResetEngine did not follow.)
    std::span<const Ref<MeshRenderer>> meshRenderers() const { return meshRenderers_; }
    // Every camera that has woken and is not destroyed, the same way: the renderer draws
    // those with a target texture.
    std::span<const Ref<Camera>> cameras() const { return cameras_; }
    // The scene's render settings: the first live one, nullptr for the defaults.
    RenderSettings* settings() const;

    // Drawn over every frame the renderer draws, in the order added (render_overlay.h); not
    // owned, each removed before it goes. They belong to the process, as the renderer does.
    void AddOverlay(RenderOverlay* overlay);
    void RemoveOverlay(RenderOverlay* overlay);
    std::span<RenderOverlay* const> overlays() const { return overlays_; }

    ParticleSource particleSource() const { return particleSource_; }
    void particleSource(ParticleSource source) { particleSource_ = source; }

    // Forgets every renderer component and setting (part of engine::ResetEngine). The
    // attached renderer, the overlays and the particle source stay: they belong to the
    // process.
    void Reset();

  private:
    friend class Camera;
    friend class MeshRenderer;
    friend class RenderSettings;
    RenderSystem() = default;
    void Add(MeshRenderer& r);
    void Remove(MeshRenderer& r);
    void Add(Camera& c);
    void Remove(Camera& c);

    Renderer* renderer_ = nullptr;
    std::vector<Ref<MeshRenderer>> meshRenderers_;  // each knows its slot: removal is O(1)
    std::vector<Ref<Camera>> cameras_;              // the same
    std::vector<Ref<RenderSettings>> settings_;
    ParticleSource particleSource_ = nullptr;
    std::vector<RenderOverlay*> overlays_;
};

}  // namespace engine
