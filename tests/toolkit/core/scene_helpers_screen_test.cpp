// The helpers that meet the screen: an image file read into a sprite, and a UI element's
// screen point carried into the world through the main camera.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "tests/support/temp_dir.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace {

using engine::Vector3;
namespace fs = std::filesystem;

// A 2 x 3 PNG: every row a red pixel then a blue one.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x00, 0xb9,
    0xea, 0xde, 0x81, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x42, 0xff, 0x19, 0x30, 0x18, 0x00, 0x9b, 0x7f, 0x0b, 0xf5, 0x61, 0x00,
    0xc9, 0xec, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Resets the engine before each test and gives it a temporary directory for the image files it
// writes.
class ScreenHelpers : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetEngine();
        dir = temp_.path();
    }
    std::string Write(const std::string& name, const void* data, size_t size) {
        const fs::path p = dir / name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed to the reader.
        std::ofstream(p, std::ios::binary)
            .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return p.string();
    }
    engine::test::TempDir temp_;
    fs::path dir;
};

TEST_F(ScreenHelpers, GetSpriteCoversTheWholeImageAndIsNamedAfterTheFile) {
    const engine::Sprite sprite =
        Korvel::KorvelExtensions::GetSprite(Write("badge.png", kPng, sizeof kPng));
    EXPECT_EQ(sprite.name, "badge");
    ASSERT_TRUE(sprite.texture);
    EXPECT_EQ(sprite.texture->width(), 2);
    EXPECT_EQ(sprite.texture->height(), 3);
    EXPECT_EQ(sprite.rect.width, 2);
    EXPECT_EQ(sprite.rect.height, 3);
    EXPECT_EQ(sprite.pivot, engine::Vector2(0.5f, 0.5f));
    EXPECT_EQ(sprite.pixelsPerUnit, 100);
    // Pixels are four bytes each, so index 4 + 2 is the blue byte of the second pixel. All rows
    // are alike, so these checks do not depend on which row is stored first.
    const auto& px = sprite.texture->pixels();
    EXPECT_EQ(px[0], 255);      // red first
    EXPECT_EQ(px[4 + 2], 255);  // then blue
}

TEST_F(ScreenHelpers, GetSpriteRefusesMissingFilesAndOtherFormats) {
    // A path that does not exist is reported as a filesystem error, while a file that exists but
    // is no image gives a runtime_error below.
    EXPECT_THROW(Korvel::KorvelExtensions::GetSprite((dir / "missing.png").string()),
                 fs::filesystem_error);
    // The .png name is deliberate: the refusal has to come from the content, not the extension.
    const char text[] = "not an image";
    EXPECT_THROW(Korvel::KorvelExtensions::GetSprite(Write("note.png", text, sizeof text)),
                 std::runtime_error);
}

TEST_F(ScreenHelpers, ACanvasElementIsPlacedWhereTheCameraRayMeetsItsPlane) {
    // The resolution is fixed because the element's position is in pixels: with 1280 x 720 the
    // centre is (640, 360).
    engine::Screen::currentResolution({1280, 720, 60});
    // With no main camera there is no ray to cast, and the answer is the zero vector instead of an
    // error.
    EXPECT_EQ(Korvel::KorvelExtensions::GetWorldPositionOfCanvasElement(
                  engine::World::Get().CreateObject("orphan").transform()),
              Vector3(0, 0, 0))
        << "no main camera";

    engine::GameObject& eye = engine::World::Get().CreateObject("Main Camera");
    eye.AddComponent<engine::Camera>().mainCamera(true);
    engine::Transform& element = engine::World::Get().CreateObject("Badge").transform();
    // One position plays two parts: x and y give the screen point the ray goes through, and z puts
    // the element's plane 10 units along it.
    element.position({640, 360, 10});  // the screen's centre, 10 units ahead
    // The camera stays at the origin, so the ray through the screen's centre runs along +z and
    // meets the plane at (0, 0, 10), not at the element's own x and y.
    const Vector3 hit = Korvel::KorvelExtensions::GetWorldPositionOfCanvasElement(element);
    EXPECT_NEAR(hit.x, 0, 1e-4f);
    EXPECT_NEAR(hit.y, 0, 1e-4f);
    EXPECT_NEAR(hit.z, 10, 1e-4f);

    // Turned a quarter about y, the plane runs parallel to the ray, so they have no meeting point
    // and the result falls back to zero.
    element.eulerAngles({0, 90, 0});  // edge-on to the ray
    EXPECT_EQ(Korvel::KorvelExtensions::GetWorldPositionOfCanvasElement(element), Vector3(0, 0, 0));
}

}  // namespace
