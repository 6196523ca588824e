// MagnifyingGlass headless: its camera made flat and given a 256 x 256 texture that the
// image shows (the stand-in, since no renderer draws here), and nothing touched when half
// of it is missing.

#include "toolkit/props/magnifying_glass.h"

#include "engine/core/log.h"
#include "engine/ui/sprite.h"
#include "tests/toolkit/props/props_fixture.h"

namespace props_test {
namespace {

// The fixture builds a camera, an image and a lens component on three separate objects, and wires
// in whichever halves a test asks for. It keeps its own pointers to the camera and the image, so
// both can be inspected even when the lens was never given them. Building only fills fields; the
// effects are looked for after the first world frame, so a test builds, runs Frames and then
// checks.
class MagnifyingGlassTest : public PropsTest {
  protected:
    MagnifyingGlass& Glass(bool withCamera = true, bool withImage = true) {
        engine::GameObject& eye = world.CreateObject("Lens Camera");
        camera = &eye.AddComponent<engine::Camera>();
        engine::GameObject& picture = world.CreateObject("Lens Image");
        image = &picture.AddComponent<engine::Image>();
        auto& glass = world.CreateObject("Magnifier").AddComponent<MagnifyingGlass>();
        glass.size = 1.5f;
        if (withCamera) glass.c = camera;
        if (withImage) glass.image = image;
        return glass;
    }
    engine::Camera* camera = nullptr;
    engine::Image* image = nullptr;
};

TEST_F(MagnifyingGlassTest, ItsCameraDrawsFlatIntoA256TextureTheImageShows) {
    MagnifyingGlass& glass = Glass();
    // Still null before a frame has run, so the texture checked below was made during the frame
    // and not when the component was added.
    EXPECT_FALSE(glass.renderTexture);
    Frames(1);
    EXPECT_TRUE(camera->orthographic());
    EXPECT_EQ(camera->orthographicSize(), 1.5f);
    ASSERT_TRUE(glass.renderTexture);
    EXPECT_EQ(camera->targetTexture(), glass.renderTexture);
    EXPECT_EQ(glass.renderTexture->width(), 256);
    EXPECT_EQ(glass.renderTexture->height(), 256);
    EXPECT_EQ(glass.renderTexture->depth(), 16);
    EXPECT_EQ(glass.renderTexture->format(), engine::RenderTextureFormat::ARGB32);
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->texture, glass.renderTexture->texture());
    EXPECT_EQ(image->sprite()->rect.width, 256);
    EXPECT_EQ(image->sprite()->rect.height, 256);
    // Headless, nothing draws into it: the image shows the stand-in.
    Frames(5);
    EXPECT_EQ(glass.renderTexture->renderCount(), 0u);
}

TEST_F(MagnifyingGlassTest, HalfWiredItReportsItAndChangesNothing) {
    for (bool withCamera : {false, true}) {
        SCOPED_TRACE(withCamera ? "no image" : "no camera");
        // The second argument is the negation of the first, so exactly one half is missing in each
        // pass.
        MagnifyingGlass& glass = Glass(withCamera, !withCamera);
        engine::LogCapture log;
        Frames(1);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
        EXPECT_FALSE(camera->orthographic());
        EXPECT_FALSE(camera->targetTexture());
        EXPECT_FALSE(image->sprite());
        EXPECT_FALSE(glass.renderTexture);
        // Resetting here gives the second pass a fresh world; the camera and image pointers are
        // not used again until Glass has assigned new ones.
        engine::ResetEngine();
    }
}

}  // namespace
}  // namespace props_test
