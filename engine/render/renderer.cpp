#include "engine/render/renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/gl.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_gpu.h"
#include "engine/render/render_overlay.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/shaders.h"
#include "engine/render/window.h"
#include "engine/scene/game_object.h"

// Why the frame is built this way.
//
// Instancing carries the frame. Every placement becomes a 96-byte instance of one of five
// unit meshes (or of a collider's mesh), so what differs between two limbs (length,
// thickness, colour) is data, not a draw call: a batch is a (mesh, texture, blended) triple
// and the guys of a match fill a handful of them. Capsules stretch in the vertex shader
// (each half moves out along the axis) so the round ends stay round at any length.
//
// The CPU side allocates nothing in a steady frame: the batches stay from frame to frame
// with their vectors, emptied but not freed, and one stream buffer takes the whole frame's
// instances in a single upload. Casters come first in each batch, so the shadow pass draws
// a prefix of the same instances and uploads nothing of its own.
//
// Particles go the same way: every guy carries three systems, so a draw per system would
// make the sprites the frame's largest count of draw calls. The sprites of all systems are
// one draw per blend, the alpha-blended ones in the systems' order, then the additive ones:
// sums do not care about order, so drawing them last costs nothing and keeps a glow from
// being dimmed by dust that happens to come after it.
//
// The shadow map is fitted to a sphere around what is drawn within the shadow distance,
// its radius rounded up to a metre and its centre snapped to whole texels in light space:
// a guy jumping or a camera turning does not make every shadow edge crawl.

namespace engine {

using namespace render_gl;

namespace {

using Clock = std::chrono::steady_clock;

// As the shaders read a colour (shaders.h): gamma 2.
Vector3 Linear(const Color& c) {
    return {c.r * c.r, c.g * c.g, c.b * c.b};
}

void Grow(Bounds& b, bool& any, const Bounds& add) {
    if (!any) {
        b = add;
        any = true;
        return;
    }
    b.min = glm::min(b.min, add.min);
    b.max = glm::max(b.max, add.max);
}

// The world box around a unit mesh placed by `model`, capsule stretch included.
Bounds WorldBounds(const Bounds& local, const glm::mat4& model, float stretch) {
    Bounds b = local;
    b.min.y -= stretch;
    b.max.y += stretch;
    const Vector3 centre = Vector3(model * glm::vec4(b.center(), 1));
    const Vector3 half = b.size() * 0.5f;
    const glm::mat3 m(model);
    const Vector3 extent =
        glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
    return {centre - extent, centre + extent};
}

}  // namespace

struct Renderer::Impl final : ParticleSink {
    struct Batch {
        const GpuMesh* mesh = nullptr;
        GLuint texture = 0;
        bool blended = false;
        std::vector<Instance> casters, others;
        size_t first = 0;  // in the frame's instance buffer
        bool live = true;
    };
    struct ColliderMesh {
        Ref<MeshCollider> collider;
        uint64_t version = 0;
        std::unique_ptr<GpuMesh> mesh;
        uint64_t lastFrame = 0;
    };
    struct Texture {
        GLuint name = 0;
        bool failed = false;
    };
    struct ParticleVertex {
        Vector4 centerSize;
        Vector4 color;
    };

    // -- made once --
    GLuint meshProgram = 0, shadowProgram = 0, particleProgram = 0, lineProgram = 0;
    StreamBuffer instances, particles, lines;
    std::array<std::unique_ptr<GpuMesh>, 5> unitMeshes;     // by MeshPlacement::Shape
    std::array<std::unique_ptr<GpuMesh>, 3> shadowProxies;  // sphere, capsule, cylinder
    GLuint particleVao = 0, lineVao = 0;
    Framebuffer shadowMap, offscreen;
    // The target textures' own: sized to their small pictures, and kept apart from the main
    // view's so that neither is made again every frame.
    Framebuffer textureShadowMap;
    bool offscreenFrames = false;  // DrawFrame draws into `offscreen`
    // Where target textures are drawn, one after another, each read back at once.
    Framebuffer textureTarget;
    std::vector<uint8_t> readBack;
    bool textureTargetFailed = false;  // said once, not every frame

    // -- uniforms --
    struct {
        GLint viewProjection, lightViewProjection, normalOffset, texture, textured, shadowMap,
            shadows, shadowTexel, shadowBias, shadowStrength, toLight, lightColor, ambient,
            cameraPosition, fogColor, fog, exposure;
    } mesh{};
    GLint shadowLightViewProjection = -1;
    GLint particleViewProjection = -1, particleRight = -1, particleUp = -1;
    GLint lineViewProjection = -1;

    // -- kept from frame to frame --
    std::vector<Batch> batches;
    std::vector<Instance> upload;
    std::unordered_map<const MeshCollider*, ColliderMesh> colliderMeshes;
    std::unordered_map<std::string, Texture> textures;
    // By ParticleBlend: the alpha ones, then the additive ones, which join the first for
    // the upload.
    std::array<std::vector<ParticleVertex>, 2> particleData;
    Ref<Camera> camera;
    uint64_t frame = 0;

    // -- the last frame --
    glm::mat4 viewProjection{1};
    int width = 0, height = 0;
    GLuint target = 0;
    bool drawn = false;

    ~Impl() {
        batches.clear();
        colliderMeshes.clear();
        for (auto& [path, t] : textures)
            if (t.name) glDeleteTextures(1, &t.name);
        glDeleteVertexArrays(1, &particleVao);
        glDeleteVertexArrays(1, &lineVao);
        for (GLuint p : {meshProgram, shadowProgram, particleProgram, lineProgram})
            if (p) glDeleteProgram(p);
    }

    bool Build(std::string* error);
    Camera* MainCamera();
    const GpuMesh* MeshFor(const MeshPlacement& placement);
    GLuint TextureFor(const MeshRenderer& r);
    Batch& BatchFor(const GpuMesh* gpu, GLuint texture, bool blended);
    void Gather(Bounds& drawn, bool& any, int& count);
    void Draw(const ParticleDraw& system) override;
};

// ---------------------------------------------------------------- making

bool Renderer::Impl::Build(std::string* error) {
    meshProgram = BuildProgram(kMeshVertex, kMeshFragment, "mesh", error);
    if (!meshProgram) return false;
    shadowProgram = BuildProgram(kShadowVertex, kShadowFragment, "shadow", error);
    if (!shadowProgram) return false;
    particleProgram = BuildProgram(kParticleVertex, kParticleFragment, "particles", error);
    if (!particleProgram) return false;
    lineProgram = BuildProgram(kLineVertex, kLineFragment, "debug lines", error);
    if (!lineProgram) return false;

    const auto at = [this](const char* name) { return glGetUniformLocation(meshProgram, name); };
    mesh = {
        at("uViewProjection"), at("uLightViewProjection"), at("uNormalOffset"), at("uTexture"),
        at("uTextured"),       at("uShadowMap"),           at("uShadows"),      at("uShadowTexel"),
        at("uShadowBias"),     at("uShadowStrength"),      at("uToLight"),      at("uLightColor"),
        at("uAmbient"),        at("uCameraPosition"),      at("uFogColor"),     at("uFog"),
        at("uExposure")};
    glUseProgram(meshProgram);
    glUniform1i(mesh.texture, 0);
    glUniform1i(mesh.shadowMap, 1);
    shadowLightViewProjection = glGetUniformLocation(shadowProgram, "uLightViewProjection");
    particleViewProjection = glGetUniformLocation(particleProgram, "uViewProjection");
    particleRight = glGetUniformLocation(particleProgram, "uCameraRight");
    particleUp = glGetUniformLocation(particleProgram, "uCameraUp");
    lineViewProjection = glGetUniformLocation(lineProgram, "uViewProjection");
    glUseProgram(0);

    using Shape = MeshPlacement::Shape;
    const auto unit = [this](Shape shape) -> std::unique_ptr<GpuMesh>& {
        return unitMeshes[static_cast<size_t>(shape)];
    };
    unit(Shape::Box) = std::make_unique<GpuMesh>(Mesh::Box(), instances);
    unit(Shape::Plane) = std::make_unique<GpuMesh>(Mesh::Plane(), instances);
    // Limbs are small on screen and there are many of them: detail enough for a round
    // silhouette at a guy's size, and coarser still in the shadow map.
    unit(Shape::Sphere) = std::make_unique<GpuMesh>(Mesh::Sphere(1, 16, 10), instances);
    // Radius 1 and no straight part: the stretch per instance makes the length.
    unit(Shape::Capsule) = std::make_unique<GpuMesh>(Mesh::Capsule(1, 2, 1, 12, 4), instances);
    unit(Shape::Cylinder) = std::make_unique<GpuMesh>(Mesh::Cylinder(1, 2, 1, 16), instances);
    shadowProxies[0] = std::make_unique<GpuMesh>(Mesh::Sphere(1, 10, 6), instances);
    shadowProxies[1] = std::make_unique<GpuMesh>(Mesh::Capsule(1, 2, 1, 8, 2), instances);
    shadowProxies[2] = std::make_unique<GpuMesh>(Mesh::Cylinder(1, 2, 1, 8), instances);
    unit(Shape::Sphere)->shadowProxy(shadowProxies[0].get());
    unit(Shape::Capsule)->shadowProxy(shadowProxies[1].get());
    unit(Shape::Cylinder)->shadowProxy(shadowProxies[2].get());

    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particles.name());
    for (GLuint a = 0; a < 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glGenVertexArrays(1, &lineVao);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lines.name());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DebugDraw::Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(DebugDraw::Vertex),
                          reinterpret_cast<const void*>(offsetof(DebugDraw::Vertex, color)));
    glBindVertexArray(0);
    if (!CheckErrors("making the renderer")) {
        if (error) *error = "OpenGL refused to make the renderer's objects (see the log)";
        return false;
    }
    return true;
}

Renderer::Renderer(Window& window) : window_(window), impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Renderer> Renderer::Create(Window& window, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer(window));
    if (!r->impl_->Build(error)) return nullptr;
    return r;
}

Renderer::~Renderer() {
    if (RenderSystem::Get().renderer() == this) RenderSystem::Get().renderer(nullptr);
}

// ---------------------------------------------------------------- gathering

Camera* Renderer::Impl::MainCamera() {
    if (Camera* c = camera.Get())
        if (c->mainCamera() && c->isActiveAndEnabled() && !c->gameObject().destroyPending())
            return c;
    camera = Camera::main();
    return camera.Get();
}

const GpuMesh* Renderer::Impl::MeshFor(const MeshPlacement& p) {
    if (p.shape != MeshPlacement::Shape::Mesh)
        return unitMeshes[static_cast<size_t>(p.shape)].get();
    ColliderMesh& entry = colliderMeshes[p.collider];
    // A new collider may sit where a destroyed one was: the handle tells them apart.
    if (!entry.mesh || entry.collider.Get() != p.collider || entry.version != p.meshVersion) {
        entry.collider = const_cast<MeshCollider*>(p.collider);
        entry.version = p.meshVersion;
        // Its batch points at the old mesh: let it go before the mesh does.
        for (Batch& b : batches)
            if (b.mesh == entry.mesh.get()) b.mesh = nullptr;
        entry.mesh = std::make_unique<GpuMesh>(
            Mesh::FromTriangles(p.collider->vertices(), p.collider->triangles()), instances);
    }
    entry.lastFrame = frame;
    return entry.mesh.get();
}

GLuint Renderer::Impl::TextureFor(const MeshRenderer& r) {
    const std::string& path = r.material.texture;
    if (path.empty()) return 0;
    auto it = textures.find(path);
    if (it == textures.end()) {
        Texture t;
        Bitmap image;
        std::string why;
        if (LoadTextureImage(path, image, &why))
            t.name = MakeTexture(image.width, image.height, image.rgba.data());
        if (!t.name) {
            t.failed = true;
            Log::Error(
                fmt::format("MeshRenderer on \"{}\": material.texture cannot be used ({}); "
                            "drawn without it",
                            r.gameObject().Path(), why.empty() ? path : why));
        }
        it = textures.emplace(path, t).first;
    }
    return it->second.name;
}

Renderer::Impl::Batch& Renderer::Impl::BatchFor(const GpuMesh* gpu, GLuint texture, bool blended) {
    for (Batch& b : batches)
        if (b.mesh == gpu && b.texture == texture && b.blended == blended) return b;
    for (Batch& b : batches)
        if (!b.mesh) {
            b.mesh = gpu;
            b.texture = texture;
            b.blended = blended;
            return b;
        }
    Batch& b = batches.emplace_back();
    b.mesh = gpu;
    b.texture = texture;
    b.blended = blended;
    return b;
}

void Renderer::Impl::Gather(Bounds& drawnBounds, bool& any, int& count) {
    for (Batch& b : batches) {
        b.casters.clear();
        b.others.clear();
    }
    MeshPlacement placement;
    for (const Ref<MeshRenderer>& ref : RenderSystem::Get().meshRenderers()) {
        MeshRenderer* r = ref.Get();
        if (!r || !r->isActiveAndEnabled()) continue;
        if (!r->Place(placement)) continue;
        const GpuMesh* gpu = MeshFor(placement);
        if (!gpu) continue;
        const Material& m = r->material;
        const GLuint texture = TextureFor(*r);
        Batch& batch = BatchFor(gpu, texture, m.color.a < 0.999f);
        const float flags = (r->receiveShadows ? kReceivesShadows : 0) + (m.unlit ? kUnlit : 0);
        const Instance instance{placement.model,
                                Vector4(m.color.r, m.color.g, m.color.b, m.color.a),
                                Vector4(placement.stretch, flags, m.tiling.x, m.tiling.y)};
        (r->castShadows ? batch.casters : batch.others).push_back(instance);
        Grow(drawnBounds, any, WorldBounds(gpu->bounds(), placement.model, placement.stretch));
        ++count;
    }
    // Collider meshes not drawn for a while go, and their batches with them.
    if (frame % 64 == 0) {
        for (auto it = colliderMeshes.begin(); it != colliderMeshes.end();) {
            if (it->second.lastFrame + 64 < frame) {
                for (Batch& b : batches)
                    if (b.mesh == it->second.mesh.get()) b.mesh = nullptr;
                it = colliderMeshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    upload.clear();
    for (Batch& b : batches) {
        b.first = upload.size();
        upload.insert(upload.end(), b.casters.begin(), b.casters.end());
        upload.insert(upload.end(), b.others.begin(), b.others.end());
    }
}

void Renderer::Impl::Draw(const ParticleDraw& system) {
    if (!system.count || !system.positions) return;
    std::vector<ParticleVertex>& out = particleData[system.blend == ParticleBlend::Additive];
    const auto* positions = reinterpret_cast<const uint8_t*>(system.positions);
    const auto* sizes = reinterpret_cast<const uint8_t*>(system.sizes);
    const auto* colors = reinterpret_cast<const uint8_t*>(system.colors);
    for (size_t i = 0; i < system.count; ++i) {
        const Vector3& p = *reinterpret_cast<const Vector3*>(positions + i * system.positionStride);
        const float size =
            sizes ? *reinterpret_cast<const float*>(sizes + i * system.sizeStride) : 0.1f;
        const Color c = colors ? *reinterpret_cast<const Color*>(colors + i * system.colorStride)
                               : Color::White();
        out.push_back({Vector4(p, size), Vector4(c.r, c.g, c.b, c.a)});
    }
}

// ---------------------------------------------------------------- drawing

void Renderer::DrawFrame() {
    if (impl_->offscreenFrames && impl_->offscreen.name()) {
        Draw(impl_->offscreen.width(), impl_->offscreen.height(), impl_->offscreen.name());
        return;
    }
    Draw(window_.drawableWidth(), window_.drawableHeight(), 0);
}

bool Renderer::DrawOffscreen(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error)
            *error = fmt::format("an offscreen frame needs a size, not {} x {}", width, height);
        return false;
    }
    Framebuffer& fb = impl_->offscreen;
    if ((fb.width() != width || fb.height() != height) && !fb.MakeColor(width, height)) {
        if (error) *error = fmt::format("no {} x {} offscreen framebuffer", width, height);
        return false;
    }
    Draw(width, height, fb.name());
    return true;
}

void Renderer::offscreenTarget(int width, int height) {
    impl_->offscreenFrames = false;
    if (width <= 0 || height <= 0) return;
    Framebuffer& fb = impl_->offscreen;
    if ((fb.width() != width || fb.height() != height) && !fb.MakeColor(width, height)) {
        Log::Error(fmt::format("No {} x {} offscreen framebuffer; frames go to the window", width,
                               height));
        return;
    }
    impl_->offscreenFrames = true;
}

void Renderer::Draw(int width, int height, uint32_t framebuffer) {
    Impl& s = *impl_;
    const Clock::time_point start = Clock::now();
    stats_ = {};
    ++s.frame;
    DrawTargetTextures();
    DrawView(s.MainCamera(), width, height, framebuffer, true);
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Renderer::DrawTargetTextures() {
    Impl& s = *impl_;
    for (const Ref<Camera>& ref : RenderSystem::Get().cameras()) {
        Camera* camera = ref.Get();
        if (!camera || !camera->targetTexture() || !camera->isActiveAndEnabled() ||
            camera->gameObject().destroyPending())
            continue;
        RenderTexture& target = *camera->targetTexture();
        const int width = target.width(), height = target.height();
        Framebuffer& fb = s.textureTarget;
        if (fb.width() != width || fb.height() != height || fb.depthBits() != target.depth()) {
            if (!fb.MakeColor(width, height, target.depth())) {
                if (!s.textureTargetFailed)
                    Log::Error(fmt::format(
                        "No {} x {} framebuffer for the target texture of \"{}\"; it keeps "
                        "its last picture",
                        width, height, camera->gameObject().Path()));
                s.textureTargetFailed = true;
                continue;
            }
        }
        DrawView(camera, width, height, fb.name(), false);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.name());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        s.readBack.resize(static_cast<size_t>(width) * height * 4);
        // Rows from the bottom, as GL has them and textures keep them.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, s.readBack.data());
        // Whatever blending left in the alpha is no part of the picture.
        for (size_t i = 3; i < s.readBack.size(); i += 4) s.readBack[i] = 255;
        target.Rendered(s.readBack);
    }
}

void Renderer::DrawView(Camera* camera, int width, int height, uint32_t framebuffer,
                        bool mainView) {
    Impl& s = *impl_;
    const Clock::time_point start = Clock::now();
    static const SceneLook kDefaultLook;
    const RenderSettings* settings = RenderSystem::Get().settings();
    const SceneLook& look = settings ? static_cast<const SceneLook&>(*settings) : kDefaultLook;
    width = std::max(width, 1);
    height = std::max(height, 1);

    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // see Camera::ViewMatrix

    Bounds drawnBounds;
    bool anyDrawn = false;
    int instanceCount = 0;
    if (camera) s.Gather(drawnBounds, anyDrawn, instanceCount);
    stats_.instances += instanceCount;
    stats_.buildMilliseconds +=
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (camera) s.instances.Fill(s.upload.data(), s.upload.size() * sizeof(Instance));

    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 view = camera ? camera->ViewMatrix() : glm::mat4(1);
    const glm::mat4 projection = camera ? camera->ProjectionMatrix(aspect) : glm::mat4(1);
    const glm::mat4 viewProjection = projection * view;
    const Vector3 cameraPosition = camera ? camera->transform().position() : Vector3(0);

    // -- shadows --
    Vector3 toLight = -look.lightDirection;
    toLight = glm::dot(toLight, toLight) > 1e-12f ? glm::normalize(toLight) : kUp;
    glm::mat4 lightViewProjection(1);
    Framebuffer& shadowMap = mainView ? s.shadowMap : s.textureShadowMap;
    bool shadows = false;
    float normalOffset = 0, shadowBias = 0, texel = 0;
    bool anyCaster = false;
    for (const Impl::Batch& b : s.batches) anyCaster = anyCaster || (b.mesh && !b.casters.empty());
    if (camera && look.shadows && anyCaster && anyDrawn) {
        // What is drawn, cut to the part of the view within the shadow distance.
        const float reach = std::max(look.shadowDistance, 1.0f);
        const float tanHalf =
            std::tan(glm::radians(std::clamp(camera->fieldOfView(), 1.0f, 179.0f)) * 0.5f);
        const Transform& ct = camera->transform();
        const Vector3 fwd = ct.forward(), right = ct.right(), up = ct.up();
        Bounds view{cameraPosition, cameraPosition};
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                // A flat view is a box: its near corners count as much as its far ones.
                const float half = std::max(camera->orthographicSize(), 1e-4f);
                const Vector3 side = right * (sx * half * aspect) + up * (sy * half);
                const Vector3 corner =
                    camera->orthographic()
                        ? cameraPosition + reach * fwd + side
                        : cameraPosition +
                              reach * (fwd + right * (sx * tanHalf * aspect) + up * (sy * tanHalf));
                view.min = glm::min(view.min, corner);
                view.max = glm::max(view.max, corner);
                if (camera->orthographic()) {
                    view.min = glm::min(view.min, cameraPosition + side);
                    view.max = glm::max(view.max, cameraPosition + side);
                }
            }
        Bounds fit{glm::max(drawnBounds.min, view.min), glm::min(drawnBounds.max, view.max)};
        if (fit.min.x <= fit.max.x && fit.min.y <= fit.max.y && fit.min.z <= fit.max.z) {
            // A picture of 256 x 256 needs no 2048 x 2048 map: on a software renderer that
            // pass cost more than the rest of the frame together. Two texels a pixel of the
            // picture, over the little of the scene it shows, keep its shadows crisp.
            const int wanted = mainView
                                   ? look.shadowResolution
                                   : std::min(look.shadowResolution, 2 * std::max(width, height));
            const int resolution = std::clamp(wanted, 256, 8192);
            if (shadowMap.width() != resolution && !shadowMap.MakeShadow(resolution))
                Log::Error(
                    fmt::format("No {0} x {0} shadow map; drawing without shadows", resolution));
            if (shadowMap.name()) {
                shadows = true;
                const float radius = std::max(std::ceil(glm::length(fit.size()) * 0.5f), 1.0f);
                texel = 2 * radius / static_cast<float>(resolution);
                const Vector3 lightUp = std::fabs(toLight.y) > 0.99f ? kForward : kUp;
                const glm::mat4 lightView = glm::lookAt(Vector3(0), -toLight, lightUp);
                Vector3 c = Vector3(lightView * glm::vec4(fit.center(), 1));
                c.x = std::floor(c.x / texel) * texel;
                c.y = std::floor(c.y / texel) * texel;
                // Casters up to 50 m towards the sun from the fitted sphere still cast.
                constexpr float kTowardsSun = 50;
                const float nearPlane = -(c.z + radius + kTowardsSun), farPlane = -(c.z - radius);
                lightViewProjection = glm::ortho(c.x - radius, c.x + radius, c.y - radius,
                                                 c.y + radius, nearPlane, farPlane) *
                                      lightView;
                normalOffset = texel * 1.5f;
                shadowBias = (0.5f * texel) / (farPlane - nearPlane);

                glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.name());
                glViewport(0, 0, resolution, resolution);
                glClear(GL_DEPTH_BUFFER_BIT);
                // Both faces go in: planes and collider meshes have only one side.
                glDisable(GL_CULL_FACE);
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(1.5f, 2.0f);
                glUseProgram(s.shadowProgram);
                glUniformMatrix4fv(s.shadowLightViewProjection, 1, GL_FALSE,
                                   &lightViewProjection[0][0]);
                for (const Impl::Batch& b : s.batches) {
                    if (!b.mesh || b.casters.empty() || b.blended) continue;
                    const GpuMesh& caster = b.mesh->forShadows();
                    caster.Bind(b.first);
                    caster.Draw(b.casters.size());
                    ++stats_.drawCalls;
                    ++stats_.shadowDrawCalls;
                    stats_.triangles += caster.triangles() * static_cast<int64_t>(b.casters.size());
                }
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
        }
    }

    // -- the view --
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(look.skyColor.r, look.skyColor.g, look.skyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (camera) {
        glUseProgram(s.meshProgram);
        glUniformMatrix4fv(s.mesh.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
        glUniformMatrix4fv(s.mesh.lightViewProjection, 1, GL_FALSE, &lightViewProjection[0][0]);
        glUniform1f(s.mesh.normalOffset, normalOffset);
        glUniform1i(s.mesh.shadows, shadows ? 1 : 0);
        glUniform2f(s.mesh.shadowTexel, shadows ? 1.0f / static_cast<float>(shadowMap.width()) : 0,
                    shadows ? 1.0f / static_cast<float>(shadowMap.width()) : 0);
        glUniform1f(s.mesh.shadowBias, shadowBias);
        glUniform1f(s.mesh.shadowStrength, std::clamp(look.shadowStrength, 0.0f, 1.0f));
        glUniform3fv(s.mesh.toLight, 1, &toLight[0]);
        const Vector3 light = Linear(look.lightColor) * std::max(look.lightIntensity, 0.0f);
        glUniform3fv(s.mesh.lightColor, 1, &light[0]);
        const Vector3 ambient = Linear(look.ambientColor);
        glUniform3fv(s.mesh.ambient, 1, &ambient[0]);
        glUniform3fv(s.mesh.cameraPosition, 1, &cameraPosition[0]);
        const Vector3 fogColor = Linear(look.skyColor);
        glUniform3fv(s.mesh.fogColor, 1, &fogColor[0]);
        const float fogSpan = std::max(look.fogEnd - look.fogStart, 1e-3f);
        glUniform3f(s.mesh.fog, look.fogStart, 1.0f / fogSpan, look.fog ? 1.0f : 0.0f);
        glUniform1f(s.mesh.exposure, std::max(look.exposure, 0.0f));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? shadowMap.depthTexture() : 0);
        glActiveTexture(GL_TEXTURE0);

        const auto drawBatches = [&](bool blended) {
            for (const Impl::Batch& b : s.batches) {
                const size_t n = b.casters.size() + b.others.size();
                if (!b.mesh || n == 0 || b.blended != blended) continue;
                if (b.mesh->twoSided())
                    glDisable(GL_CULL_FACE);
                else
                    glEnable(GL_CULL_FACE);
                glBindTexture(GL_TEXTURE_2D, b.texture);
                glUniform1i(s.mesh.textured, b.texture ? 1 : 0);
                b.mesh->Bind(b.first);
                b.mesh->Draw(n);
                ++stats_.drawCalls;
                ++stats_.batches;
                stats_.triangles += b.mesh->triangles() * static_cast<int64_t>(n);
            }
        };
        drawBatches(false);

        // Particles and blended meshes read the depth of the opaque scene but leave it be.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        std::vector<Impl::ParticleVertex>& alpha = s.particleData[0];
        std::vector<Impl::ParticleVertex>& additive = s.particleData[1];
        alpha.clear();
        additive.clear();
        if (ParticleSource source = RenderSystem::Get().particleSource()) source(s);
        const size_t alphaCount = alpha.size(), additiveCount = additive.size();
        if (alphaCount + additiveCount > 0) {
            alpha.insert(alpha.end(), additive.begin(), additive.end());
            s.particles.Fill(alpha.data(), alpha.size() * sizeof(Impl::ParticleVertex));
            glUseProgram(s.particleProgram);
            glUniformMatrix4fv(s.particleViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
            const Vector3 right = camera->transform().right(), up = camera->transform().up();
            glUniform3fv(s.particleRight, 1, &right[0]);
            glUniform3fv(s.particleUp, 1, &up[0]);
            glBindVertexArray(s.particleVao);
            glBindBuffer(GL_ARRAY_BUFFER, s.particles.name());
            const auto drawSprites = [&](size_t first, size_t count) {
                if (count == 0) return;
                const size_t base = first * sizeof(Impl::ParticleVertex);
                glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Impl::ParticleVertex),
                                      reinterpret_cast<const void*>(base));
                glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Impl::ParticleVertex),
                                      reinterpret_cast<const void*>(base + sizeof(Vector4)));
                glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
                ++stats_.drawCalls;
                stats_.particles += static_cast<int32_t>(count);
                stats_.triangles += 2 * static_cast<int64_t>(count);
            };
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            drawSprites(0, alphaCount);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            drawSprites(alphaCount, additiveCount);
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(s.meshProgram);
        drawBatches(true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);

        // -- debug lines: those tested against the scene's depth, then those on top --
        const std::span<const DebugDraw::Vertex> tested =
            DebugDraw::lines(DebugDraw::Depth::Tested);
        const std::span<const DebugDraw::Vertex> onTop = DebugDraw::lines(DebugDraw::Depth::OnTop);
        if (mainView && (!tested.empty() || !onTop.empty())) {
            glUseProgram(s.lineProgram);
            glUniformMatrix4fv(s.lineViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
            glBindVertexArray(s.lineVao);
            for (const auto& [list, depthTested] :
                 {std::pair{tested, true}, std::pair{onTop, false}}) {
                if (list.empty()) continue;
                if (depthTested)
                    glEnable(GL_DEPTH_TEST);
                else
                    glDisable(GL_DEPTH_TEST);
                s.lines.Fill(list.data(), list.size_bytes());
                glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(list.size()));
                ++stats_.drawCalls;
                stats_.debugLines += static_cast<int32_t>(list.size() / 2);
            }
            glEnable(GL_DEPTH_TEST);
        }
    }
    glBindVertexArray(0);
    glUseProgram(0);
    if (!mainView) {
        CheckErrors("a target texture");
        return;
    }
    // Drawn once: the next frame has its own.
    DebugDraw::Clear();
    // The frame's target stays bound: an overlay drawn next lands in the same picture.
    CheckErrors("the frame");

    s.viewProjection = viewProjection;
    s.width = width;
    s.height = height;
    s.target = framebuffer;
    s.drawn = camera != nullptr;
    const std::span<RenderOverlay* const> overlays = RenderSystem::Get().overlays();
    if (overlays.empty()) return;
    OverlayTarget target;
    target.width = width;
    target.height = height;
    target.framebuffer = framebuffer;
    target.viewProjection = viewProjection;
    target.cameraDrawn = camera != nullptr;
    for (RenderOverlay* overlay : overlays) {
        const int32_t calls = overlay->DrawOverlay(target);
        stats_.overlayDrawCalls += calls;
        stats_.drawCalls += calls;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    CheckErrors("the overlays");
}

// ---------------------------------------------------------------- reading back

bool Renderer::ReadPixels(Bitmap& out) const {
    const Impl& s = *impl_;
    if (s.width <= 0 || s.height <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.target);
    if (s.target == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    out.width = s.width;
    out.height = s.height;
    const size_t row = static_cast<size_t>(s.width) * 4;
    out.rgba.resize(row * static_cast<size_t>(s.height));
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // OpenGL's rows go up from the bottom; images go down from the top.
    std::vector<uint8_t> swap(row);
    for (int y = 0; y < s.height / 2; ++y) {
        uint8_t* a = out.rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = out.rgba.data() + static_cast<size_t>(s.height - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    // The alpha of the picture is whatever blending left; a screenshot is opaque.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.target);
    return CheckErrors("reading the frame back");
}

bool Renderer::Screenshot(const std::string& path, std::string* error) const {
    Bitmap image;
    if (!ReadPixels(image)) {
        if (error) *error = "no frame has been drawn to take a screenshot of";
        return false;
    }
    return WritePng(path, image, error);
}

void Renderer::Finish() const {
    glFinish();
}

const glm::mat4& Renderer::viewProjection() const {
    return impl_->viewProjection;
}

OverlayTarget Renderer::frameTarget() const {
    const Impl& s = *impl_;
    OverlayTarget t;
    t.width = s.width;
    t.height = s.height;
    t.framebuffer = s.target;
    t.viewProjection = s.viewProjection;
    t.cameraDrawn = s.drawn;
    return t;
}

Vector2 Renderer::viewportSize() const {
    return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

std::optional<Vector2> Renderer::WorldToScreen(const Vector3& world) const {
    const Impl& s = *impl_;
    if (!s.drawn) return std::nullopt;
    const glm::vec4 clip = s.viewProjection * glm::vec4(world, 1);
    if (clip.w <= 1e-6f) return std::nullopt;
    return Vector2((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(s.width),
                   (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(s.height));
}

}  // namespace engine
