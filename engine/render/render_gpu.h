#pragma once
// Private to the module: the GL objects behind the renderer, each released by its
// destructor (in the context that made it, which must still be current).

#include <cstddef>
#include <cstdint>

#include "engine/render/gl.h"
#include "engine/render/mesh.h"

namespace engine::render_gl {

// Per-instance data of a mesh draw, as the mesh shaders read it (shaders.h).
struct Instance {
    glm::mat4 model;
    Vector4 color;
    Vector4 params;  // stretch, flags, tiling x, tiling y
};
static_assert(sizeof(Instance) == 96);

inline constexpr float kReceivesShadows = 1;
inline constexpr float kUnlit = 2;

// A buffer refilled every frame: it keeps its size, and grows by doubling.
class StreamBuffer {
  public:
    StreamBuffer();
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Replaces the contents (orphaning the old storage, so the GPU may still read it).
    void Fill(const void* data, size_t bytes);
    GLuint name() const { return buffer_; }

  private:
    GLuint buffer_ = 0;
    size_t capacity_ = 0;
};

// A mesh in GL buffers, with a vertex array whose instance attributes read `instances`.
class GpuMesh {
  public:
    GpuMesh(const Mesh& mesh, const StreamBuffer& instances);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // Binds the vertex array with its instance attributes from `firstInstance` on.
    void Bind(size_t firstInstance) const;
    // Draws `count` instances of the bound mesh.
    void Draw(size_t count) const;

    // A coarser mesh of the same shape for the shadow pass, if any: a shadow needs the
    // outline, not the shading, and llvmpipe runs every vertex on the submitting thread.
    const GpuMesh& forShadows() const { return shadowProxy_ ? *shadowProxy_ : *this; }
    void shadowProxy(const GpuMesh* proxy) { shadowProxy_ = proxy; }

    int64_t triangles() const { return static_cast<int64_t>(indexCount_ / 3); }
    const Bounds& bounds() const { return bounds_; }
    bool twoSided() const { return twoSided_; }

  private:
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
    GLuint instanceBuffer_ = 0;
    GLsizei indexCount_ = 0;
    Bounds bounds_;
    bool twoSided_ = false;
    const GpuMesh* shadowProxy_ = nullptr;
};

// A texture with mipmaps that repeats, its texels as stored (the shader decodes them);
// 0 when the image is empty.
GLuint MakeTexture(int width, int height, const uint8_t* rgba);

// A framebuffer to draw into: colour (optional) and depth.
class Framebuffer {
  public:
    ~Framebuffer();
    // Colour and depth renderbuffers, for offscreen frames; a depth of 16 or 24 bits (24
    // comes with a stencil), or 0 for none.
    bool MakeColor(int width, int height, int depthBits = 24);
    // A depth texture with comparison on, for the shadow map.
    bool MakeShadow(int size);
    void Release();

    GLuint name() const { return framebuffer_; }
    GLuint depthTexture() const { return depthTexture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }

  private:
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0, depthTexture_ = 0;
    int width_ = 0, height_ = 0, depthBits_ = 0;
};

}  // namespace engine::render_gl
