#pragma once
// The UI half of the scene adapter: lays out every shown Canvas on the game's screen and lists
// what to draw, in draw order.
//
// Order: canvases with a lower sortOrder first (equal orders: creation order), each depth-first
// with a parent drawn under its children; an inactive object hides its subtree and a nested
// canvas is a layer of its own (as the hit test in engine/ui/ui_input.h sees them).
// Per object: Images, then Sliders (background, then the fill from the left), then InputFields
// (text, or the placeholder while empty and not being edited, and a caret while edited), then
// Texts (long lines wrap at spaces).
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/render_list.h"

namespace glyph {
class Button;
class InputField;
class World;
} // namespace glyph

namespace glyph::sdl {

// What the input side shows through the UI's look.
struct UiFeedback {
    const Button* pressed = nullptr;        // the finger is down on it: it and its subtree darker
    const InputField* editing = nullptr;    // being typed into: shows the caret
    bool caretOn = true;                    // the caret blinks
};

// The pressed button and the caret as the look shows them.
inline constexpr float kPressedShade = 0.78f;   // a pressed button's colours are multiplied by this
inline constexpr const char* kCaret = "|";

// Appends the UI of every shown canvas, laid out for a screen of `screen` pixels.
void collectUi(World& world, glm::ivec2 screen, const UiFeedback& feedback, std::vector<UiItem>& out);

} // namespace glyph::sdl
