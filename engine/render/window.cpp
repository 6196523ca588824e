/*
 * Opens an SDL window with an OpenGL context and keeps the shared Screen in step with its drawable
 * size. Open goes from video to attributes, window, context and version check; once video runs, a
 * failure drops the half-built Window and its destructor releases what exists. Polling, resizing
 * and fullscreen changes all measure the window through RefreshSize. The OpenGL queries act on
 * whichever context the calling thread has current.
 */
#include "engine/render/window.h"

#include <SDL.h>

#include <cstring>
#include <string_view>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/screen.h"

namespace engine {

namespace {

bool IsStandIn(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy";
}

// SDL_VIDEODRIVER may list several drivers, comma-separated.
bool NamedInEnvironment(std::string_view driver) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    std::string_view list(asked);
    // Takes one name off the front each turn. With "x11,offscreen" and driver "offscreen", "x11"
    // fails on length (3 against 9), its text and comma are removed, and "offscreen" matches.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        // A name inside the list does not end in a null, so the compare is bounded by length.
        // Equal lengths keep "off" from matching "offscreen"; case is ignored.
        if (name.size() == driver.size() &&
            SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0)
            return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool Window::HasDisplay() {
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && SDL_GetNumVideoDisplays() > 0 &&
                      (!IsStandIn(driver) || NamedInEnvironment(driver));
    if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string* error) {
    const auto fail = [error](std::string why) -> std::unique_ptr<Window> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (settings.width <= 0 || settings.height <= 0)
        return fail("a window needs a size above 0 x 0, not " + std::to_string(settings.width) +
                    " x " + std::to_string(settings.height));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL could not start its video: ") + SDL_GetError());
    std::unique_ptr<Window> w(new Window());
    w->videoStarted_ = true;  // from here the destructor undoes what was done

    // Attributes affect only windows and contexts created later, so they come before
    // SDL_CreateWindow; the reset drops values set earlier.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
    if (!w->window_)
        return fail(std::string("SDL could not open a window (video driver ") +
                    (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") +
                    "): " + SDL_GetError());
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_)
        return fail(std::string("no OpenGL 3.3 core context on video driver ") +
                    SDL_GetCurrentVideoDriver() + ": " + SDL_GetError());
    if (SDL_GL_MakeCurrent(w->window_, w->context_) != 0)
        return fail(std::string("the OpenGL context would not become current: ") + SDL_GetError());
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Folds the version into one number: 4.5 gives 45 and passes, 3.2 gives 32 and is refused, as
    // are the zeros left by failed queries.
    if (major * 10 + minor < 33)
        return fail("OpenGL 3.3 core is needed, the context is " + w->glVersion());

    w->fullscreen_ = settings.fullscreen;
    // A refusal is not fatal: the window still opens, with vsync_ left false.
    w->vsync(settings.vsync);
    // Read before RefreshSize, which overwrites Screen with this window's size.
    const Resolution before = Screen::currentResolution();
    w->savedScreenWidth_ = before.width;
    w->savedScreenHeight_ = before.height;
    w->savedRefreshRate_ = before.refreshRate;
    w->RefreshSize();
    return w;
}

// Releases in reverse order of creation: the context needs its window, and both need the video
// subsystem. Open can give up between stages, hence the separate checks.
Window::~Window() {
    if (context_) {
        Screen::currentResolution({savedScreenWidth_, savedScreenHeight_, savedRefreshRate_});
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Measures in pixels: a 1280 x 720 window on a display scaled by two gives Screen 2560 x 1440.
void Window::RefreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    drawableWidth_ = w;
    drawableHeight_ = h;
    Resolution r = Screen::currentResolution();
    r.width = w;
    r.height = h;
    SDL_DisplayMode mode;
    // The previous refresh rate stays when SDL gives no mode or reports 0, its value for unknown.
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        r.refreshRate = mode.refresh_rate;
    if (!(r == Screen::currentResolution())) Screen::currentResolution(r);
}

// A quit does not end the loop: the rest of the queue is still handed out first.
bool Window::PollEvents(const std::function<void(const SDL_Event&)>& each) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit = true;
        // Other windows' events reach the callback but neither quit nor resize this one.
        // Refreshing first lets the callback see the new size.
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED)
                RefreshSize();
        }
        if (each) each(e);
    }
    // Not every driver reports a size it was given (the offscreen one does not).
    RefreshSize();
    return !quit;
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(window_);
}

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    SDL_SetWindowSize(window_, width, height);
    RefreshSize();
}

bool Window::fullscreen(bool on) {
    if (on == fullscreen_) return true;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("The window would not ") +
                     (on ? "go fullscreen: " : "leave fullscreen: ") + SDL_GetError());
        return false;
    }
    // Changed only once SDL has agreed, so after a refusal the same call can be tried again.
    fullscreen_ = on;
    RefreshSize();
    return true;
}

bool Window::vsync(bool on) {
    // The interval applies to the current context, so this window's must be current.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) return false;
    vsync_ = on;
    return true;
}

std::string Window::glRenderer() const {
    // Null without a current context, which becomes an empty string here.
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string Window::glVersion() const {
    const GLubyte* s = glGetString(GL_VERSION);
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace engine

#if defined(__SANITIZE_ADDRESS__)
// Mesa keeps what it allocates for a context until the process ends and frees none of it
// at exit: in a sanitizer build, whatever opened a window would otherwise end in a leak
// report about the driver's memory, with nothing of ours in it.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by name; each line drops leaks whose allocation stack
    // passes through a matching library.
    return "leak:swrast_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libLLVM-15.so\n";
}
#endif
