// The renderer, seen in pixels: a red box on a grey floor under a sun at 45 degrees, a sky
// above; its framing through a resize; what a frame costs in draw calls.

#include <filesystem>
#include <fstream>

#include "engine/render/debug_draw.h"
#include "engine/render/screen.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/temp_dir.h"

namespace engine::render_test {
namespace {

// A unit box standing on the floor at the origin, seen from the front and above. The sun
// travels along +X and down, so the box's shadow lies on the floor from x = 0.5 to 1.5.
class BoxOnFloor : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        AddFloor();
        box_ = &AddBox("Box", {0, 0.5f, 0}, {1, 1, 1}, Color::Red());
        camera_ = &AddCamera({0, 4, -8}, {0, 0.5f, 0});
    }
    MeshRenderer* box_ = nullptr;
    Camera* camera_ = nullptr;
};

TEST_F(BoxOnFloor, TheBoxIsRedWhereItStandsOnTheGreyFloorUnderTheSky) {
    const Bitmap image = Draw();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);

    // Its top faces the sun; its front only the ambient light, but red all the same.
    const Rgb top = At(image, {0, 1, 0});
    EXPECT_TRUE(top.reddish()) << top;
    EXPECT_GT(top.r, 200) << top;
    const Rgb front = At(image, {0, 0.5f, -0.5f});
    EXPECT_TRUE(front.reddish()) << front;
    EXPECT_LT(front.r, top.r);

    // The floor just in front of the box, lit: grey, no red in it.
    const Rgb floor = At(image, {0, 0, -1.5f});
    EXPECT_NEAR(floor.r, floor.g, 4) << floor;
    EXPECT_NEAR(floor.g, floor.b, 4) << floor;
    EXPECT_GT(floor.r, 100) << floor;

    // The top of the picture is above the horizon: the sky's own colour.
    EXPECT_TRUE(Pixel(image, 160, 1).near(Srgb(kSky), 1)) << Pixel(image, 160, 1);
    EXPECT_TRUE(Pixel(image, 5, 1).near(Srgb(kSky), 1)) << Pixel(image, 5, 1);
}

TEST_F(BoxOnFloor, ItsShadowIsDarkerThanTheLitFloorAndOnTheSunsSide) {
    const Bitmap image = Draw();
    const Rgb shadow = At(image, {1.0f, 0, 0});
    const Rgb lit = At(image, {-1.5f, 0, 0});
    EXPECT_LT(shadow.luminance() * 4, lit.luminance() * 3) << "shadow " << shadow << " lit " << lit;
    // Grey still: a shadow takes light away, it adds no colour.
    EXPECT_NEAR(shadow.r, shadow.b, 4) << shadow;

    // Without shadows the same place is as lit as the rest of the floor.
    look().shadows = false;
    const Bitmap flat = Draw();
    EXPECT_NEAR(At(flat, {1.0f, 0, 0}).luminance(), At(flat, {-1.5f, 0, 0}).luminance(), 3);
    EXPECT_EQ(renderer().stats().shadowDrawCalls, 0);
}

TEST_F(BoxOnFloor, AnObjectThatCastsNoShadowLeavesTheFloorLit) {
    box_->castShadows = false;
    const Bitmap image = Draw();
    EXPECT_NEAR(At(image, {1.0f, 0, 0}).luminance(), At(image, {-1.5f, 0, 0}).luminance(), 3);
}

TEST_F(BoxOnFloor, AnUnlitColourComesOutAsPicked) {
    box_->material.unlit = true;
    box_->material.color = {0.5f, 0.25f, 0.75f, 1};
    const Bitmap image = Draw();
    // Lit top and ambient-only front alike: the colour itself, through linear light and back.
    EXPECT_TRUE(At(image, {0, 1, 0}).near(Srgb(box_->material.color), 2)) << At(image, {0, 1, 0});
    EXPECT_TRUE(At(image, {0, 0.5f, -0.5f}).near(Srgb(box_->material.color), 2));
}

TEST_F(BoxOnFloor, FogFadesTheFarFloorToTheSky) {
    look().fog = true;
    look().fogStart = 5;
    look().fogEnd = 12;
    const Bitmap image = Draw();
    // 17 m away, past the fog's end: only sky is left. Nearer than its start: the floor.
    EXPECT_TRUE(At(image, {0, 0, 8.5f}).near(Srgb(kSky), 2)) << At(image, {0, 0, 8.5f});
    const Rgb near = At(image, {0, 0, -6.0f});
    EXPECT_NEAR(near.r, near.b, 4) << near;
}

// Width in pixels of the red run on the picture's middle row, and height of the one on its
// middle column.
struct Extent {
    int width = 0, height = 0;
};
Extent RedExtent(const Bitmap& image) {
    Extent e;
    for (int x = 0; x < image.width; ++x) e.width += Pixel(image, x, image.height / 2).reddish();
    for (int y = 0; y < image.height; ++y) e.height += Pixel(image, image.width / 2, y).reddish();
    return e;
}

TEST_F(BoxOnFloor, AnyShapeOfPictureKeepsTheVerticalFraming) {
    // Straight at the box's middle, so it sits in the middle of every picture.
    camera_->transform().position({0, 0.5f, -6});
    camera_->transform().LookAt({0, 0.5f, 0});
    const Extent base = RedExtent(Draw(320, 240));
    ASSERT_GT(base.height, 20);
    // Wider: more to the sides, the box the same size.
    const Extent wide = RedExtent(Draw(480, 240));
    EXPECT_NEAR(wide.height, base.height, 1);
    EXPECT_NEAR(wide.width, base.width, 1);
    // Taller: the same share of the height, so twice the pixels.
    const Extent tall = RedExtent(Draw(320, 480));
    EXPECT_NEAR(tall.height, 2 * base.height, 2);
    EXPECT_NEAR(tall.width, 2 * base.width, 2);
}

TEST_F(BoxOnFloor, AWindowResizeReachesTheScreenAndTheNextFrame) {
    const auto resize = [&](int w, int h) {
        window().Resize(w, h);
        EXPECT_TRUE(window().PollEvents({}));
        EXPECT_EQ(window().drawableWidth(), w);
        EXPECT_EQ(window().drawableHeight(), h);
        EXPECT_EQ(Screen::width(), w);
        EXPECT_EQ(Screen::height(), h);
        renderer().DrawFrame();
        EXPECT_EQ(renderer().viewportSize(), Vector2(w, h));
    };
    // (SDL's offscreen driver keeps the window's own buffer at its first size, so the
    // pixels of a resized window are the framing test's business, offscreen.)
    resize(400, 240);
    resize(320, 240);
}

TEST_F(BoxOnFloor, WorldToScreenAgreesWithTheCameraAndThePicture) {
    Draw();
    const Vector3 corner{0.5f, 1, -0.5f};
    const std::optional<Vector2> drawn = renderer().WorldToScreen(corner);
    const std::optional<Vector2> camera = camera_->WorldToScreenPoint(corner);
    ASSERT_TRUE(drawn && camera);
    EXPECT_NEAR(drawn->x, camera->x, 0.01f);
    EXPECT_NEAR(drawn->y, camera->y, 0.01f);
    // Behind the camera there is nowhere to put a label.
    EXPECT_FALSE(renderer().WorldToScreen({0, 4, -20}).has_value());
    // And the ray back through that pixel passes the corner.
    const Ray ray = camera_->ScreenPointToRay(*camera);
    const Vector3 along = corner - ray.origin;
    EXPECT_NEAR(glm::length(glm::cross(ray.direction, glm::normalize(along))), 0, 1e-4f);
}

TEST_F(BoxOnFloor, AScreenshotIsAPngOfTheFrame) {
    Draw(200, 100);
    test::TempDir dir;
    const std::string path = (dir / "shot.png").string();
    std::string error;
    ASSERT_TRUE(renderer().Screenshot(path, &error)) << error;
    const std::string png = test::ReadFile(path);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
        return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
               (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 200u);
    EXPECT_EQ(be32(20), 100u);

    EXPECT_FALSE(renderer().Screenshot((dir / "no" / "such" / "folder.png").string(), &error));
    EXPECT_NE(error.find("folder.png"), std::string::npos) << error;
}

TEST_F(RenderTest, WithoutACameraOnlyTheSkyIsDrawn) {
    AddFloor();
    const Bitmap image = Draw(64, 48);
    EXPECT_TRUE(Pixel(image, 32, 24).near(Srgb(kSky), 1));
    EXPECT_EQ(renderer().stats().drawCalls, 0);
    EXPECT_FALSE(renderer().WorldToScreen({0, 0, 0}).has_value());
}

TEST_F(RenderTest, AHundredBoxesOfOneMaterialAreOneDrawCall) {
    AddCamera({0, 12, -14}, {0, 0, 0});
    for (int i = 0; i < 100; ++i) {
        MeshRenderer& box =
            AddBox("Box " + std::to_string(i),
                   {static_cast<float>(i % 10) - 4.5f, 0.25f, static_cast<float>(i / 10) - 4.5f},
                   {0.5f, 0.5f + 0.01f * static_cast<float>(i), 0.5f},
                   {static_cast<float>(i) / 100.0f, 0.5f, 0.2f, 1});
        box.castShadows = i % 2 == 0;
    }
    Draw();
    const Renderer::Stats& s = renderer().stats();
    EXPECT_EQ(s.instances, 100);
    EXPECT_EQ(s.batches, 1);
    EXPECT_EQ(s.drawCalls - s.shadowDrawCalls, 1);
    EXPECT_EQ(s.shadowDrawCalls, 1);
    EXPECT_EQ(s.triangles, 100 * 12 + 50 * 12);  // the view, then the 50 that cast
}

TEST_F(RenderTest, LimbsOfEveryLengthShareOneDrawCallPerMeshKind) {
    AddCamera({0, 6, -10}, {0, 1, 0});
    AddFloor();
    // 8 guys of 16 bones: capsules of their own radius and length, a head, each in the
    // colour of its guy.
    for (int guy = 0; guy < 8; ++guy)
        for (int bone = 0; bone < 16; ++bone) {
            GameObject& o = World::Get().CreateObject("Bone");
            o.transform().position(
                {static_cast<float>(guy) - 3.5f, 0.1f * static_cast<float>(bone), 0});
            MeshRenderer& r = o.AddComponent<MeshRenderer>();
            r.mesh = bone == 15 ? MeshKind::Sphere : MeshKind::Capsule;
            r.radius = 0.04f + 0.005f * static_cast<float>(bone);
            r.height = 0.2f + 0.02f * static_cast<float>(bone);
            r.direction = bone % 3;
            r.material.color = guy == 0 ? Color::Blue() : Color::Red();
        }
    Draw();
    const Renderer::Stats& s = renderer().stats();
    EXPECT_EQ(s.instances, 129);
    EXPECT_EQ(s.batches, 3);  // capsules, spheres, the floor's box
    EXPECT_EQ(s.drawCalls, 6);
}

TEST_F(RenderTest, BlendedRenderersBatchApartFromOpaqueOnes) {
    AddCamera({0, 6, -10}, {0, 0, 0});
    AddBox("A", {-1, 0, 0}, {1, 1, 1}, Color::Red());
    AddBox("B", {1, 0, 0}, {1, 1, 1}, Color::Green());
    AddBox("Glass", {0, 0, -2}, {1, 1, 1}, {1, 1, 1, 0.5f});
    Draw();
    EXPECT_EQ(renderer().stats().batches, 2);
}

// An alpha-blended system on each side of an additive one, each handed over in turn.
void ThreeParticleSystems(ParticleSink& sink) {
    // An array of structs, through the strides.
    struct Particle {
        Vector3 position;
        float age;
        Color color;
        float size;
    };
    static Particle left[5];
    for (int i = 0; i < 5; ++i) left[i] = {{-2, 3, 0}, 0, {0, 0, 0, 0.5f}, 1};
    sink.Draw({&left[0].position, sizeof(Particle), &left[0].size, sizeof(Particle), &left[0].color,
               sizeof(Particle), 5, ParticleBlend::Alpha});
    // As many as each smoke: drawn from the wrong place, they would be a smoke added on.
    // Grey and opaque: laid over the sky instead of added to it, they would darken it.
    static Vector3 positions[5];
    static float sizes[5];
    static Color colors[5];
    for (int i = 0; i < 5; ++i) {
        positions[i] = {static_cast<float>(i) * 0.05f - 0.1f, 3, 0};
        sizes[i] = 0.5f;
        colors[i] = {0.4f, 0.4f, 0.4f, 1};
    }
    sink.Draw({positions, sizeof(Vector3), sizes, sizeof(float), colors, sizeof(Color), 5,
               ParticleBlend::Additive});
    static Particle right[5];
    for (int i = 0; i < 5; ++i) right[i] = {{2, 3, 0}, 0, {0, 0, 0, 0.5f}, 1};
    sink.Draw({&right[0].position, sizeof(Particle), &right[0].size, sizeof(Particle),
               &right[0].color, sizeof(Particle), 5, ParticleBlend::Alpha});
}

TEST_F(RenderTest, ParticlesAreOneDrawCallPerBlendWhateverTheSystems) {
    Camera& camera = AddCamera({0, 3, -4}, {0, 3, 0});
    RenderSystem::Get().particleSource(&ThreeParticleSystems);
    const Bitmap image = Draw();
    RenderSystem::Get().particleSource(nullptr);
    const Renderer::Stats& s = renderer().stats();
    EXPECT_EQ(s.particles, 15);
    EXPECT_EQ(s.drawCalls, 2);
    // Each system where it was, in its own blend: the additive grey brightens the sky, the
    // half-black smoke darkens it.
    EXPECT_GT(At(image, {0, 3, 0}).luminance(), Srgb(kSky).luminance() + 40);
    EXPECT_LT(At(image, {-2, 3, 0}).luminance(), Srgb(kSky).luminance() - 20);
    EXPECT_LT(At(image, {2, 3, 0}).luminance(), Srgb(kSky).luminance() - 20);
    (void)camera;
}

TEST_F(BoxOnFloor, DebugLinesAreDrawnOnTopOrTestedThenDropped) {
    DebugDraw::Line({-1, 0.5f, -0.5f}, {1, 0.5f, -0.5f}, Color::Yellow(), DebugDraw::Depth::OnTop);
    // Inside the box: hidden by its front face.
    DebugDraw::Line({-0.4f, 0.3f, 0}, {0.4f, 0.3f, 0}, Color::Green());
    DebugDraw::WireBox({0, 0.5f, 0}, {1.2f, 1.2f, 1.2f}, Quaternion(1, 0, 0, 0), Color::Cyan());
    DebugDraw::WireSphere({0, 2, 0}, 0.5f, Color::White());
    DebugDraw::WireCapsule({2, 0.5f, 0}, {2, 1.5f, 0}, 0.3f, Color::White());
    // The render step draws and clears; reading it back needs DrawOffscreen's target.
    renderer().offscreenTarget(320, 240);
    World::Get().Frame(1.0f / 60.0f);
    renderer().offscreenTarget(0, 0);
    EXPECT_GT(renderer().stats().debugLines, 12 + 72);
    EXPECT_TRUE(DebugDraw::lines(DebugDraw::Depth::OnTop).empty());
    EXPECT_TRUE(DebugDraw::lines(DebugDraw::Depth::Tested).empty());

    // Across the front face, on top; inside the box, tested (and hidden by the face).
    DebugDraw::Line({-1, 0.8f, -0.5f}, {1, 0.8f, -0.5f}, Color::Yellow(), DebugDraw::Depth::OnTop);
    DebugDraw::Line({-0.4f, 0.3f, 0}, {0.4f, 0.3f, 0}, Color::Green());
    const Bitmap image = Draw();
    const std::optional<Vector2> mid = renderer().WorldToScreen({0.2f, 0.8f, -0.5f});
    ASSERT_TRUE(mid);
    bool yellow = false;
    for (int dy = -1; dy <= 1; ++dy)
        yellow = yellow || Pixel(image, static_cast<int>(mid->x),
                                 image.height - 1 - static_cast<int>(mid->y) + dy)
                               .near(Srgb(Color::Yellow()), 2);
    EXPECT_TRUE(yellow);
    const std::optional<Vector2> hidden = renderer().WorldToScreen({0.1f, 0.3f, 0});
    ASSERT_TRUE(hidden);
    for (int dy = -1; dy <= 1; ++dy)
        EXPECT_TRUE(Pixel(image, static_cast<int>(hidden->x),
                          image.height - 1 - static_cast<int>(hidden->y) + dy)
                        .reddish());
    DebugDraw::Clear();
}

TEST_F(BoxOnFloor, TheRenderStepDrawsTheWindowAndAResetKeepsTheRenderer) {
    World::Get().Frame(1.0f / 60.0f);
    EXPECT_EQ(renderer().stats().instances, 2);
    EXPECT_GT(renderer().stats().drawCalls, 0);
    EXPECT_GE(renderer().stats().cpuMilliseconds, 0);
    ResetEngine();
    EXPECT_EQ(RenderSystem::Get().renderer(), &renderer());
    EXPECT_TRUE(RenderSystem::Get().meshRenderers().empty());
}

}  // namespace
}  // namespace engine::render_test
