// Each sandbox in a window, on SDL's offscreen driver: it plays its script to the end, prints
// what the headless run prints, line for line, and its camera shows its scene: a screenshot
// is not all sky, and the blue piece of each scene (the guy, the hauler, the ball) is in it.
// Where no GL context can be made at all, the tests skip and say why.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/registration.h"
#include "app/sandbox.h"
#include "app/window/window_run.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/runtime/engine.h"
#include "tests/support/temp_dir.h"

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

INSTANTIATE_TEST_SUITE_P(EachSandbox, SandboxWindowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
