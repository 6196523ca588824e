#include "app/window/window_run.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "app/headless.h"
#include "app/input_tape.h"
#include "app/sandbox.h"
#include "app/window/cue_player.h"
#include "app/window/name_labels.h"
#include "app/window/overlay.h"
#include "app/window/pause_menu.h"
#include "app/window/score_pops.h"
#include "app/window/screens.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/sdl_input.h"
#include "engine/render/debug_draw.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/asset.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_renderer.h"
#include "toolkit/scoring/user_names.h"

namespace app {

namespace {

constexpr float kFixedFrame = 1.0f / 60.0f;
// A frame that took longer than this (a debugger, a dragged window) counts as this much:
// game time must not leap.
constexpr float kLongestFrame = 0.1f;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The debug overlay's shapes, drawn by the renderer in this frame's render step.
class DebugLines final : public WorldLines {
  public:
    void Line(const engine::Vector3& a, const engine::Vector3& b,
              const engine::Color& color) override {
        engine::DebugDraw::Line(a, b, color);
    }
    void WireSphere(const engine::Vector3& centre, float radius,
                    const engine::Color& color) override {
        engine::DebugDraw::WireSphere(centre, radius, color);
    }
    void WireBox(const engine::Vector3& centre, const engine::Vector3& halfExtents,
                 const engine::Quaternion& rotation, const engine::Color& color) override {
        engine::DebugDraw::WireBox(centre, halfExtents * 2.0f, rotation, color);
    }
};

// Queues the debug overlay's shapes after every late step of the frame, so they stand
// where the frame left everything; it reads the world and changes nothing.
class DebugShapes final : public engine::FrameSystem {
  public:
    bool on = false;
    void OnLateUpdate(float) override {
        if (!on) return;
        DebugLines lines;
        Overlay::DrawWorldDebug(lines);
    }
    std::string_view systemName() const override { return "debug overlay"; }
};

// The user's pictures folder (XDG), under "Knock & Haul"; else the data folder.
std::filesystem::path PicturesFolder() {
    std::filesystem::path pictures;
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) pictures = xdg;
    const char* home = std::getenv("HOME");
    if (pictures.empty() && home) {
        // What xdg-user-dirs writes: XDG_PICTURES_DIR="$HOME/Pictures".
        std::ifstream dirs(std::filesystem::path(home) / ".config" / "user-dirs.dirs");
        for (std::string line; std::getline(dirs, line);) {
            const std::string key = "XDG_PICTURES_DIR=\"";
            if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1) continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.rfind("$HOME", 0) == 0) value = std::string(home) + value.substr(5);
            pictures = value;
        }
        if (pictures.empty() &&
            std::filesystem::is_directory(std::filesystem::path(home) / "Pictures"))
            pictures = std::filesystem::path(home) / "Pictures";
    }
    std::error_code error;
    if (!pictures.empty() && std::filesystem::is_directory(pictures, error)) {
        std::filesystem::path folder = pictures / "Knock & Haul";
        std::filesystem::create_directories(folder, error);
        if (!error) return folder;
    }
    return engine::UserDataDir();
}

struct StoredWindow {
    int width = 1280, height = 720, x = -1, y = -1;
    bool fullscreen = false, vsync = true;

    static StoredWindow Read() {
        StoredWindow w;
        w.width = engine::Prefs::GetInt("windowWidth", w.width);
        w.height = engine::Prefs::GetInt("windowHeight", w.height);
        w.x = engine::Prefs::GetInt("windowX", w.x);
        w.y = engine::Prefs::GetInt("windowY", w.y);
        w.fullscreen = engine::Prefs::GetInt("fullscreen", 0) != 0;
        w.vsync = engine::Prefs::GetInt("vsync", 1) != 0;
        return w;
    }
};

// Everything the window adds to a run: it takes the events, draws the frame's overlay and
// shows the frame; the run itself (a person's or the autopilot's) steps the world.
class Presenter {
  public:
    Presenter(const WindowRunOptions& options, std::ostream& out)
        : options_(options), out_(out), stored_(StoredWindow::Read()) {}
    ~Presenter() { Close(); }

    bool Open(std::string* error) {
        engine::WindowSettings settings;
        settings.width = options_.width > 0 ? options_.width : stored_.width;
        settings.height = options_.height > 0 ? options_.height : stored_.height;
        settings.fullscreen = options_.fullscreen.value_or(stored_.fullscreen);
        settings.vsync = stored_.vsync;
        window_ = engine::Window::Open(settings, error);
        if (!window_) return false;
        if (stored_.x >= 0 && stored_.y >= 0 && !settings.fullscreen)
            SDL_SetWindowPosition(window_->sdlWindow(), stored_.x, stored_.y);
        renderer_ = engine::Renderer::Create(*window_, error);
        if (!renderer_) return false;
        ui_ = engine::UiRenderer::Create(error);
        if (!ui_) return false;
        engine::RenderSystem::Get().renderer(renderer_.get());
        engine::ParticleSystem::SetSimulating(true);
        engine::World::Get().AddSystem(&shapes_);
        screens_.keysPress = !Scripted();
        engine::World::Get().AddSystem(&screens_);
        if (!Scripted()) {
            input_.SetWindow(window_->sdlWindow());
            engine::InputSystem::Get().SetBackend(&input_);
        }
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        if (std::filesystem::exists(kFont)) io.Fonts->AddFontFromFileTTF(kFont, 20.0f);
        ImGui_ImplSDL2_InitForOpenGL(window_->sdlWindow(), window_->glContext());
        ImGui_ImplOpenGL3_Init("#version 330 core");
        imgui_ = true;
        out_ << "Window " << window_->drawableWidth() << " x " << window_->drawableHeight()
             << " on " << window_->glRenderer() << "\n";
        origin_ = engine::Time::time();
        lastFrame_ = std::chrono::steady_clock::now();
        sound_.Open();
        return true;
    }

    // The seconds the next frame steps: 1/60 with fixed frames, else the wall time since
    // the last one, at most a tenth of a second.
    float FrameSeconds() {
        const auto now = std::chrono::steady_clock::now();
        const float wall = std::chrono::duration<float>(now - lastFrame_).count();
        lastFrame_ = now;
        if (wall > 0) fps_ += (1.0 / wall - fps_) * 0.05;
        if (options_.fixedFrames) return kFixedFrame;
        return wall < kLongestFrame ? wall : kLongestFrame;
    }

    // After a frame: events, overlay, screenshots, the swap. False when the run should end.
    bool Present() {
        sound_.Frame();
        AddNameLabels();
        pops_.Frame();
        bool running = window_->PollEvents([this](const SDL_Event& e) { Event(e); });
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        OverlayFrame frame;
        frame.screen = {ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y};
        const float pixelsPerPoint =
            frame.screen.y > 0 ? static_cast<float>(window_->drawableHeight()) / frame.screen.y : 1;
        const engine::Renderer* renderer = renderer_.get();
        frame.toScreen = [renderer, pixelsPerPoint, screen = frame.screen](
                             const engine::Vector3& world) -> std::optional<engine::Vector2> {
            const std::optional<engine::Vector2> p = renderer->WorldToScreen(world);
            if (!p) return std::nullopt;
            return engine::Vector2(p->x / pixelsPerPoint, screen.y - p->y / pixelsPerPoint);
        };
        frame.pixelsPerPoint = pixelsPerPoint;
        frame.debug = shapes_.on;
        frame.framesPerSecond = fps_;
        frame.ui = ui_.get();
        overlay_.Draw(frame);
        menu_.Frame();
        switch (menu_.TakeAction()) {
            case PauseAction::Resume:
                Pause(false);
                break;
            case PauseAction::Restart:
                Restart();
                break;
            case PauseAction::Quit:
                running = false;
                break;
            case PauseAction::None:
                break;
        }
        ImGui::Render();
        DrawOverTheFrame(*ImGui::GetDrawData());
        TakeScreenshots();
        window_->SwapBuffers();
        ++frames_;
        if (options_.onFrame && !options_.onFrame(frames_)) running = false;
        return running && !quit_;
    }

    void Close() {
        sound_.Close();
        if (!window_) return;
        if (!window_->fullscreen()) {
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(window_->sdlWindow(), &x, &y);
            SDL_GetWindowSize(window_->sdlWindow(), &w, &h);
            if (options_.width <= 0 && options_.height <= 0 && w > 0 && h > 0) {
                engine::Prefs::SetInt("windowWidth", w);
                engine::Prefs::SetInt("windowHeight", h);
            }
            engine::Prefs::SetInt("windowX", x);
            engine::Prefs::SetInt("windowY", y);
        }
        if (!options_.fullscreen)
            engine::Prefs::SetInt("fullscreen", window_->fullscreen() ? 1 : 0);
        if (imgui_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            imgui_ = false;
        }
        engine::InputSystem::Get().SetBackend(nullptr);
        engine::World::Get().RemoveSystem(&screens_);
        engine::World::Get().RemoveSystem(&shapes_);
        engine::ParticleSystem::SetSimulating(false);
        engine::RenderSystem::Get().renderer(nullptr);
        ui_.reset();
        renderer_.reset();
        // Hidden but kept until the process ends: closing it would unload the GL driver
        // for nothing on the way out, and the leak checker of a sanitizer build would then
        // report what the driver leaves behind.
        SDL_HideWindow(window_->sdlWindow());
        static engine::Window* keptUntilExit = nullptr;
        delete keptUntilExit;
        keptUntilExit = window_.release();
        engine::Time::timeScale(1);
    }

  private:
    // Whether the run plays itself (the autopilot, or a tape): no input, no pause of its own.
    bool Scripted() const { return options_.autoplay || options_.tape; }

    // ImGui's backdrop list goes under the scene's UI; the joystick, the pause menu and the debug
    // overlay over it.
    void DrawOverTheFrame(const ImDrawData& all) {
        ImDrawData under = all;
        under.CmdListsCount =
            all.CmdListsCount > 0 && all.CmdLists[0] == ImGui::GetBackgroundDrawList() ? 1 : 0;
        ImDrawData over = all;
        over.CmdLists += under.CmdListsCount;
        over.CmdListsCount -= under.CmdListsCount;
        if (under.CmdListsCount > 0) ImGui_ImplOpenGL3_RenderDrawData(&under);
        ui_->DrawOverlay(renderer_->frameTarget());
        ImGui_ImplOpenGL3_RenderDrawData(&over);
    }

    void Event(const SDL_Event& e) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
            !Scripted())
            Pause(true);
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (key == SDLK_F11 || (alt && key == SDLK_RETURN)) window_->ToggleFullscreen();
            if (key == SDLK_F3) ToggleDebug();
            if (key == SDLK_F12) screenshotAsked_ = true;
            if (key == SDLK_m) engine::Audio::SetMuted(!engine::Audio::muted());
            if (key == SDLK_ESCAPE && !Scripted()) Pause(!paused_);
            if (alt && key == SDLK_RETURN) return;  // not a press of the page's button
        }
        // Start presses the pages' buttons, so the pad's Back (View, Select) pauses.
        if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK &&
            !Scripted())
            Pause(!paused_);
        if (Scripted()) return;
        // A press on the debug overlay is not the game's; a press on the scene's own UI is,
        // and the UI's raycasts keep it from the joystick.
        const ImGuiIO& io = ImGui::GetIO();
        const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN;
        if (mouse && io.WantCaptureMouse) return;
        if (!paused_) {
            input_.HandleEvent(e);
            return;
        }
        // Paused: the pointer reaches the menu (which covers the screen), the keys only it.
        if (const std::optional<MenuKey> key = MenuKeyOf(e)) menu_.Key(*key);
        if (IsPointerEvent(e)) input_.HandleEvent(e);
    }

    void Pause(bool on) {
        if (on == paused_) return;
        paused_ = on;
        if (options_.record) options_.record->Pause(on);
        engine::Time::timeScale(on ? 0.0f : 1.0f);
        // Either way nothing held goes on: not the game's keys into the menu, not a press
        // that ended on Resume into the game.
        engine::Input::QueueReleaseAll();
        menu_.Show(on);
    }

    void Restart() {
        Pause(false);
        if (options_.record) options_.record->Restart();
        RestartMatch();
    }

    void ToggleDebug() {
        shapes_.on = !shapes_.on;
        engine::FrameProfile::Enable(shapes_.on);
        engine::FrameProfile::Get().Reset();
    }

    void TakeScreenshots() {
        const double now = engine::Time::time() - origin_;
        while (next_ < options_.screenshotAt.size() && now + 1e-6 >= options_.screenshotAt[next_]) {
            Save(fmt::format("shot-{:08.3f}.png", options_.screenshotAt[next_]),
                 options_.screenshotDir);
            ++next_;
        }
        if (!screenshotAsked_) return;
        screenshotAsked_ = false;
        char stamp[32];
        const std::time_t t = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
        Save(fmt::format("knockhaul-{}.png", stamp), options_.screenshotDir);
    }

    void Save(const std::string& name, const std::filesystem::path& dir) {
        std::filesystem::path folder = dir.empty() ? PicturesFolder() : dir;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::filesystem::path file = folder / name;
        std::string error;
        if (renderer_->Screenshot(file.string(), &error)) {
            engine::Log::Info("Screenshot saved to " + file.string());
            out_ << "Screenshot " << file.string() << "\n";
        } else {
            engine::Log::Error("Screenshot not saved to " + file.string() + ": " + error);
        }
    }

    const WindowRunOptions& options_;
    std::ostream& out_;
    StoredWindow stored_;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::UiRenderer> ui_;  // goes before the renderer and its context
    engine::SdlInputBackend input_;
    DebugShapes shapes_;
    Screens screens_;
    Overlay overlay_;
    PauseMenu menu_;
    ScorePops pops_;
    CuePlayer sound_;
    bool imgui_ = false;
    bool paused_ = false;
    bool quit_ = false;
    bool screenshotAsked_ = false;
    double origin_ = 0;
    size_t next_ = 0;
    int frames_ = 0;
    double fps_ = 60;
    std::chrono::steady_clock::time_point lastFrame_;
};

}  // namespace

bool WindowAvailable() {
    return engine::Window::HasDisplay();
}

int RunWindowed(const WindowRunOptions& options, std::ostream& out, std::ostream& err) {
    Presenter presenter(options, out);
    std::string error;
    if (!presenter.Open(&error)) {
        err << "No window could open: " << error << "\n";
        return 2;
    }
    out << "knockhaul (seed " << engine::Random::seed() << ", "
        << (options.tape       ? "replay"
            : options.autoplay ? "autoplay"
                               : "in a window")
        << ")\n";

    // The run of a headless match whoever plays it, so that its trace and its tape are
    // those of the same run a headless replay steps.
    HeadlessOptions run;
    run.seed = options.seed;
    run.matches = options.matches;
    run.matchSeconds = options.matchSeconds;
    run.trace = options.trace;
    run.play = options.play;
    run.record = options.record;
    run.frameSeconds = [&presenter] { return presenter.FrameSeconds(); };
    run.afterFrame = [&presenter] { return presenter.Present(); };
    if (options.tape) {
        run.driver = Driver::Tape;
        run.tape = options.tape;
        run.seed = options.tape->header.seed;
        run.matches = options.tape->header.matches;
        run.matchSeconds = options.tape->header.matchSeconds;
        run.play = options.tape->header.play;
        run.prefs = options.tape->header.prefs;
        run.report = &out;
    } else if (options.autoplay) {
        run.report = &out;
    } else {
        // A person's game: the scene's own flow on the stored progress and best score.
        run.driver = Driver::Person;
        run.privatePrefs = false;
    }
    const HeadlessResult result = RunHeadless(run);
    if (result.status != 0) {
        err << (result.status == 2                 ? ""
                : options.autoplay || options.tape ? "The run stopped: "
                                                   : "The game stopped: ")
            << result.error << "\n";
        return result.status;
    }
    return 0;
}

int RunSandboxWindowed(const std::string& name, float seconds, const WindowRunOptions& options,
                       std::ostream& out, std::ostream& err) {
    WindowRunOptions shown = options;
    shown.autoplay = true;  // the script plays: no input backend, no pause
    shown.fixedFrames = true;
    Presenter presenter(shown, out);
    std::string error;
    if (!presenter.Open(&error)) {
        err << "No window could open: " << error << "\n";
        return 2;
    }
    SandboxFrames frames;
    frames.afterFrame = [&presenter] {
        presenter.FrameSeconds();  // only the frame rate the debug overlay shows
        return presenter.Present();
    };
    return RunSandbox(name, seconds, out, frames);
}

}  // namespace app
