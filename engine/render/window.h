#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, which it owns and
// keeps current on the thread that opened it. It keeps engine::Screen at its drawable size
// (pixels, not screen points) and pumps SDL's events for the application:
//
//   std::string error;
//   auto window = engine::Window::Open({.width = 1280, .height = 720}, &error);
//   if (!window) { print error; exit }
//   while (window->PollEvents([&](const SDL_Event& e) { input.Feed(e); imgui.Feed(e); })) {
//       world.Frame(dt);
//       window->SwapBuffers();
//   }
//
// With no display, SDL falls back to its offscreen driver (Mesa's llvmpipe through EGL):
// the window is never seen, but its context renders; tests and offscreen screenshots use
// that. HasDisplay tells the two cases apart.

#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

struct WindowSettings {
    std::string title = "Knock & Haul";
    int width = 1280;         ///< screen points [Limit: > 0]
    int height = 720;         ///< screen points [Limit: > 0]
    bool fullscreen = false;  ///< borderless, at the desktop's resolution
    bool vsync = true;
    bool hidden = false;  ///< never shown (offscreen rendering, tests)
};

class Window {
  public:
    // nullptr with a readable reason in `error` (no video driver, no OpenGL 3.3 core).
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether SDL's video can open with a real display: a driver other than "offscreen" and
    // "dummy", unless SDL_VIDEODRIVER names one of those itself.
    static bool HasDisplay();

    // Hands every pending event to `each` (after handling a resize itself); false once a
    // quit was asked for (the window closed, Ctrl+C, the system's quit).
    bool PollEvents(const std::function<void(const SDL_Event&)>& each);
    void SwapBuffers();
    // Makes this window's context the thread's current one again (after another window's
    // was made current).
    void MakeCurrent();

    // In pixels: what the renderer draws into (a multiple of the size in points on
    // high-density displays).
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    // Sets the size in screen points (ignored while fullscreen).
    void Resize(int width, int height);

    bool fullscreen() const { return fullscreen_; }
    // False with SDL's reason logged when the change was refused.
    bool fullscreen(bool on);
    void ToggleFullscreen() { fullscreen(!fullscreen_); }

    bool vsync() const { return vsync_; }
    // False when the driver will not (vsync stays as it was).
    bool vsync(bool on);

    // For ImGui's SDL and OpenGL backends.
    SDL_Window* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }
    // "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6".
    std::string glRenderer() const;
    std::string glVersion() const;

  private:
    Window() = default;
    void RefreshSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    bool fullscreen_ = false;
    bool vsync_ = false;
    bool videoStarted_ = false;
    int savedScreenWidth_ = 0;  // engine::Screen as it was before the window
    int savedScreenHeight_ = 0;
    int savedRefreshRate_ = 0;
};

}  // namespace engine
