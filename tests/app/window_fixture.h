#pragma once
// What the window's tests share: a run of the game in an offscreen window in this process
// (SDL's offscreen driver, Mesa's llvmpipe), each test with its own preferences and a log
// that must hold no error; its screenshots read back; real events pushed into SDL's queue.
// Where no GL context can be made at all, a test skips and says why.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "app/registration.h"
#include "app/window/window_run.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/render/image.h"
#include "game/match/game_reset.h"
#include "tests/support/temp_dir.h"

namespace window_test {

namespace fs = std::filesystem;
using engine::Vector2;

constexpr int kNoWindow = 2;  // RunWindowed's status when no window could open
// The window of a person's game here: small, as llvmpipe's frames cost what their pixels do.
constexpr int kHandWidth = 480, kHandHeight = 270;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int luminance() const { return (r * 3 + g * 6 + b) / 10; }
};

// The player's guy is a saturated blue, the rivals a saturated red, the debug overlay's

inline engine::Bitmap LoadPng(const fs::path& file) {
    engine::Bitmap image;
    int channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &image.width, &image.height, &channels, 4);
    if (!pixels) return {};
    image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

inline bool Inside(const engine::Bitmap& image, const Vector2& p) {
    return p.x >= 0 && p.y >= 0 && p.x < image.width && p.y < image.height;
}

// Rows from the top, as the picture is stored; `p` inside it.
inline Rgb Pixel(const engine::Bitmap& image, const Vector2& p) {
    const size_t i = (static_cast<size_t>(p.y) * image.width + static_cast<size_t>(p.x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

inline void PushKey(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

// The mouse in the window's coordinates (top-left origin), the left button.
inline void PushMouse(Uint32 type, const Vector2& at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = static_cast<Sint32>(at.x);
        e.motion.y = static_cast<Sint32>(at.y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(at.x);
        e.button.y = static_cast<Sint32>(at.y);
    }
    SDL_PushEvent(&e);
}

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Before SDL starts its video: the offscreen driver needs no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        app::RegisterAllTypes();
    }
    void SetUp() override {
        ResetGame();
        engine::Log::SetEcho(false);
        // A person's game keeps its level and best score, the window its size and place:
        // here in this test's own store, not in the folder the parallel tests share.
        engine::Prefs::UseFile(dir_ / "prefs.json");
        log_.emplace();
    }
    void TearDown() override {
        // As the executable's test says of the headless match: no frame logs an error.
        for (const engine::LogEntry& e : log_->entries())
            EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
        log_.reset();
        engine::Prefs::UseFile(engine::UserDataDir() / "prefs.json");
        ResetGame();
        engine::Log::SetEcho(true);
    }

    // Plays in a window: the run's status, kNoWindow with the reason in `why`.
    int Play(const app::WindowRunOptions& options) {
        std::ostringstream out, err;
        const int status = app::RunWindowed(options, out, err);
        why = err.str();
        return status;
    }

    // An autoplayed run at fixed frames, in a window smaller than the default: llvmpipe's
    // frames cost what their pixels do.
    app::WindowRunOptions Autoplay(uint64_t seed) const {
        app::WindowRunOptions o;
        o.seed = seed;
        o.autoplay = true;
        o.fixedFrames = true;
        o.width = 640;
        o.height = 360;
        o.screenshotDir = dir_.path();
        return o;
    }
    // A person's game: the scene's own flow and real input, at fixed frames so that the
    // rivals' brains do the same every run.
    app::WindowRunOptions ByHand(uint64_t seed) const {
        engine::Random::InitState(seed);
        app::WindowRunOptions o;
        o.seed = seed;
        o.fixedFrames = true;
        o.width = kHandWidth;
        o.height = kHandHeight;
        o.screenshotDir = dir_.path();
        return o;
    }
    // The file a screenshot at this game time is saved as.
    fs::path Shot(double at) const {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%08.3f.png", at);
        return dir_ / name;
    }

    const engine::LogCapture& log() const { return *log_; }

    engine::test::TempDir dir_;
    int status = 0;
    std::string why;

  private:
    std::optional<engine::LogCapture> log_;
};
#define SKIP_WITHOUT_A_WINDOW(status) \
    if ((status) == kNoWindow) GTEST_SKIP() << "no window with OpenGL here: " << why

// The first line where two traces part, each side named, for a failure that can be read.
inline std::string FirstDifference(const std::string& a, const std::string& b,
                                   const std::string& nameA, const std::string& nameB) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(x, p));
        const bool moreToo = static_cast<bool>(std::getline(y, q));
        if (!more && !moreToo) return "none";
        if (!more || !moreToo || p != q)
            return "line " + std::to_string(line) + ":\n  " + nameA + " " + (more ? p : "(end)") +
                   "\n  " + nameB + " " + (moreToo ? q : "(end)");
    }
}

}  // namespace window_test
