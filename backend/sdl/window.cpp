#include "backend/sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <EGL/egl.h>
#if !GLYPH_PHONE
#include <dlfcn.h>
#include <link.h>
#endif

#include "backend/sdl/window_x11.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define GLYPH_DRIVER_ALLOCATIONS_UNCHECKED 1
#endif

namespace glyph::sdl {

namespace {

// On X11 the context comes through GLX: with Mesa's software renderer it hands each frame to the
// X server through shared memory, where its EGL sends all of the frame's pixels down the socket
// (8 MB a frame at 1080 x 1920: the whole frame took 38 ms instead of 57). The window makes that
// context itself (GlxContext); where it cannot, SDL makes one, through GLX or, where GLX cannot
// make a GLES context, through EGL as on a phone. The test build leaves it to SDL and takes EGL
// first: the leak checker loses track of the thread-local storage the GLX driver's libraries
// bring and, now and then, crashes at exit reading it.
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
constexpr const char* kForceEglTries[] = {"1", "0"};
#else
constexpr const char* kForceEglTries[] = {"0", "1"};
#endif

void requestContext() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

// On X11 the window makes its GLX context itself where SDL would draw through X11 and GLX: not
// where a player asks SDL for another video driver or for EGL, and not in the test build.
bool ownGlx() {
#if defined(GLYPH_DRIVER_ALLOCATIONS_UNCHECKED) || GLYPH_PHONE
    return false;
#else
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* egl = std::getenv(SDL_HINT_VIDEO_X11_FORCE_EGL);
    return display && *display && (!driver || !*driver || std::string(driver).rfind("x11", 0) == 0) &&
           (!egl || !*egl || std::string(egl) == "0");
#endif
}

} // namespace

#if !GLYPH_PHONE
namespace {

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        if (end > at) parts.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The EGL vendors the system's EGL (glvnd) chooses among, by file name: those that
// __EGL_VENDOR_LIBRARY_FILENAMES names, else the .json files of __EGL_VENDOR_LIBRARY_DIRS or of
// its own two folders.
std::vector<std::string> eglVendors() {
    if (const char* named = std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES"); named && *named) return splitList(named);
    const char* dirs = std::getenv("__EGL_VENDOR_LIBRARY_DIRS");
    std::vector<std::string> found;
    for (const std::string& dir : splitList(dirs && *dirs ? dirs : "/etc/glvnd/egl_vendor.d:/usr/share/glvnd/egl_vendor.d")) {
        std::error_code unreadable;
        for (const auto& entry : std::filesystem::directory_iterator(dir, unreadable))
            if (entry.path().extension() == ".json") found.push_back(entry.path().string());
    }
    return found;
}

// Mesa's driver is the one the window will load when Mesa is the only EGL vendor there is (or
// there is no vendor list: an EGL of Mesa's own). Another (a graphics card maker's own driver)
// is tried first, and then Mesa's driver would be loaded for nothing: tens of megabytes.
bool mesaIsTheEgl() {
    for (std::string vendor : eglVendors()) {
        vendor = vendor.substr(vendor.rfind('/') + 1);
        for (char& c : vendor) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (vendor.find("mesa") == std::string::npos) return false;
    }
    return true;
}

} // namespace
#endif

std::string DriverPreload::driverFile() {
#if GLYPH_PHONE
    return {};
#else
    if (!mesaIsTheEgl()) return {};
    std::string folder;
    if (const char* set = std::getenv("LIBGL_DRIVERS_PATH"); set && *set) {
        folder = set;
        folder = folder.substr(0, folder.find(':'));
    } else {
        void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
        link_map* map = nullptr;
        if (egl && dlinfo(egl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
            const std::string path = map->l_name;
            if (const std::size_t slash = path.rfind('/'); slash != std::string::npos) folder = path.substr(0, slash) + "/dri";
        }
        if (egl) dlclose(egl);
    }
    return folder.empty() ? std::string() : folder + "/swrast_dri.so";
#endif
}

DriverPreload::DriverPreload() {
#if !GLYPH_PHONE
    // Opened as Mesa's loader opens it, so that its own dlopen later only counts one more user;
    // never closed, as the driver stays loaded once EGL has it.
    const bool glx = ownGlx();
    if (glx) allowXlibOnThreads();   // before SDL's first Xlib call
    loading_ = std::thread([this, file = driverFile(), glx] {
        if (!file.empty()) dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (glx && (made_ = GlxContext::make())) made_->release();
    });
#endif
}

DriverPreload::~DriverPreload() {
    if (loading_.joinable()) loading_.join();
}

std::unique_ptr<GlxContext> DriverPreload::takeContext() {
    if (loading_.joinable()) loading_.join();
    return std::move(made_);
}

Window::Window(const WindowOptions& options) : Window(options, &GlxContext::make) {}

Window::Window(const WindowOptions& options, const std::function<std::unique_ptr<GlxContext>()>& glx)
    : windowedSize_(options.width, options.height) {
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
    // The X11, D-Bus and GL driver libraries keep small one-off allocations from start-up until
    // exit (and unload before the leak check can name them); they are not ours to free.
    __lsan::ScopedDisabler driverAllocations;
#endif
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (ownGlx() && openWithGlx(options, flags, glx)) {
        watchEvents();
        return;
    }
    flags |= SDL_WINDOW_OPENGL;
    std::string why;
    for (const char* forceEgl : kForceEglTries) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEgl);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
        }
        requestContext();
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                   options.height, flags);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
        if (why.empty()) why = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!context_) throw std::runtime_error("cannot open an OpenGL ES 3.0 window: " + why);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    watchEvents();
}

// SDL calls noteEvent for each event as it is queued (the window's, and any other).
void Window::watchEvents() {
    windowId_ = SDL_GetWindowID(window_);
    SDL_AddEventWatch(&Window::noteEvent, this);
}

int SDLCALL Window::noteEvent(void* window, SDL_Event* event) {
    Window& self = *static_cast<Window*>(window);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == self.windowId_) self.surfaceKnown_ = false;
    return 0;
}

// SDL opens the window without GL, of the context's visual, and the context draws into it.
bool Window::openWithGlx(const WindowOptions& options, Uint32 flags, const std::function<std::unique_ptr<GlxContext>()>& glx) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::unique_ptr<GlxContext> made = driver && std::string(driver) == "x11" ? glx() : nullptr;
    if (made) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(made->visualId()).c_str(), SDL_HINT_OVERRIDE);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                   options.height, flags);
        SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
        if (window_ && made->attach(window_)) {
            glx_ = std::move(made);
            glx_->setSwapInterval(options.vsync ? 1 : 0);
            return true;
        }
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    made.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

Window::~Window() {
    SDL_DelEventWatch(&Window::noteEvent, this);
    if (context_) SDL_GL_DeleteContext(context_);
    glx_.reset();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The size of the surface GL really draws into. SDL's own figure is what it last asked for or was
// told: going fullscreen where no window manager runs (a virtual display, a kiosk), SDL takes the
// screen's size for granted while the window keeps the size it had. EGL asks the surface itself;
// through GLX the driver sizes its buffers as the X server has the window.
std::optional<glm::ivec2> Window::surfaceSize() const {
    if (!surfaceKnown_.exchange(true)) surface_ = askSurfaceSize();
    return surface_;
}

std::optional<glm::ivec2> Window::askSurfaceSize() const {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = 0, h = 0;
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return x11WindowSize(window_);
    if (SDL_GL_GetCurrentWindow() != window_) return std::nullopt;
    if (!eglQuerySurface(display, surface, EGL_WIDTH, &w) || !eglQuerySurface(display, surface, EGL_HEIGHT, &h) || w <= 0 ||
        h <= 0)
        return std::nullopt;
    return glm::ivec2(w, h);
}

glm::ivec2 Window::size() const {
    glm::ivec2 s, pixels;
    SDL_GetWindowSize(window_, &s.x, &s.y);
    SDL_GL_GetDrawableSize(window_, &pixels.x, &pixels.y);
    // The same share of the real surface as SDL's window units are of its pixels (1:1 but on
    // HiDPI screens), so the pointer maps onto what is drawn.
    if (auto real = surfaceSize(); real && pixels.x > 0 && pixels.y > 0 && *real != pixels)
        s = glm::ivec2(glm::vec2(*real) * glm::vec2(s) / glm::vec2(pixels) + 0.5f);
    return s;
}

glm::ivec2 Window::drawableSize() const {
    if (auto real = surfaceSize()) return *real;
    glm::ivec2 s;
    SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    return s;
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    if (on) windowedSize_ = size();
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager nobody else gives the window its old size back.
    if (!on) SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
    surfaceKnown_ = false;
}

bool Window::handleEvent(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat) return false;
    SDL_Keycode key = event.key.keysym.sym;
    bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
        setFullscreen(!fullscreen());
        return true;
    }
    return false;
}

void Window::present() {
    if (glx_) glx_->swap();
    else SDL_GL_SwapWindow(window_);
    surfaceKnown_ = false;   // the next frame's size is asked afresh
}

} // namespace glyph::sdl
