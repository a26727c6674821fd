#pragma once
// Which UI element a press on the screen lands on, for the window backend. Points are screen
// pixels with the origin at the bottom-left, as the pointer reports them.
//
// Canvases stack by sortOrder (equal orders: the one created later on top); inside a canvas,
// later siblings draw over earlier ones and children over their parent. Only shown elements count:
// active objects on an active, enabled canvas. An element takes presses when it has an enabled
// Image marked raycastTarget, an enabled Button or an enabled InputField, and it keeps the press
// from whatever lies under it, so a panel's backdrop shields the menu behind it.
#include <glm/vec2.hpp>

namespace glyph {

class World;
class GameObject;
class Button;

// The topmost element that takes presses at the point, or null.
GameObject* uiTargetAt(World& world, glm::vec2 screenPoint, int screenWidth, int screenHeight);

// The button a press at the point goes to: the nearest enabled Button at or above the topmost
// element (an icon or label on a button hands the press to it), if it is interactable. Null over
// empty screen, a plain panel, an input field or a button that is not interactable.
Button* buttonAt(World& world, glm::vec2 screenPoint, int screenWidth, int screenHeight);

} // namespace glyph
