#pragma once
// The layout steps behind referenceRect/screenRect, shared by the hit test so it can lay out a
// whole canvas from the top down in one walk.
#include "engine/ui/ui.h"

namespace glyph::ui {

// The nearest Canvas at or above the element (null: the element is outside any canvas).
const Canvas* canvasOf(const GameObject& element);
// The rectangle a canvas spans: its reference size, origin bottom-left.
UiRect canvasRect(const Canvas* canvas);
// An element's rectangle inside its parent's (no RectTransform: it spans the parent).
UiRect placeIn(const UiRect& parent, const RectTransform* rt);

// A canvas scaled uniformly to fit the screen, centred, with bars on the spare sides.
struct CanvasFit {
    float scale = 1;
    glm::vec2 offset{0, 0};   // screen pixels of the canvas's bottom-left corner
    UiRect toScreen(const UiRect& reference) const;
};
CanvasFit fitCanvas(glm::vec2 referenceSize, int screenWidth, int screenHeight);

} // namespace glyph::ui
