// Cameras that draw into a texture: the stand-in picture before any renderer has drawn,
// a flat camera looking down on a red box as read back into the texture, with its shadow,
// and the main view left as it was.

#include "engine/render/render_texture.h"

#include "engine/ui/sprite.h"
#include "tests/engine/render/render_fixture.h"

namespace engine::render_test {
namespace {

// A texture pixel, rows counted from the bottom as textures keep them.
Rgb TexturePixel(const Texture2D& t, int x, int yFromBottom) {
    const uint8_t* p = t.pixels().data() + (static_cast<size_t>(yFromBottom) * t.width() + x) * 4;
    return {p[0], p[1], p[2]};
}

TEST(RenderTextureTest, BeforeAnyRendererDrawsItHoldsAGreyCheckerboard) {
    const RenderTexture texture(256, 256, 16);
    EXPECT_EQ(texture.renderCount(), 0u);
    ASSERT_EQ(texture.texture()->width(), 256);
    ASSERT_EQ(texture.texture()->height(), 256);
    const Rgb a = TexturePixel(*texture.texture(), 0, 0);
    const Rgb b = TexturePixel(*texture.texture(), 16, 0);
    EXPECT_NE(a.r, b.r);
    EXPECT_EQ(a.r, a.g);
    EXPECT_EQ(a.g, a.b);
    EXPECT_EQ(b.r, b.b);
    EXPECT_EQ(TexturePixel(*texture.texture(), 16, 16).r, a.r);
}

TEST(RenderTextureTest, ItsSizeAndDepthAreKeptWithinWhatARendererCanMake) {
    struct Case {
        int width, height, depth;
        int keptWidth, keptHeight, keptDepth;
    };
    const Case cases[] = {{256, 128, 16, 256, 128, 16}, {64, 64, 24, 64, 64, 24},
                          {64, 64, 0, 64, 64, 0},       {64, 64, 32, 64, 64, 24},
                          {64, 64, 12, 64, 64, 16},     {0, -5, 16, 1, 1, 16},
                          {9000, 2, 16, 8192, 2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " / " << c.depth);
        const RenderTexture t(c.width, c.height, c.depth);
        EXPECT_EQ(t.width(), c.keptWidth);
        EXPECT_EQ(t.height(), c.keptHeight);
        EXPECT_EQ(t.depth(), c.keptDepth);
        EXPECT_EQ(t.texture()->pixels().size(), size_t(c.keptWidth) * c.keptHeight * 4);
    }
}

TEST(RenderTextureTest, AFlatViewShowsItsSizeAboveAndBelowTheCentre) {
    ResetEngine();
    GameObject& o = World::Get().CreateObject("Flat");
    Camera& camera = o.AddComponent<Camera>();
    camera.orthographic(true);
    camera.orthographicSize(2);
    o.transform().position({5, 0, -10});
    // The camera looks along +Z: a point 2 up and 4 across (aspect 2) is the corner.
    const glm::vec4 clip =
        camera.ProjectionMatrix(2) * camera.ViewMatrix() * glm::vec4(5 + 4, 2, 0, 1);
    EXPECT_NEAR(clip.x / clip.w, 1, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 1, 1e-5f);
    // Every ray of a flat view runs the same way, from the camera's plane.
    const Ray middle = camera.ScreenPointToRay({640, 360});
    const Ray corner = camera.ScreenPointToRay({0, 0});
    EXPECT_NEAR(glm::length(middle.direction - Vector3(0, 0, 1)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(corner.direction - Vector3(0, 0, 1)), 0, 1e-5f);
    EXPECT_NEAR(corner.origin.y, -2, 1e-4f);
    EXPECT_NEAR(corner.origin.z, -10, 1e-4f);
    ResetEngine();
}

// A red box at the origin, seen by the main camera from the front, and by a flat camera
// from straight above, its picture's top towards +Z.
class TargetTexture : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        AddFloor();
        AddBox("Box", {0, 0.5f, 0}, {2, 1, 2}, Color::Red());
        // A blue marker on the +Z side, to tell the picture's top from its bottom.
        AddBox("Marker", {0, 0.05f, 3}, {1, 0.1f, 1}, Color::Blue());
        AddCamera({0, 4, -8}, {0, 0.5f, 0});
        GameObject& eye = World::Get().CreateObject("Magnifier Camera");
        eye.transform().position({0, 10, 0});
        eye.transform().LookAt({0, 0, 0}, kForward);
        flat_ = &eye.AddComponent<Camera>();
        flat_->orthographic(true);
        flat_->orthographicSize(4);
        texture_ = std::make_shared<RenderTexture>(256, 256, 16);
        flat_->targetTexture(texture_);
    }
    Camera* flat_ = nullptr;
    std::shared_ptr<RenderTexture> texture_;
};

TEST_F(TargetTexture, TheCameraDrawsIntoItsTextureEveryFrame) {
    const uint64_t version = texture_->texture()->version();
    const Bitmap main = Draw();
    EXPECT_EQ(texture_->renderCount(), 1u);
    EXPECT_GT(texture_->texture()->version(), version);
    const Texture2D& picture = *texture_->texture();

    // 8 units across 256 pixels: the 2-unit box covers the middle 64 pixels.
    EXPECT_TRUE(TexturePixel(picture, 128, 128).reddish()) << TexturePixel(picture, 128, 128);
    EXPECT_TRUE(TexturePixel(picture, 100, 150).reddish()) << TexturePixel(picture, 100, 150);
    const Rgb floor = TexturePixel(picture, 128, 60);
    EXPECT_NEAR(floor.r, floor.b, 4) << floor;
    EXPECT_GT(floor.r, 60) << floor;
    // +Z is up in the picture, and rows count from the bottom: the marker is above.
    const Rgb marker = TexturePixel(picture, 128, 128 + 96);
    EXPECT_GT(marker.b, marker.r + 40) << marker;
    EXPECT_LT(TexturePixel(picture, 128, 128 - 96).b, TexturePixel(picture, 128, 128 - 96).r + 10);

    // The main view is the main camera's, as it would be without the texture.
    EXPECT_EQ(main.width, 320);
    EXPECT_TRUE(At(main, {0, 1, 0}).reddish()) << At(main, {0, 1, 0});

    Draw();
    EXPECT_EQ(texture_->renderCount(), 2u);
}

// The sun travels along +X and down: the 1-unit-high box throws its shadow on the floor from
// x = 1 to 2, in the texture's picture (which has a shadow map of its own, sized to it) as in
// the main view, and neither view's shadows disturb the other's.
TEST_F(TargetTexture, ItsPictureHasItsOwnShadowsAndTheMainViewKeepsItsOwn) {
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const Bitmap main = Draw();
        const Texture2D& picture = *texture_->texture();
        // 32 pixels a unit about the middle; +X to the right, as seen from above with +Z up.
        const Rgb shadow = TexturePixel(picture, 128 + 48, 128);
        const Rgb lit = TexturePixel(picture, 128 - 48, 128);
        EXPECT_GT(lit.r, 60) << lit;
        EXPECT_LT(shadow.luminance() * 4, lit.luminance() * 3)
            << "shadow " << shadow << " lit " << lit;
        EXPECT_NEAR(shadow.r, shadow.b, 4) << shadow;
        const Rgb mainShadow = At(main, {1.5f, 0, 0});
        const Rgb mainLit = At(main, {-1.5f, 0, 0});
        EXPECT_LT(mainShadow.luminance() * 4, mainLit.luminance() * 3)
            << "shadow " << mainShadow << " lit " << mainLit;
    }
}

TEST_F(TargetTexture, AnInactiveCameraLeavesItsTextureAlone) {
    flat_->gameObject().SetActive(false);
    Draw();
    EXPECT_EQ(texture_->renderCount(), 0u);
    flat_->gameObject().SetActive(true);
    flat_->targetTexture(nullptr);
    Draw();
    EXPECT_EQ(texture_->renderCount(), 0u);
}

TEST_F(TargetTexture, ADestroyedCameraIsNoLongerDrawn) {
    World::Get().DestroyImmediate(flat_->gameObject());
    EXPECT_EQ(RenderSystem::Get().cameras().size(), 1u);
    Draw();
    EXPECT_EQ(texture_->renderCount(), 0u);
}

}  // namespace
}  // namespace engine::render_test
