/*
 * Sorts SDL events into pointer gestures, typing, pausing and quitting. Mouse and touch share one
 * path: handle() pairs each release with its press through mouseDown_ and finger_, and press(),
 * drag() and release() either map the point to the game's screen for WindowInput or keep the
 * gesture for the advert panel. The sizes passed with an event have to be current, since both the
 * mapping and the refitting of the screen rest on them.
 */
#include "backend/sdl/window_events.h"

#include <algorithm>
#include <cmath>

#include "backend/sdl/device_services.h"
#include "backend/sdl/platform.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"

namespace glyph::sdl {

namespace {

// The left button of the real mouse, not one SDL makes up from a touch; on a phone no mouse
// counts, so a mouse plugged into it cannot draw beside the finger.
bool leftButton(const SDL_MouseButtonEvent& b) {
    return platform::mouseDrivesPointer() && b.which != SDL_TOUCH_MOUSEID && b.button == SDL_BUTTON_LEFT;
}

} // namespace

void fitScreen(Screen& screen, glm::ivec2 drawable, int height) {
    // A drawable reported as zero in either direction counts as one pixel, so the division below
    // has no zero divisor.
    const glm::ivec2 size = glm::max(drawable, glm::ivec2(1));
    screen.height = height;
    // A height of 960 on a 1080 x 2400 drawable gives 960 * 1080 / 2400 = 432.
    screen.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * size.x / size.y)));
}

WindowEvents::WindowEvents(World& world, WindowInput& input, DesktopAdverts& adverts, int screenHeight)
    : world_(world), input_(input), adverts_(adverts), screenHeight_(screenHeight) {}

glm::ivec2 WindowEvents::toScreen(glm::vec2 windowPoint, const WindowSizes& sizes) {
    const Screen& screen = world_.service<Screen>();
    // Kept for setPaused(), which has to lift the finger without an event that says where it is.
    lastPoint_ = windowToScreen(windowPoint, glm::vec2(sizes.window), {screen.width, screen.height});
    return lastPoint_;
}

void WindowEvents::press(glm::vec2 at, const WindowSizes& sizes) {
    if (adverts_.isOpen()) {
        adverts_.close();
        // Stays set until the release, so WindowInput sees neither the drags nor the release of a
        // press it was never given.
        swallowing_ = true;
        return;
    }
    input_.press(toScreen(at, sizes));
}

void WindowEvents::drag(glm::vec2 at, const WindowSizes& sizes) {
    if (!swallowing_) input_.drag(toScreen(at, sizes));
}

void WindowEvents::release(glm::vec2 at, const WindowSizes& sizes) {
    if (swallowing_) swallowing_ = false;
    else input_.release(toScreen(at, sizes));
}

void WindowEvents::handle(const SDL_Event& e, const WindowSizes& sizes) {
    // Touches come normalised to the window.
    auto finger = [&](const SDL_TouchFingerEvent& f) { return glm::vec2(f.x, f.y) * glm::vec2(sizes.window); };
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT: windowEvent(e.window, sizes); break;
    case SDL_APP_WILLENTERBACKGROUND: setPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: setPaused(false); break;
    case SDL_MOUSEBUTTONDOWN:
        if (leftButton(e.button) && !mouseDown_) {
            mouseDown_ = true;
            press({e.button.x, e.button.y}, sizes);
        }
        break;
    case SDL_MOUSEMOTION:
        if (platform::mouseDrivesPointer() && e.motion.which != SDL_TOUCH_MOUSEID) drag({e.motion.x, e.motion.y}, sizes);
        break;
    case SDL_MOUSEBUTTONUP:
        // An up whose press was already ended by a pause finds mouseDown_ false and is dropped.
        if (leftButton(e.button) && mouseDown_) {
            mouseDown_ = false;
            release({e.button.x, e.button.y}, sizes);
        }
        break;
    case SDL_FINGERDOWN:
        if (!finger_) {
            finger_ = e.tfinger.fingerId;
            press(finger(e.tfinger), sizes);
        }
        break;
    case SDL_FINGERMOTION:
        // An empty finger_ equals no id, so a finger lifted by a pause, or a second finger, moves
        // nothing.
        if (finger_ == e.tfinger.fingerId) drag(finger(e.tfinger), sizes);
        break;
    case SDL_FINGERUP:
        if (finger_ == e.tfinger.fingerId) {
            finger_.reset();
            release(finger(e.tfinger), sizes);
        }
        break;
    case SDL_TEXTINPUT: input_.typeText(e.text.text); break;
    case SDL_KEYDOWN: key(e.key); break;
    default: break;
    }
}

void WindowEvents::windowEvent(const SDL_WindowEvent& w, const WindowSizes& sizes) {
    switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: fitScreen(world_.service<Screen>(), sizes.drawable, screenHeight_); break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: setPaused(true); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED: setPaused(false); break;
    default: break;
    }
}

void WindowEvents::setPaused(bool paused) {
    // Minimising can send both MINIMIZED and HIDDEN; the second changes nothing.
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused || (!mouseDown_ && !finger_)) return;
    mouseDown_ = false;
    finger_.reset();
    // A press the panel took has no counterpart in WindowInput, so there is nothing to release
    // there.
    if (swallowing_) swallowing_ = false;
    else input_.release(lastPoint_);
}

void WindowEvents::key(const SDL_KeyboardEvent& k) {
    if (!input_.editing()) return;
    switch (k.keysym.sym) {
    case SDLK_BACKSPACE: input_.erase(); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    // Escape does not restore the old text: it ends the editing with what was typed, as Enter
    // does.
    case SDLK_ESCAPE: input_.confirm(); break;
    default: break;
    }
}

} // namespace glyph::sdl
