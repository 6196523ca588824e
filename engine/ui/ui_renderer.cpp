/*
 * Draws the UiSystem's canvases into a target as batches of quads. DrawOverlay has Gather walk
 * canvases and nodes; Element hands each graphic to TextQuads or ImageQuads, and both end in Quad,
 * which appends four vertices and picks the batch. Gathering also rasterizes new glyphs and
 * uploads changed pictures, and it stops early with atlasFull set when a glyph finds no place; the
 * atlas is then reset and the gathering repeated. Only afterwards are the atlas, indices and
 * vertices sent and the batches drawn, in gathering order. Create must have succeeded first, and
 * the GL context must be current throughout.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/render_gpu.h"
#include "engine/render/render_system.h"
#include "engine/scene/game_object.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

// The quads carry everything the pixel shader needs, so nothing but a picture's texture
// changes between them: the vertex's clip-space position (an overlay's pixels through an
// orthographic matrix, a world canvas's units through the camera), the atlas or picture
// coordinates, the point in the element's own units with its half size and corner radius
// for the rounded-box distance, the colour, and the clip rectangle in window pixels tested
// against gl_FragCoord. That is 68 bytes a vertex, a few tens of kilobytes for a HUD: far
// cheaper than the draw calls and state changes a scissor per mask or a texture per kind
// would cost.
//
// The glyph atlas is one R8 texture packed in shelves, rows of glyphs of similar height;
// a glyph is the face, the pixel size and the glyph index. When it fills up it grows
// (to 4096) or, at its largest, starts afresh, and the frame is built again: a frame never
// shows a glyph from a stale place.

namespace engine {

using render_gl::BuildProgram;
using render_gl::CheckErrors;
using render_gl::StreamBuffer;

namespace {

using Clock = std::chrono::steady_clock;

// DrawOverlay doubles the size whenever a glyph finds no place: 1024, 2048, then 4096, where it
// stays.
constexpr int32_t kFirstAtlas = 1024;
constexpr int32_t kLargestAtlas = 4096;
constexpr int32_t kLargestGlyph = 256;  // pixels: beyond it a glyph is drawn scaled up

// The fragment shader compares against these numbers literally, so a change here needs the same
// change there.
enum Mode : int { kShape = 0, kGlyph = 1, kPicture = 2 };

struct Vertex {
    float position[4];
    float uv[2];
    float local[2];
    uint8_t color[4];
    float shape[4];  // half width, half height, corner radius, mode
    float clip[4];
};
// 16 + 8 + 8 + 4 + 16 + 16 bytes. Each member is a multiple of four bytes long, so no padding
// comes between them.
static_assert(sizeof(Vertex) == 68);

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aClip;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vClip;
void main() {
    gl_Position = aPosition;
    vUv = aUv;
    vLocal = aLocal;
    vColor = aColor;
    vShape = aShape;
    vClip = aClip;
}
)";

// RoundedBox is negative inside the shape, zero on its edge and positive outside: with half size
// (50, 20) and radius 10, the point (50, 0) gives q = (10, -10) and so 10 + 0 - 10 = 0. Dividing
// by fwidth turns the distance into pixels, so coverage is 0.5 on the edge, 1 half a pixel inside
// and 0 half a pixel outside. Glyphs skip this, as their coverage comes from the atlas.
constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D uGlyphs;
uniform sampler2D uPicture;
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in vec4 vShape;
flat in vec4 vClip;
out vec4 fragColor;
float RoundedBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    if (gl_FragCoord.x < vClip.x || gl_FragCoord.y < vClip.y ||
        gl_FragCoord.x > vClip.z || gl_FragCoord.y > vClip.w) discard;
    vec4 c = vColor;
    int mode = int(vShape.w + 0.5);
    if (mode == 1) {
        c.a *= texture(uGlyphs, vUv).r;
    } else {
        if (mode == 2) c *= texture(uPicture, vUv);
        // The edge antialiased over one pixel, whatever the element's scale.
        float d = RoundedBox(vLocal, vShape.xy, vShape.z);
        c.a *= clamp(0.5 - d / max(fwidth(d), 1e-5), 0.0, 1.0);
    }
    if (c.a <= 0.0) discard;
    fragColor = c;
}
)";

Color Times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Rounds to the nearest step and clamps first, since a float outside the byte's range has no
// defined conversion: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Where a glyph's bitmap lies in the atlas and how it hangs on the pen. With y down, a box that
// begins above the baseline has a negative y0. A glyph without ink keeps w = 0.
struct GlyphSlot {
    uint16_t x = 0, y = 0, w = 0, h = 0;
    int16_t x0 = 0, y0 = 0;  // the box's offset from the pen, pixels, y down
};

// The atlas in main memory with its packing state. Find touches only this copy; Upload later sends
// the changed rows to GL. A slot holds good until the next Reset, so quads built from older slots
// have to be gathered again.
class GlyphAtlas {
  public:
    int32_t size() const { return size_; }
    bool empty() const { return pixels_.empty(); }

    // Forgets the glyphs and marks all rows dirty, so the next Upload cannot return early and
    // gives the GL texture its new size.
    void Reset(int32_t size) {
        size_ = size;
        pixels_.assign(static_cast<size_t>(size) * size, 0);
        slots_.clear();
        shelfX_ = shelfY_ = shelfHeight_ = 0;
        dirtyFrom_ = 0;
        dirtyTo_ = size;
    }

    // The glyph's place, rasterizing it on first use; false when the atlas has no room.
    bool Find(FontStyle style, int32_t pixelSize, uint32_t glyph, GlyphSlot& out, int32_t& made) {
        // The glyph index takes the low 32 bits, the pixel size starts at bit 40 and the style at
        // bit 56. Sizes stay at or below kLargestGlyph, so they never reach the style's bits.
        const uint64_t key =
            (static_cast<uint64_t>(style) << 56) | (static_cast<uint64_t>(pixelSize) << 40) | glyph;
        if (auto it = slots_.find(key); it != slots_.end()) {
            out = it->second;
            return true;
        }
        const Font* font = Font::Get(style);
        if (!font) return false;
        const GlyphBox box = font->Box(glyph, pixelSize);
        GlyphSlot slot;
        slot.x0 = static_cast<int16_t>(box.x0);
        slot.y0 = static_cast<int16_t>(box.y0);
        const int32_t w = box.width(), h = box.height();
        if (w > 0 && h > 0) {
            // One pixel of space around each glyph, so linear sampling never bleeds.
            if (shelfX_ + w + 1 > size_) {
                // The shelf is full: the next one starts past its tallest glyph. With a first
                // shelf 12 pixels high, glyphs fill rows 1 to 12, shelfY_ becomes 13 and the next
                // glyphs start at row 14, leaving row 13 blank.
                shelfY_ += shelfHeight_ + 1;
                shelfX_ = 0;
                shelfHeight_ = 0;
            }
            // The height test fails when no shelf is left; the width test catches a glyph wider
            // than the whole atlas, which a fresh shelf cannot help. Nothing is recorded for the
            // glyph on failure.
            if (shelfY_ + h + 1 > size_ || w + 1 > size_) return false;
            slot.x = static_cast<uint16_t>(shelfX_ + 1);
            slot.y = static_cast<uint16_t>(shelfY_ + 1);
            slot.w = static_cast<uint16_t>(w);
            slot.h = static_cast<uint16_t>(h);
            font->Rasterize(glyph, pixelSize,
                            pixels_.data() + static_cast<size_t>(slot.y) * size_ + slot.x, size_);
            shelfX_ += w + 1;
            shelfHeight_ = std::max(shelfHeight_, h);
            dirtyFrom_ = std::min(dirtyFrom_, static_cast<int32_t>(slot.y));
            dirtyTo_ = std::max(dirtyTo_, static_cast<int32_t>(slot.y) + h);
        }
        // Glyphs without ink are stored too, so the font is asked about them once; TextQuads skips
        // them by their zero width.
        slots_.emplace(key, slot);
        out = slot;
        ++made;
        return true;
    }

    // Sends the rows changed since the last upload to `texture` (bound to the unit).
    void Upload(GLuint texture, bool resized) {
        // An empty range means GL already has the current pixels.
        if (dirtyFrom_ >= dirtyTo_) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows are single bytes packed tightly; GL's default alignment of four would misread any
        // width that is not a multiple of four.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // New storage is needed after a Reset, when the size may differ; otherwise only the band
        // of dirty rows is replaced, at full width.
        if (resized) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size_, size_, 0, GL_RED, GL_UNSIGNED_BYTE,
                         pixels_.data());
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFrom_, size_, dirtyTo_ - dirtyFrom_, GL_RED,
                            GL_UNSIGNED_BYTE,
                            pixels_.data() + static_cast<size_t>(dirtyFrom_) * size_);
        }
        // The empty range is written as from = size, to = 0, so the min and max in Find take the
        // next glyph's rows as they are.
        dirtyFrom_ = size_;
        dirtyTo_ = 0;
    }

  private:
    int32_t size_ = 0;
    std::vector<uint8_t> pixels_;
    std::unordered_map<uint64_t, GlyphSlot> slots_;
    int32_t shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int32_t dirtyFrom_ = 0, dirtyTo_ = 0;
};

// The GL copy of a Texture2D. The weak pointer leaves the texture's lifetime to its owners and
// tells when the GL name can be deleted; `revision` is the version last uploaded.
struct PictureTexture {
    std::weak_ptr<Texture2D> owner;
    GLuint name = 0;
    uint64_t revision = 0;
};

// A run of consecutive quads drawn by one call. Shapes and glyphs never sample the picture, so
// they fit in any run.
struct Batch {
    GLuint picture = 0;  // 0: none yet, any picture may join
    size_t firstQuad = 0, quads = 0;
};

// One element's quads: where its local units go and how its pixels are clipped.
struct Placement {
    glm::mat4 toClip{1};
    // Left, bottom, right, top. The default is wide enough to let every pixel through, and world
    // canvases keep it.
    Vector4 clip{-1e30f, -1e30f, 1e30f, 1e30f};
    bool cull = false;  // an overlay: quads wholly outside the clip are dropped
    Vector2 target{1, 1};
};

}  // namespace

// The GL objects, the glyph and picture caches and the quads of the frame being built. The vectors
// are cleared rather than freed, so their memory serves later frames.
struct UiRenderer::Impl {
    GLuint program = 0;
    GLint glyphsUniform = -1, pictureUniform = -1;
    GLuint vao = 0, indices = 0;
    size_t indexQuads = 0;
    StreamBuffer vertices;
    GLuint atlasTexture = 0;
    // Starts true because Build gives the atlas texture no storage: the first Upload has to
    // allocate it.
    bool atlasResized = true;
    GlyphAtlas atlas;
    GLuint white = 0;
    std::unordered_map<const Texture2D*, PictureTexture> pictures;

    std::vector<Vertex> quads;  // four vertices a quad
    std::vector<Batch> batches;
    // Set by TextQuads and checked by each caller on the way out, so a build that has to be
    // repeated ends at once.
    bool atlasFull = false;
    int32_t made = 0;

    // Deletes GL objects, so the context must still be current here. The tests for zero cover a
    // Build that failed halfway.
    ~Impl() {
        for (auto& [texture, p] : pictures) glDeleteTextures(1, &p.name);
        if (white) glDeleteTextures(1, &white);
        if (atlasTexture) glDeleteTextures(1, &atlasTexture);
        if (indices) glDeleteBuffers(1, &indices);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (program) glDeleteProgram(program);
    }

    bool Build(std::string* error);
    GLuint Picture(const std::shared_ptr<Texture2D>& texture);
    void Gather(const OverlayTarget& target);
    void Element(const CanvasLayout& layout, const UiNode& node, const Placement& at,
                 const Transform& t, float pixelsPerUnit);
    void ImageQuads(const Image& image, const Rect& rect, const Placement& at, Color color,
                    Vector2 offset);
    void TextQuads(const Text& text, const Rect& rect, const Placement& at, const Transform& t,
                   Color color, Vector2 offset, float pixelsPerUnit);
    void Quad(const Placement& at, const Vector2 (&corner)[2], const Vector2 (&uv)[2],
              const Vector2& centre, const Vector4& shape, const Color& color, GLuint picture);
    void EnsureIndices(size_t quadCount);
};

// Makes the program, vertex layout and fixed textures. A false return may leave some objects made;
// the destructor releases them.
bool UiRenderer::Impl::Build(std::string* error) {
    program = BuildProgram(kVertexShader, kFragmentShader, "ui", error);
    if (!program) return false;
    glyphsUniform = glGetUniformLocation(program, "uGlyphs");
    pictureUniform = glGetUniformLocation(program, "uPicture");
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so
    // `vertices` has to be bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, vertices.name());
    const auto attribute = [](GLuint index, GLint count, GLenum type, GLboolean normalized,
                              size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, count, type, normalized, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, position));
    attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv));
    attribute(2, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, local));
    // Normalized: the bytes 0 to 255 reach the shader as 0 to 1.
    attribute(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color));
    attribute(4, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, shape));
    attribute(5, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, clip));
    glGenBuffers(1, &indices);
    // The index buffer binding belongs to the vertex array, so it is made while the array is bound
    // and not undone before it is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBindVertexArray(0);

    const auto texture = [](GLuint& name) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // GL's default minifying filter expects mipmaps; without this line a texture with a single
        // level would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    texture(atlasTexture);
    // Made last so that it is still bound when its single texel is uploaded below.
    texture(white);
    const uint8_t opaque[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, opaque);
    glBindTexture(GL_TEXTURE_2D, 0);
    atlas.Reset(kFirstAtlas);
    return CheckErrors("making the UI renderer");
}

// Grows the index buffer to cover `quadCount` quads. The pattern depends only on a quad's number,
// so it is rewritten only on growth. Doubling keeps that rare: from 1024, a need of 5000 goes
// through 2048 and 4096 to 8192.
void UiRenderer::Impl::EnsureIndices(size_t quadCount) {
    if (quadCount <= indexQuads) return;
    size_t n = std::max<size_t>(indexQuads * 2, 1024);
    while (n < quadCount) n *= 2;
    std::vector<uint32_t> list(n * 6);
    for (size_t q = 0; q < n; ++q) {
        const uint32_t v = static_cast<uint32_t>(q * 4);
        // Two triangles sharing the diagonal from corner 0 to corner 2: quad 1 gives 4, 5, 6 and
        // 4, 6, 7.
        const uint32_t six[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(six, six + 6, list.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    // Bound first, because binding an index buffer changes whichever vertex array is current.
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(uint32_t)),
                 list.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    indexQuads = n;
}

// Returns the GL texture for a picture, uploading it when it is new or its version has changed.
// Zero means there is nothing to sample, and ImageQuads then draws a plain shape.
GLuint UiRenderer::Impl::Picture(const std::shared_ptr<Texture2D>& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    PictureTexture& p = pictures[texture.get()];
    // The same address may be a new texture once the old one has gone.
    const bool same = !p.owner.expired() && p.owner.lock() == texture;
    // An entry left by a dead texture fails `same` even if the versions agree; its GL name is kept
    // and given the new pixels.
    if (same && p.name && p.revision == texture->version()) return p.name;
    if (!p.name) {
        glGenTextures(1, &p.name);
        glBindTexture(GL_TEXTURE_2D, p.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, p.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Texture2D's rows already go up from the bottom, as GL's do.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->pixels().data());
    p.owner = texture;
    p.revision = texture->version();
    return p.name;
}

// Appends one rectangle, given by opposite corners in local units. `centre` and the half size in
// `shape` describe the whole element, not this piece, so the parts of a sliced or filled image
// share one rounded outline.
void UiRenderer::Impl::Quad(const Placement& at, const Vector2 (&corner)[2], const Vector2 (&uv)[2],
                            const Vector2& centre, const Vector4& shape, const Color& color,
                            GLuint picture) {
    // The corners go round the rectangle in the order the index pattern expects, and the texture
    // coordinates follow the same order.
    const Vector2 points[4] = {
        corner[0], {corner[0].x, corner[1].y}, corner[1], {corner[1].x, corner[0].y}};
    const Vector2 uvs[4] = {uv[0], {uv[0].x, uv[1].y}, uv[1], {uv[1].x, uv[0].y}};
    glm::vec4 clip[4];
    for (int i = 0; i < 4; ++i) clip[i] = at.toClip * glm::vec4(points[i], 0, 1);
    if (at.cull) {
        // An overlay's clip space is the window's pixels, w = 1.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const glm::vec4& c : clip) {
            const float px = (c.x + 1) * 0.5f * at.target.x, py = (c.y + 1) * 0.5f * at.target.y;
            x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px),
            y1 = std::max(y1, py);
        }
        // The clip is first narrowed to the target, so quads outside the window go as well. One
        // that only touches the border is kept.
        if (x1 < std::max(at.clip.x, 0.0f) || y1 < std::max(at.clip.y, 0.0f) ||
            x0 > std::min(at.clip.z, at.target.x) || y0 > std::min(at.clip.w, at.target.y))
            return;
    }
    // A new batch starts only when two different pictures meet. Shape, picture 5, glyph, picture
    // 5, picture 7 makes two batches: the first holds four quads, the second starts at quad 4.
    if (batches.empty() || (picture && batches.back().picture && batches.back().picture != picture))
        batches.push_back({picture, quads.size() / 4, 0});
    Batch& batch = batches.back();
    // A batch opened by shapes or glyphs takes on the first picture that joins it.
    if (picture) batch.picture = picture;
    ++batch.quads;
    const uint8_t rgba[4] = {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = quads.emplace_back();
        v.position[0] = clip[i].x, v.position[1] = clip[i].y, v.position[2] = clip[i].z,
        v.position[3] = clip[i].w;
        v.uv[0] = uvs[i].x, v.uv[1] = uvs[i].y;
        v.local[0] = points[i].x - centre.x, v.local[1] = points[i].y - centre.y;
        std::copy(rgba, rgba + 4, v.color);
        v.shape[0] = shape.x, v.shape[1] = shape.y, v.shape[2] = shape.z, v.shape[3] = shape.w;
        v.clip[0] = at.clip.x, v.clip[1] = at.clip.y, v.clip[2] = at.clip.z, v.clip[3] = at.clip.w;
    }
}

// Draws an image as one quad, as a cut quad when filled, or as up to nine when sliced. `offset`
// moves the whole image, which is how its shadow is drawn.
void UiRenderer::Impl::ImageQuads(const Image& image, const Rect& rect, const Placement& at,
                                  Color color, Vector2 offset) {
    const Sprite* sprite = image.sprite().get();
    const GLuint picture = sprite ? Picture(sprite->texture) : 0;
    const Vector2 lo(rect.x + offset.x, rect.y + offset.y);
    const Vector2 hi(lo.x + rect.width, lo.y + rect.height);
    const Vector2 centre = (lo + hi) * 0.5f;
    // At most half the shorter side, where the ends become half circles: a 200 by 40 rectangle
    // with radius 30 gets 20.
    const float radius =
        std::clamp(image.cornerRadius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    const Vector4 shape(rect.width * 0.5f, rect.height * 0.5f, radius, picture ? kPicture : kShape);
    // The sprite's part of its texture, in texture coordinates.
    Vector2 uvLo(0, 0), uvHi(1, 1);
    if (picture) {
        const float w = static_cast<float>(sprite->texture->width());
        const float h = static_cast<float>(sprite->texture->height());
        const Rect& r = sprite->rect;
        // A sprite without an area of its own shows the whole texture. A rect at (64, 0) of 32 by
        // 32 in a 128 by 64 texture runs from (0.5, 0) to (0.75, 0.5).
        if (r.width > 0 && r.height > 0) {
            uvLo = {r.x / w, r.y / h};
            uvHi = {(r.x + r.width) / w, (r.y + r.height) / h};
        }
    }

    // Rectangle and texture are cut by the same fraction, so the picture is uncovered rather than
    // squeezed. At 0.25 over x from 0 to 200, origin 0 shows 0 to 50 and any other origin shows
    // 150 to 200. Borders play no part in this type.
    if (image.type == ImageType::Filled) {
        const float f = std::clamp(image.fillAmount, 0.0f, 1.0f);
        if (f <= 0) return;
        Vector2 a = lo, b = hi, ua = uvLo, ub = uvHi;
        const int axis = image.fillMethod == FillMethod::Horizontal ? 0 : 1;
        if (image.fillOrigin == 0) {
            b[axis] = lo[axis] + (hi[axis] - lo[axis]) * f;
            ub[axis] = uvLo[axis] + (uvHi[axis] - uvLo[axis]) * f;
        } else {
            a[axis] = hi[axis] - (hi[axis] - lo[axis]) * f;
            ua[axis] = uvHi[axis] - (uvHi[axis] - uvLo[axis]) * f;
        }
        Quad(at, {a, b}, {ua, ub}, centre, shape, color, picture);
        return;
    }
    // Zero without a picture, so the test below returns before the sliced code reads `sprite`,
    // which may be null.
    const Vector4 border = picture ? sprite->border : Vector4(0);
    if (image.type != ImageType::Sliced || (border.x + border.y + border.z + border.w) <= 0) {
        Quad(at, {lo, hi}, {uvLo, uvHi}, centre, shape, color, picture);
        return;
    }
    // Nine parts: the borders keep their size (shrunk together when the rectangle is
    // smaller than they are), the middle stretches.
    const float unit = 100.0f / std::max(sprite->pixelsPerUnit, 1e-3f);
    Vector4 edge = border * unit;  // left, bottom, right, top in canvas units
    // Borders of 40 and 40 in a width of 60 are scaled by 0.75 to 30 each, which leaves the middle
    // column no width.
    const float sx = edge.x + edge.z > rect.width ? rect.width / (edge.x + edge.z) : 1;
    const float sy = edge.y + edge.w > rect.height ? rect.height / (edge.y + edge.w) : 1;
    edge *= Vector4(sx, sy, sx, sy);
    const float tw = static_cast<float>(sprite->texture->width());
    const float th = static_cast<float>(sprite->texture->height());
    const float xs[4] = {lo.x, lo.x + edge.x, hi.x - edge.z, hi.x};
    const float ys[4] = {lo.y, lo.y + edge.y, hi.y - edge.w, hi.y};
    // These use the unshrunk border, so a shrunk edge still shows all of its part of the picture.
    const float us[4] = {uvLo.x, uvLo.x + border.x / tw, uvHi.x - border.z / tw, uvHi.x};
    const float vs[4] = {uvLo.y, uvLo.y + border.y / th, uvHi.y - border.w / th, uvHi.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Drops parts with no area, such as the sides of a sprite with only top and bottom
            // borders.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Quad(at, {Vector2(xs[i], ys[j]), Vector2(xs[i + 1], ys[j + 1])},
                 {Vector2(us[i], vs[j]), Vector2(us[i + 1], vs[j + 1])}, centre, shape, color,
                 picture);
        }
}

// Turns the text's layout into one quad per visible glyph, rasterized at the size it has on the
// target. Returns early with atlasFull set when a glyph cannot be placed; the quads already added
// are discarded by the next Gather.
void UiRenderer::Impl::TextQuads(const Text& text, const Rect& rect, const Placement& at,
                                 const Transform& t, Color color, Vector2 offset,
                                 float pixelsPerUnit) {
    const TextLayout& layout = text.Layout(rect);
    if (layout.glyphs.empty()) return;
    const glm::mat4& world = t.localToWorldMatrix();
    // Not turned, and so on whole pixels when shown at the size it is rasterized at.
    const bool upright = at.cull && world[0][1] == 0 && world[1][0] == 0;
    const float inverse = 1.0f / static_cast<float>(atlas.size());
    for (const PlacedGlyph& g : layout.glyphs) {
        const float exact = g.size * pixelsPerUnit;
        // At least one pixel, so the division by `px` below holds for tiny text too.
        const int32_t px = std::clamp(static_cast<int32_t>(std::lround(exact)), 1, kLargestGlyph);
        GlyphSlot slot;
        if (!atlas.Find(g.style, px, g.glyph, slot, made)) {
            atlasFull = true;
            return;
        }
        if (slot.w == 0) continue;
        // Raster pixels to local units.
        const float k = g.size / static_cast<float>(px);
        Vector2 pen(g.x + offset.x, g.y + offset.y);
        // Within one percent of the raster size, texels match pixels closely enough for snapping
        // to keep the text sharp.
        if (upright && std::abs(exact / static_cast<float>(px) - 1) < 0.01f) {
            const float sx = world[0][0], sy = world[1][1];
            if (sx != 0 && sy != 0) {
                // The pen is rounded in window pixels and taken back to local units: with scale 2
                // and translation 10, a pen at 3.3 lands on 16.6, rounds to 17 and returns as 3.5.
                const float x = std::round(world[3][0] + pen.x * sx);
                const float y = std::round(world[3][1] + pen.y * sy);
                pen = {(x - world[3][0]) / sx, (y - world[3][1]) / sy};
            }
        }
        // y0 counts down while local y goes up: with y0 = -12, h = 14, k = 1 and the pen at 100,
        // the quad runs from 98 to 112.
        const Vector2 lo(pen.x + slot.x0 * k, pen.y - (slot.y0 + slot.h) * k);
        const Vector2 hi(lo.x + slot.w * k, lo.y + slot.h * k);
        // The bitmap's first row is its top.
        const Vector2 uvLo(slot.x * inverse, (slot.y + slot.h) * inverse);
        const Vector2 uvHi((slot.x + slot.w) * inverse, slot.y * inverse);
        Color c = color;
        // Markup replaces the hue but is still faded by the alpha passed in.
        if (g.colored) c = {g.color.r, g.color.g, g.color.b, g.color.a * color.a};
        Quad(at, {lo, hi}, {uvLo, uvHi}, lo, Vector4(0, 0, 0, kGlyph), c, 0);
    }
}

// Draws a node's graphics in their listed order, each preceded by its shadow if the node has one.
void UiRenderer::Impl::Element(const CanvasLayout& layout, const UiNode& node, const Placement& at,
                               const Transform& t, float pixelsPerUnit) {
    const Shadow* shadow = node.shadow.Get();
    for (uint32_t i = node.firstGraphic; i < node.firstGraphic + node.graphicCount; ++i) {
        const Graphic* g = layout.graphics[i].Get();
        if (!g || !g->isActiveAndEnabled()) continue;
        Color color = Times(g->color(), g->tint());
        color.a *= node.alpha;
        const auto* text = dynamic_cast<const Text*>(g);
        const auto* image = text ? nullptr : dynamic_cast<const Image*>(g);
        // A text's markup colours have their own alpha, multiplied by this one.
        if (color.a <= 0.002f && !(text && text->supportRichText)) continue;
        // Pass 0 is the shadow and pass 1 the graphic itself. There is no depth test, so the
        // shadow has to come first to lie underneath.
        for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
            Color c = color;
            Vector2 offset(0, 0);
            if (pass == 0) {
                c = shadow->effectColor;
                // The shadow fades along with the graphic that casts it.
                c.a *= color.a;
                offset = shadow->effectDistance;
            }
            if (text) TextQuads(*text, node.rect, at, t, c, offset, pixelsPerUnit);
            if (image) ImageQuads(*image, node.rect, at, c, offset);
            if (atlasFull) return;
        }
    }
}

// Builds the quads and batches of a whole frame from the current layout. It starts from empty
// lists, so DrawOverlay can simply call it again after resetting the atlas.
void UiRenderer::Impl::Gather(const OverlayTarget& target) {
    quads.clear();
    batches.clear();
    atlasFull = false;
    const UiSystem& ui = UiSystem::Get();
    const Vector2 size(static_cast<float>(target.width), static_cast<float>(target.height));
    // Puts the origin at the bottom left with y up, the same as gl_FragCoord, so positions and
    // clip rectangles share one space.
    const glm::mat4 pixels = glm::ortho(0.0f, size.x, 0.0f, size.y);
    for (size_t c = 0; c < ui.canvasCount(); ++c) {
        const CanvasLayout& layout = ui.canvas(c);
        const bool overlay = layout.renderMode == RenderMode::ScreenSpaceOverlay;
        // World canvases need the camera's matrix, so they are left out when no camera was drawn.
        if (!overlay && !target.cameraDrawn) continue;
        for (const UiNode& node : layout.nodes) {
            if (node.graphicCount == 0 || node.alpha <= 0.002f) continue;
            const Transform* t = node.transform.Get();
            if (!t) continue;
            const glm::mat4& world = t->localToWorldMatrix();
            Placement at;
            at.target = size;
            float pixelsPerUnit;
            if (overlay) {
                at.toClip = pixels * world;
                at.clip = node.clip;
                at.cull = true;
                // The length of the transformed x axis, which a rotation leaves unchanged.
                pixelsPerUnit = glm::length(Vector3(world[0]));
            } else {
                at.toClip = target.viewProjection * world;
                // Its size on the screen where it stands: one unit across, projected.
                const glm::vec4 a = at.toClip * glm::vec4(0, 0, 0, 1);
                const glm::vec4 b = at.toClip * glm::vec4(1, 0, 0, 1);
                if (a.w <= 1e-6f || b.w <= 1e-6f) continue;  // behind the camera
                // The shift by half the target cancels in the difference, so it is left out. A
                // step of 0.01 in x on a target 1920 wide comes to 9.6 pixels per unit.
                const Vector2 pa = Vector2(a) / a.w * 0.5f * size;
                const Vector2 pb = Vector2(b) / b.w * 0.5f * size;
                pixelsPerUnit = glm::length(pb - pa);
            }
            Element(layout, node, at, *t, pixelsPerUnit);
            if (atlasFull) return;
        }
    }
}

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}

// Returns null when Build fails; the half-made renderer is then destroyed on the way out.
std::unique_ptr<UiRenderer> UiRenderer::Create(std::string* error) {
    std::unique_ptr<UiRenderer> ui(new UiRenderer());
    if (!ui->impl_->Build(error)) return nullptr;
    return ui;
}

UiRenderer::~UiRenderer() {
    RenderSystem::Get().RemoveOverlay(this);
}

// Draws the UI over what the target holds and returns the number of draw calls, zero when nothing
// is visible.
int32_t UiRenderer::DrawOverlay(const OverlayTarget& target) {
    const Clock::time_point start = Clock::now();
    Impl& s = *impl_;
    stats_ = {};
    UiSystem& ui = UiSystem::Get();
    const Vector2 size(static_cast<float>(target.width), static_cast<float>(target.height));
    // A target of another size than the screen (an offscreen shot) gets a layout of its own.
    if (ui.layoutScreen() != size) ui.Layout(size);

    // Reset once for both attempts, so the statistic includes glyphs rasterized again after an
    // atlas reset.
    s.made = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        s.Gather(target);
        if (!s.atlasFull) break;
        // Doubles up to the limit: 2048 becomes 4096, and 4096 stays but is emptied, which makes
        // room by dropping glyphs no longer in use.
        s.atlas.Reset(std::min(s.atlas.size() * 2, kLargestAtlas));
        s.atlasResized = true;
    }
    stats_.buildMilliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    stats_.canvases = static_cast<int32_t>(ui.canvasCount());
    stats_.glyphsRasterized = s.made;
    stats_.atlasSize = s.atlas.size();
    stats_.quads = static_cast<int32_t>(s.quads.size() / 4);
    // Pictures whose textures have gone give their GL textures back.
    std::erase_if(s.pictures, [](auto& entry) {
        // Done after Gather, when an entry whose address went to a new texture already has a live
        // owner and so is kept.
        if (!entry.second.owner.expired()) return false;
        glDeleteTextures(1, &entry.second.name);
        return true;
    });
    // Nothing to draw, so the atlas is not sent; rows changed in this frame stay dirty until an
    // Upload.
    if (s.quads.empty()) {
        stats_.cpuMilliseconds =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return 0;
    }

    glActiveTexture(GL_TEXTURE0);
    s.atlas.Upload(s.atlasTexture, s.atlasResized);
    s.atlasResized = false;
    // The indices must cover the largest quad number before any batch is drawn.
    s.EnsureIndices(s.quads.size() / 4);
    s.vertices.Fill(s.quads.data(), s.quads.size() * sizeof(Vertex));

    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target collects coverage: 0.5 drawn over 0.5 gives 0.5
    // + 0.5 x 0.5 = 0.75, and an opaque target stays at 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(s.program);
    // Texture units, not texture names: the atlas stays on unit 0 while the loop changes only unit
    // 1.
    glUniform1i(s.glyphsUniform, 0);
    glUniform1i(s.pictureUniform, 1);
    glBindVertexArray(s.vao);
    glBindTexture(GL_TEXTURE_2D, s.atlasTexture);
    for (const Batch& b : s.batches) {
        glActiveTexture(GL_TEXTURE1);
        // Batches without a picture bind the white texel, so that the sampler always has a
        // complete texture.
        glBindTexture(GL_TEXTURE_2D, b.picture ? b.picture : s.white);
        // The offset is in bytes: a batch starting at quad 10 begins at 10 x 6 x 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    // Unit 1 is still active here; unit 0 is cleared after switching back to it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    // Blending and depth are put to fixed values, not to what they were on entry.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    CheckErrors("the UI");
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return stats_.drawCalls;
}

}  // namespace engine
