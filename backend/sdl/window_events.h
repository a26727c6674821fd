#pragma once
// What the window's SDL events mean to the game (F11 and Alt+Enter belong to the Window):
//
//   - The left mouse button and the first finger on the screen drive the pointer (WindowInput);
//     mouse events that SDL makes up from touches are left out, so a tap counts once. Window
//     units are scaled to the game's screen with y turned to the bottom-left origin.
//   - The game's screen keeps its design height and takes the window's aspect. It is fitted
//     again as soon as the window's size changes, so a press that comes with the resize lands
//     on the screen the next frame draws.
//   - Minimised, hidden or sent to the background, the game pauses; it goes on when the window
//     is shown again. A finger or button held down is lifted as the game pauses: the release
//     may go to another window, and the game must not come back to a finger held all along.
//   - While the advert panel is open a tap closes it, and that finger is the panel's until it
//     is lifted.
//   - Typing goes to the input field being edited: text, Backspace, Enter or Escape to end.
#include <optional>

#include <SDL2/SDL.h>
#include <glm/vec2.hpp>

#include "backend/sdl/window_input.h"

namespace glyph {
class World;
struct Screen;
} // namespace glyph

namespace glyph::sdl {

class DesktopAdverts;

// The game's screen for a drawable of this size: `height` pixels high, the drawable's aspect.
void fitScreen(Screen& screen, glm::ivec2 drawable, int height);

struct WindowSizes {
    glm::ivec2 window{1};     // in window units, as mouse events and touches are given
    glm::ivec2 drawable{1};   // in pixels
};

class WindowEvents {
public:
    WindowEvents(World& world, WindowInput& input, DesktopAdverts& adverts, int screenHeight);

    void handle(const SDL_Event& event, const WindowSizes& sizes);

    bool quit() const { return quit_; }
    bool paused() const { return paused_; }

private:
    glm::ivec2 toScreen(glm::vec2 windowPoint, const WindowSizes& sizes);   // and keeps it as the last point
    void press(glm::vec2 at, const WindowSizes& sizes);
    void drag(glm::vec2 at, const WindowSizes& sizes);
    void release(glm::vec2 at, const WindowSizes& sizes);
    void windowEvent(const SDL_WindowEvent& event, const WindowSizes& sizes);
    void setPaused(bool paused);
    void key(const SDL_KeyboardEvent& event);

    World& world_;
    WindowInput& input_;
    DesktopAdverts& adverts_;
    int screenHeight_;
    bool quit_ = false;
    bool paused_ = false;
    bool swallowing_ = false;                // the advert panel took this press
    bool mouseDown_ = false;
    std::optional<SDL_FingerID> finger_;     // the finger that drives the pointer
    glm::ivec2 lastPoint_{0};                // on the game's screen
};

} // namespace glyph::sdl
