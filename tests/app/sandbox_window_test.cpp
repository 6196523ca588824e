// Each sandbox in a window, on SDL's offscreen driver: it plays its script to the end, prints
// what the headless run prints, line for line, and its camera shows its scene: a screenshot
// is not all sky, and the blue piece of each scene (the guy, the hauler, the ball) is in it.
// The props sandbox's magnifier shows its camera's picture of the spinner in its UI image.
// Where no GL context can be made at all, the tests skip and say why.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/registration.h"
#include "app/sandbox.h"
#include "app/window/window_run.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/render/render_texture.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "tests/support/temp_dir.h"
#include "toolkit/props/magnifying_glass.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoWindow = 2;

struct Case {
    const char* name;
    float seconds;  // the whole script
    double shotAt;  // a moment with the scene's pieces in view
};

const Case kCases[] = {{"character", 4, 1.0}, {"economy", 11, 6.0}, {"props", 12, 3.0}};

// The window's own lines, which a headless run has no reason to print.
std::string WithoutWindowLines(const std::string& printed) {
    std::istringstream in(printed);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Window ", 0) != 0 && line.rfind("Screenshot ", 0) != 0) kept += line + "\n";
    return kept;
}

struct Picture {
    int width = 0, height = 0;
    std::string rgba;
    const unsigned char* at(int x, int y) const {
        return reinterpret_cast<const unsigned char*>(rgba.data()) +
               (static_cast<size_t>(y) * width + x) * 4;
    }
};

Picture Load(const fs::path& file) {
    Picture p;
    int channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    if (!pixels) return {};
    p.rgba.assign(reinterpret_cast<const char*>(pixels),
                  static_cast<size_t>(p.width) * p.height * 4);
    stbi_image_free(pixels);
    return p;
}

class SandboxWindowTest : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void SetUp() override {
        engine::ResetEngine();
        app::RegisterAllTypes();
        engine::Log::SetEcho(false);
        engine::Prefs::UseFile(dir_ / "prefs.json");
    }
    void TearDown() override {
        engine::Prefs::UseFile(engine::UserDataDir() / "prefs.json");
        engine::ResetEngine();
        engine::Log::SetEcho(true);
    }
    engine::test::TempDir dir_;
};

TEST_P(SandboxWindowTest, PlaysToItsEndPrintingWhatHeadlessPrintsAndShowsItsScene) {
    const Case& c = GetParam();
    std::ostringstream headless;
    ASSERT_EQ(app::RunSandbox(c.name, c.seconds, headless), 0) << headless.str();
    engine::ResetEngine();
    app::RegisterAllTypes();

    engine::LogCapture log;
    app::WindowRunOptions o;
    o.width = 480;
    o.height = 270;
    o.screenshotAt = {c.shotAt};
    o.screenshotDir = dir_.path();
    int frames = 0;
    o.onFrame = [&frames](int frame) {
        frames = frame;
        return true;
    };
    std::ostringstream shown, err;
    const int status = app::RunSandboxWindowed(c.name, c.seconds, o, shown, err);
    if (status == kNoWindow) GTEST_SKIP() << "no window with OpenGL here: " << err.str();
    ASSERT_EQ(status, 0) << err.str() << shown.str();
    EXPECT_EQ(frames, static_cast<int>(c.seconds * 60 + 0.5f) + 1) << "every frame shown";
    EXPECT_EQ(WithoutWindowLines(shown.str()), headless.str());
    for (const engine::LogEntry& e : log.entries())
        EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;

    char name[32];
    std::snprintf(name, sizeof name, "shot-%08.3f.png", c.shotAt);
    const Picture picture = Load(dir_ / name);
    ASSERT_GT(picture.width, 0) << "no screenshot " << name;
    // The top corner is sky for each sandbox's camera; the scene is what is not.
    const unsigned char* sky = picture.at(0, 0);
    int scene = 0, blue = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            if (std::abs(p[0] - sky[0]) > 24 || std::abs(p[1] - sky[1]) > 24 ||
                std::abs(p[2] - sky[2]) > 24)
                ++scene;
            if (p[2] > 110 && p[2] > p[0] + 70 && p[2] > p[1] + 50) ++blue;
        }
    const int all = picture.width * picture.height;
    EXPECT_GT(scene, all / 4) << "mostly sky: the camera does not frame the scene";
    EXPECT_GT(blue, 20) << "the scene's blue piece is not drawn";
}

// Closing the window a second in ends the run there, as a whole run: status 0, and the
// economy's script is not called missed for the steps it had no time for.
TEST_F(SandboxWindowTest, ClosingTheWindowEndsTheRunWithoutAFailure) {
    app::WindowRunOptions o;
    o.width = 320;
    o.height = 240;
    int frames = 0;
    o.onFrame = [&frames](int frame) {
        frames = frame;
        return frame < 60;
    };
    std::ostringstream shown, err;
    const int status = app::RunSandboxWindowed("economy", 11, o, shown, err);
    if (status == kNoWindow) GTEST_SKIP() << "no window with OpenGL here: " << err.str();
    EXPECT_EQ(status, 0) << err.str() << shown.str();
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(shown.str().find("missed"), std::string::npos) << shown.str();
    EXPECT_NE(shown.str().find("end: wallet"), std::string::npos) << shown.str();
}

// What the props sandbox's magnifier showed at one screenshot: its texture's pixels as the
// frame left them, and where its image was on the screen.
struct MagnifierShot {
    std::vector<uint8_t> texture;  // rows from the bottom, as Texture2D keeps them
    int width = 0, height = 0;
    uint64_t renderCount = 0;
    int frame = 0;
    float left = 0, bottom = 0, right = 0, top = 0;  // window pixels, y up
};

// The spinner's orange, lit or in shade, and none of the stand-in's greys.
bool Orange(const unsigned char* p) {
    return p[0] > 120 && p[0] > p[1] + 40 && p[1] > p[2] + 20;
}

TEST_F(SandboxWindowTest, TheMagnifiersImageShowsItsCamerasPictureAsTheSpinnerTurns) {
    const double shots[] = {2.0, 4.5};
    app::WindowRunOptions o;
    o.width = 480;
    o.height = 270;
    o.screenshotAt = {shots[0], shots[1]};
    o.screenshotDir = dir_.path();
    const auto shotFile = [this](double at) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%08.3f.png", at);
        return dir_ / name;
    };
    MagnifierShot seen[2];
    // A screenshot is saved as its frame is shown, just before this is called: the texture
    // and the layout are still those of the picture saved. The run ends with the second.
    o.onFrame = [&](int frame) {
        for (int i = 0; i < 2; ++i) {
            if (seen[i].frame || !fs::exists(shotFile(shots[i]))) continue;
            engine::GameObject* glass = engine::World::Get().Find("Magnifier");
            const MagnifyingGlass* m = glass ? glass->GetComponent<MagnifyingGlass>() : nullptr;
            if (!m || !m->renderTexture || !m->image) return false;
            const auto* rect = m->image->gameObject().GetComponent<engine::RectTransform>();
            if (!rect) return false;
            MagnifierShot& s = seen[i];
            s.frame = frame;
            s.texture = m->renderTexture->texture()->pixels();
            s.width = m->renderTexture->width();
            s.height = m->renderTexture->height();
            s.renderCount = m->renderTexture->renderCount();
            const auto corners = rect->GetWorldCorners();
            s.left = corners[0].x, s.bottom = corners[0].y;
            s.right = corners[2].x, s.top = corners[2].y;
        }
        return seen[1].frame == 0;
    };
    std::ostringstream shown, err;
    const int status = app::RunSandboxWindowed("props", 6, o, shown, err);
    if (status == kNoWindow) GTEST_SKIP() << "no window with OpenGL here: " << err.str();
    ASSERT_EQ(status, 0) << err.str() << shown.str();
    EXPECT_NE(shown.str().find("magnifier: a flat camera 2 units each way, into a 256 x 256 "
                               "picture shown by \"Picture\""),
              std::string::npos)
        << shown.str();

    Picture pictures[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "at " << shots[i] << " s");
        const MagnifierShot& s = seen[i];
        ASSERT_GT(s.frame, 0) << "no screenshot, or no magnifier in the scene";
        // Drawn in every frame shown, at its own size whatever the image's.
        EXPECT_EQ(s.renderCount, static_cast<uint64_t>(s.frame));
        EXPECT_EQ(s.width, 256);
        EXPECT_EQ(s.height, 256);
        pictures[i] = Load(shotFile(shots[i]));
        const Picture& shot = pictures[i];
        ASSERT_GT(shot.width, 0);
        // The corner of a 480 x 270 window: 232 - 16 canvas units at 270 / 720 a unit.
        EXPECT_NEAR(s.right - s.left, 81, 1.5);
        EXPECT_NEAR(s.top - s.bottom, 81, 1.5);
        EXPECT_NEAR(s.right, shot.width - 9, 1.5);
        EXPECT_NEAR(s.bottom, 9, 1.5);

        // Inside the image, a pixel of the screenshot is the texture's pixel under it (the
        // rim left out, where the picture blends with its frame); the picture is the spinner's
        // orange bar over the floor, so neither the stand-in nor one flat colour.
        int inside = 0, same = 0, orange = 0, other = 0;
        for (int y = static_cast<int>(s.bottom) + 2; y < static_cast<int>(s.top) - 2; ++y)
            for (int x = static_cast<int>(s.left) + 2; x < static_cast<int>(s.right) - 2; ++x) {
                const unsigned char* p = shot.at(x, shot.height - 1 - y);
                const int tx = static_cast<int>((x + 0.5f - s.left) / (s.right - s.left) * s.width);
                const int ty =
                    static_cast<int>((y + 0.5f - s.bottom) / (s.top - s.bottom) * s.height);
                const uint8_t* t = s.texture.data() + (static_cast<size_t>(ty) * s.width + tx) * 4;
                ++inside;
                if (std::abs(p[0] - t[0]) < 40 && std::abs(p[1] - t[1]) < 40 &&
                    std::abs(p[2] - t[2]) < 40)
                    ++same;
                if (Orange(p))
                    ++orange;
                else if (std::abs(p[0] - p[2]) < 40 && p[0] > 60)
                    ++other;
            }
        ASSERT_GT(inside, 0);
        EXPECT_GT(same, inside * 9 / 10) << "the image does not show the texture";
        EXPECT_GT(orange, inside / 25) << "the spinner is not in the magnifier";
        EXPECT_GT(other, inside / 4) << "the floor is not around the spinner";
    }
    // The spinner has turned some 40 degrees between the two: the texture and the image with it.
    int changedTexels = 0;
    for (size_t i = 0; i < seen[0].texture.size(); i += 4)
        if (std::abs(seen[0].texture[i] - seen[1].texture[i]) > 40) ++changedTexels;
    EXPECT_GT(changedTexels, 256 * 256 / 20)
        << "the magnifier's picture did not follow the spinner";
    int changedPixels = 0, all = 0;
    const MagnifierShot& s = seen[1];
    for (int y = static_cast<int>(s.bottom) + 2; y < static_cast<int>(s.top) - 2; ++y)
        for (int x = static_cast<int>(s.left) + 2; x < static_cast<int>(s.right) - 2; ++x) {
            const int row = pictures[1].height - 1 - y;
            ++all;
            if (std::abs(pictures[0].at(x, row)[0] - pictures[1].at(x, row)[0]) > 40)
                ++changedPixels;
        }
    EXPECT_GT(changedPixels, all / 20) << "the image did not follow its texture";
}

INSTANTIATE_TEST_SUITE_P(EachSandbox, SandboxWindowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
