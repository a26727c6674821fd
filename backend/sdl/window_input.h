#pragma once
// The finger in the window: turns presses, drags and releases (already in the game's screen
// pixels) into the world's Pointer, clicks the button a press went down on when the release
// comes up over it again, and lets the player type into an input field. No SDL here: the
// window's event loop maps SDL's mouse, touch and keyboard events onto these calls.
//
//   - The pointer always sees the press and the release, on a button too: the UI takes nothing
//     away from the game.
//   - A release over the button that took the press calls Button::click(); a release elsewhere
//     clicks nothing.
//   - The finger's moves reach the pointer through the jitter filter (engine/input/pointer_smoother.h)
//     once a frame; the press lands exactly where the finger went down.
//   - A tap on an InputField focuses it; typing edits its text (within its character limit),
//     Enter or a press anywhere else ends the editing and calls InputField::type with the text,
//     which runs its onEndEdit bindings. A field that stops being shown loses the focus quietly.
#include <string_view>

#include <glm/vec2.hpp>

#include "backend/sdl/ui_pass.h"
#include "engine/core/ref.h"
#include "engine/input/pointer_smoother.h"
#include "engine/ui/button.h"

namespace glyph {
class World;
}

namespace glyph::sdl {

// Window coordinates (origin top-left, in window units) to the game's screen pixels (origin
// bottom-left, whole pixels inside the screen).
glm::ivec2 windowToScreen(glm::vec2 windowPoint, glm::vec2 windowSize, glm::ivec2 screen);

class WindowInput {
public:
    // `smoothing` false hands every move on exactly as it comes (the jitter filter is off).
    explicit WindowInput(World& world, bool smoothing = true, SmootherSettings settings = {})
        : world_(world), smoothing_(smoothing), smoother_(settings) {}

    void press(glm::ivec2 point);
    void drag(glm::ivec2 point);     // the finger moves while down (or the mouse moves)
    void release(glm::ivec2 point);

    void typeText(std::string_view utf8);
    void erase();                    // the last character of the field being edited
    void confirm();                  // Enter: ends the editing

    // Once a frame, before the world's frame, with the frame's real seconds: the finger's latest
    // position goes to the pointer through the filter.
    void frame(double dt = 1.0 / 60);

    bool editing() const { return static_cast<bool>(focused_); }
    InputField* focused() const { return focused_.get(); }
    // The look the input gives the UI at this real time (the caret blinks).
    UiFeedback feedback(double realTime) const;

private:
    glm::ivec2 screen() const;
    void endEditing();
    float referencePerPixel() const;

    World& world_;
    bool smoothing_ = true;
    PointerSmoother smoother_;
    glm::ivec2 raw_{0};            // the finger's latest position, not yet handed on
    float lastDt_ = 1.0f / 60;
    bool down_ = false;
    Ref<Button> pressed_;          // the button the press went down on
    bool overPressed_ = false;     // the finger is still over it
    Ref<InputField> pressedField_; // the field the press went down on
    Ref<InputField> focused_;
};

} // namespace glyph::sdl
