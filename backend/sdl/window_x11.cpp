/*
 * Asks the X server for a window's real size, and makes an OpenGL ES 3.0 context through GLX on a
 * display connection of its own. The order matters: make() leaves the context current on a tiny
 * stand-by window in the calling thread, release() frees it for another thread, and attach() moves
 * it to SDL's window, which setSwapInterval() and swap() then work on. Parts owns the X and GLX
 * objects, so a make() that gives up halfway cleans up through its destructor. Without X11 the
 * same functions exist but yield nothing, and make() returns null.
 */
#include "backend/sdl/window_x11.h"

// Xlib's headers define words such as None, Bool and Status as macros: they stay in this file.
#if defined(GLYPH_X11)
#include <cstring>
#include <string>

#include <dlfcn.h>

#include <GL/glx.h>
#include <GL/glxext.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace glyph::sdl {

std::optional<glm::ivec2> x11WindowSize(SDL_Window* window) {
#if defined(GLYPH_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads the version to know the layout of the struct, so it has to be filled in before the
    // call below.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // A zero return means the request failed; a zero size is treated the same way, so a caller
    // gets a usable size or nothing.
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth) ||
        width == 0 || height == 0)
        return std::nullopt;
    return glm::ivec2(static_cast<int>(width), static_cast<int>(height));
#else
    (void)window;
    return std::nullopt;
#endif
}

void allowXlibOnThreads() {
#if defined(GLYPH_X11)
    // Xlib wants this before any other Xlib call in the program, as its locks are set up here.
    XInitThreads();
#endif
}

#if defined(GLYPH_X11) && defined(SDL_VIDEO_DRIVER_X11)

// GLX comes from the system's GL library, loaded here rather than linked: a program that never
// opens a window (or opens it through EGL) does not load it.
struct GlxContext::Parts {
    Display* display = nullptr;
    void* library = nullptr;
    GLXFBConfig config = nullptr;
    GLXContext context = nullptr;
    // The visual of config. The window the context is attached to needs a matching one.
    VisualID visual = 0;
    ::Window drawable = 0;
    // Until the window is there: an unmapped pixel-sized window of the context's visual, which
    // any GLX lets a context be current on.
    ::Window stand = 0;
    Colormap standColours = 0;

    // decltype only takes the type of each function and does not refer to the function itself, so
    // these lines do not make the program link against libGL.
    decltype(&glXQueryExtension) queryExtension = nullptr;
    decltype(&glXQueryVersion) queryVersion = nullptr;
    decltype(&glXQueryExtensionsString) extensions = nullptr;
    decltype(&glXChooseFBConfig) chooseConfig = nullptr;
    decltype(&glXGetFBConfigAttrib) configAttribute = nullptr;
    decltype(&glXGetVisualFromFBConfig) configVisual = nullptr;
    decltype(&glXMakeContextCurrent) makeCurrent = nullptr;
    decltype(&glXDestroyContext) destroyContext = nullptr;
    decltype(&glXSwapBuffers) swapBuffers = nullptr;
    decltype(&glXGetProcAddressARB) procAddress = nullptr;
    PFNGLXCREATECONTEXTATTRIBSARBPROC createContext = nullptr;

    // Also runs on half-filled Parts. A context exists only after all the functions were loaded,
    // so makeCurrent and destroyContext can be called without a check. The context goes first,
    // then the window it may have been current on, and the connection last, as the others need it.
    ~Parts() {
        if (context) {
            makeCurrent(display, 0, 0, nullptr);
            destroyContext(display, context);
        }
        dropStand();
        if (display) XCloseDisplay(display);
        // The library stays loaded: the driver it brought keeps threads and exit handlers.
    }

    bool makeStand() {
        XVisualInfo* info = configVisual(display, config);
        if (!info) return false;
        const ::Window root = RootWindow(display, DefaultScreen(display));
        XSetWindowAttributes attributes{};
        // X refuses a window whose visual differs from its parent's unless it brings its own
        // colormap and border, so both are set; the border pixel is the zero from the initialiser.
        attributes.colormap = standColours = XCreateColormap(display, root, info->visual, AllocNone);
        stand = XCreateWindow(display, root, 0, 0, 1, 1, 0, info->depth, InputOutput, info->visual,
                              CWBorderPixel | CWColormap, &attributes);
        XFree(info);
        return stand != 0;
    }
    void dropStand() {
        if (stand) XDestroyWindow(display, stand);
        if (standColours) XFreeColormap(display, standColours);
        // Zeroed because attach() and the destructor both come here; the second time there is
        // nothing left to free.
        stand = 0;
        standColours = 0;
    }

    template <class F>
    bool load(const char* name, F& function) {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }
};

namespace {

// Matches whole words only: GLX_EXT_swap_control is also the start of GLX_EXT_swap_control_tear,
// where the next character is an underscore, so the search goes on behind it. A null list holds
// nothing.
bool listed(const char* list, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

} // namespace

std::unique_ptr<GlxContext> GlxContext::make() {
    auto parts = std::make_unique<Parts>();
    Parts& p = *parts;
    // A null name means the display that the DISPLAY variable gives.
    p.display = XOpenDisplay(nullptr);
    if (!p.display) return nullptr;
    p.library = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!p.library) return nullptr;
    if (!p.load("glXQueryExtension", p.queryExtension) || !p.load("glXQueryVersion", p.queryVersion) ||
        !p.load("glXQueryExtensionsString", p.extensions) || !p.load("glXChooseFBConfig", p.chooseConfig) ||
        !p.load("glXGetFBConfigAttrib", p.configAttribute) || !p.load("glXGetVisualFromFBConfig", p.configVisual) || !p.load("glXMakeContextCurrent", p.makeCurrent) ||
        !p.load("glXDestroyContext", p.destroyContext) || !p.load("glXSwapBuffers", p.swapBuffers) ||
        !p.load("glXGetProcAddressARB", p.procAddress))
        return nullptr;
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    // Framebuffer configs and glXMakeContextCurrent came with GLX 1.3, so anything older is turned
    // down.
    if (!p.queryExtension(p.display, &errorBase, &eventBase) || !p.queryVersion(p.display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 3))
        return nullptr;
    const int screen = DefaultScreen(p.display);
    // Asked for only where GLX says it makes ES contexts: a refused context would be an X error,
    // and Xlib's default answer to one ends the program.
    const char* offered = p.extensions(p.display, screen);
    if (!listed(offered, "GLX_ARB_create_context") ||
        !(listed(offered, "GLX_EXT_create_context_es2_profile") || listed(offered, "GLX_EXT_create_context_es_profile")))
        return nullptr;
    // An extension function need not be among the library's exported symbols, so it is asked of
    // GLX and not of dlsym.
    p.createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        p.procAddress(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!p.createContext) return nullptr;

    // The colour, depth and stencil sizes are minimums; a config with more bits can be returned
    // too.
    const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                          GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, GLX_SAMPLE_BUFFERS, 0, None};
    int count = 0;
    GLXFBConfig* configs = p.chooseConfig(p.display, screen, wanted, &count);
    // The screen's own visual where a config has it (as a window without GL would get), else the
    // best config GLX sorts first.
    const VisualID screenVisual = XVisualIDFromVisual(DefaultVisual(p.display, screen));
    for (int i = 0; i < count && configs; ++i) {
        int visual = 0;
        if (p.configAttribute(p.display, configs[i], GLX_VISUAL_ID, &visual) != Success || visual == 0) continue;
        // The first config with a visual is kept as the fallback, and one with the screen's visual
        // replaces it. With visuals 0, 0x21 and 0x27 on a screen of 0x27, the first is skipped,
        // the second kept, and the third takes its place and ends the loop.
        if (!p.config || static_cast<VisualID>(visual) == screenVisual) {
            p.config = configs[i];
            p.visual = static_cast<VisualID>(visual);
        }
        if (p.visual == screenVisual) break;
    }
    // Frees the array alone; the config handle copied out of it stays valid.
    if (configs) XFree(configs);
    if (!p.config) return nullptr;

    // The ES2 profile bit covers the later ES versions as well; the version pair is what asks for
    // 3.0.
    const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 0,
                              GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_ES2_PROFILE_BIT_EXT, None};
    p.context = p.createContext(p.display, p.config, nullptr, True, attributes);
    // GLX cannot make a context current without a drawable here, hence the stand-by window first.
    // On success the context is left current in this thread.
    if (!p.context || !p.makeStand() || !p.makeCurrent(p.display, p.stand, p.stand, p.context)) return nullptr;
    return std::unique_ptr<GlxContext>(new GlxContext(std::move(parts)));
}

GlxContext::GlxContext(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

GlxContext::~GlxContext() = default;

unsigned long GlxContext::visualId() const {
    return parts_->visual;
}

// A context can be current in one thread at a time, so the thread that made it calls this before
// another one attaches it.
void GlxContext::release() {
    parts_->makeCurrent(parts_->display, 0, 0, nullptr);
}

bool GlxContext::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Parts& p = *parts_;
    // Window ids hold for the whole X server, so the id from SDL's connection works on this one.
    // If the call fails, the stand-by window and the old drawable are kept.
    if (!p.makeCurrent(p.display, info.info.x11.window, info.info.x11.window, p.context)) return false;
    p.drawable = info.info.x11.window;
    // Only now is the context off the stand-by window, so it can go.
    p.dropStand();
    return true;
}

// As SDL sets it: the EXT call for the window, else MESA's or SGI's for the context.
void GlxContext::setSwapInterval(int interval) {
    Parts& p = *parts_;
    const char* offered = p.extensions(p.display, DefaultScreen(p.display));
    // GLX may return an address even for a function the driver lacks, so the extension list is
    // checked before each lookup.
    auto proc = [&](const char* name) { return p.procAddress(reinterpret_cast<const GLubyte*>(name)); };
    if (listed(offered, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(proc("glXSwapIntervalEXT"))) set(p.display, p.drawable, interval);
    } else if (listed(offered, "GLX_MESA_swap_control")) {
        // This call and SGI's take no window: they act on the context current in the calling
        // thread, so attach() has to come first.
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(proc("glXSwapIntervalMESA"))) set(static_cast<unsigned>(interval));
    } else if (listed(offered, "GLX_SGI_swap_control") && interval > 0) {
        // SGI's call rejects an interval of 0, so with this extension alone a request to turn
        // vsync off changes nothing.
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(proc("glXSwapIntervalSGI"))) set(interval);
    }
}

void GlxContext::swap() {
    // The drawable is set by attach(); until that has succeeded there is no window to swap.
    parts_->swapBuffers(parts_->display, parts_->drawable);
}

#else

// Empty, but it has to be a complete type for the unique_ptr that holds it to be destroyed.
struct GlxContext::Parts {};

std::unique_ptr<GlxContext> GlxContext::make() {
    return nullptr;
}

GlxContext::GlxContext(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
GlxContext::~GlxContext() = default;
unsigned long GlxContext::visualId() const { return 0; }
void GlxContext::release() {}
bool GlxContext::attach(SDL_Window*) { return false; }
void GlxContext::setSwapInterval(int) {}
void GlxContext::swap() {}

#endif

} // namespace glyph::sdl
