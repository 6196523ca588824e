/*
 * Puts meshes, per-instance data, textures and offscreen targets on the GPU through OpenGL. A
 * StreamBuffer holds instance data, and a GpuMesh points its vertex array into that buffer, so one
 * call draws many copies of a mesh. The order is Fill, then Bind with a batch's first instance,
 * then Draw with its length, since Draw uses whatever vertex array is bound. A Framebuffer holds
 * either a colour target or a shadow depth map, and making one frees the one before. Destructors
 * make GL calls too, so the context must still be current when these objects die.
 */
#include "engine/render/render_gpu.h"

#include <algorithm>
#include <vector>

namespace engine::render_gl {

namespace {

struct Vertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
    float end;
};
// Three floats, three floats, two and one: 12 + 12 + 8 + 4 = 36 bytes, so this fails to build if
// padding or a wider math type slips in.
static_assert(sizeof(Vertex) == 36);

// With a buffer bound, GL reads the pointer argument of an attribute as a byte offset into that
// buffer.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

}  // namespace

StreamBuffer::StreamBuffer() {
    glGenBuffers(1, &buffer_);
}

StreamBuffer::~StreamBuffer() {
    glDeleteBuffers(1, &buffer_);
}

// Replaces the whole contents and leaves the buffer bound to GL_ARRAY_BUFFER. The buffer keeps its
// name when it grows, so vertex arrays pointing at it stay valid.
void StreamBuffer::Fill(const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Growth at least doubles, so slowly rising sizes seldom reallocate: at a capacity of 20000, a
    // fill of 24000 bytes makes it 40000. It never shrinks.
    if (bytes > capacity_) capacity_ = std::max({bytes, capacity_ * 2, size_t{16384}});
    // Fresh storage on each fill, even at the same size, lets the driver keep the old one for
    // draws still reading it instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Keeps only the name of the instance buffer and does not own it, so the StreamBuffer must outlive
// the mesh.
GpuMesh::GpuMesh(const Mesh& mesh, const StreamBuffer& instances)
    : instanceBuffer_(instances.name()), bounds_(mesh.bounds()), twoSided_(mesh.twoSided) {
    std::vector<Vertex> vertices(mesh.positions.size());
    // Normals, uvs and ends may be shorter than positions: a vertex without one gets an up normal,
    // uv (0, 0) or end 0.
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = {mesh.positions[i], i < mesh.normals.size() ? mesh.normals[i] : kUp,
                       i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0),
                       i < mesh.ends.size() ? mesh.ends[i] : 0.0f};
    indexCount_ = static_cast<GLsizei>(mesh.indices.size());

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), Offset(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), Offset(offsetof(Vertex, end)));
    glGenBuffers(1, &indices_);
    // The vertex array records this binding, so it has to be made while vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // Attributes 4 to 9 come from the instance buffer; a divisor of 1 moves them on once per
    // instance rather than per vertex.
    for (GLuint a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    Bind(0);
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vertices_);
    glDeleteBuffers(1, &indices_);
}

// Rewrites the instance pointers stored in the vertex array, so each call replaces the previous
// batch's place. The buffer must be bound first, because glVertexAttribPointer captures the
// current GL_ARRAY_BUFFER.
void GpuMesh::Bind(size_t firstInstance) const {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // GL 3.3 has no base instance: the batch's place in the buffer goes in the pointers.
    const size_t base = firstInstance * sizeof(Instance);
    // An attribute holds at most four floats, so the matrix goes in as four columns at locations 4
    // to 7.
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              Offset(base + offsetof(Instance, model) + column * sizeof(Vector4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          Offset(base + offsetof(Instance, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          Offset(base + offsetof(Instance, params)));
}

void GpuMesh::Draw(size_t count) const {
    glDrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
}

// Returns 0 for an empty size or null pixels; otherwise the caller owns the texture name. Rows are
// read tightly packed, four bytes a pixel.
GLuint MakeTexture(int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return 0;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

Framebuffer::~Framebuffer() {
    Release();
}

// Zeroing the names and sizes makes a second call harmless, and leaves the object ready to be made
// again.
void Framebuffer::Release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (depthTexture_) glDeleteTextures(1, &depthTexture_);
    framebuffer_ = color_ = depth_ = depthTexture_ = 0;
    width_ = height_ = depthBits_ = 0;
}

// On failure the object is left empty, the previous target already gone. Either way framebuffer 0
// ends up bound, not the one bound before.
bool Framebuffer::MakeColor(int width, int height, int depthBits) {
    Release();
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    if (depthBits > 0) {
        // Above 16 bits the depth comes packed with a stencil, which needs the combined attachment
        // point.
        const bool wide = depthBits > 16;
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, wide ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                              width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  wide ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth_);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    // Records what was asked of GL, not the argument: 8 gives 16, 32 gives 24, and 0 or less means
    // no depth buffer.
    depthBits_ = depthBits > 0 ? (depthBits > 16 ? 24 : 16) : 0;
    return true;
}

bool Framebuffer::MakeShadow(int size) {
    Release();
    glGenTextures(1, &depthTexture_);
    glBindTexture(GL_TEXTURE_2D, depthTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    // Linear filtering of a comparison is the hardware's 2 x 2 PCF.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // Outside the map a lookup reads depth 1, the farthest, so the less-or-equal comparison passes
    // and the surface counts as lit.
    const float lit[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, lit);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture_, 0);
    // There is no colour attachment, so drawing and reading colour are turned off; GL 3.3 can
    // otherwise report the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release();
        return false;
    }
    width_ = height_ = size;
    return true;
}

}  // namespace engine::render_gl
