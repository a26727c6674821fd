#pragma once
// The user-interface layer as scene objects, so a panel shows and hides with its object.
// A Canvas lays out its descendants on a 1080×1920 reference screen scaled to the real one
// (keeping the aspect); each element has a RectTransform (anchors, pivot, size, offset) and
// draws as an Image (a panel or picture), a Text label or a Slider. Buttons and input fields
// are in button.h.
#include <string>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace glyph {

class Canvas : public Component {
public:
    glm::vec2 referenceSize{1080, 1920};
    int sortOrder = 0;   // canvases with a higher order draw on top
    static void reflect(Reflect<Canvas>& r) {
        r.field("referenceSize", &Canvas::referenceSize).field("sortOrder", &Canvas::sortOrder);
    }
};

// Where an element sits inside its parent's rectangle, in reference pixels (origin bottom-left).
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100, 100};         // size beyond the anchors' span
    glm::vec2 anchoredPosition{0, 0};      // pivot offset from the anchors' reference point
    static void reflect(Reflect<RectTransform>& r) {
        r.field("anchorMin", &RectTransform::anchorMin).field("anchorMax", &RectTransform::anchorMax)
            .field("pivot", &RectTransform::pivot).field("sizeDelta", &RectTransform::sizeDelta)
            .field("anchoredPosition", &RectTransform::anchoredPosition);
    }
};

struct UiRect {
    glm::vec2 min{0}, max{0};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Layout: the element's rectangle in reference pixels of its canvas, and in screen pixels.
UiRect referenceRect(const GameObject& element);
UiRect screenRect(const GameObject& element, int screenWidth, int screenHeight);

class Image : public Component {
public:
    Color color = colors::white;
    std::string picture;        // empty: a plain panel in `color`
    float cornerRadius = 0;     // reference pixels
    bool raycastTarget = true;  // takes pointer presses (a button's image)
    static void reflect(Reflect<Image>& r) {
        r.field("color", &Image::color).field("picture", &Image::picture)
            .field("cornerRadius", &Image::cornerRadius).field("raycastTarget", &Image::raycastTarget);
    }
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 48;        // reference pixels
    Color color = colors::black;
    std::string alignment = "center";   // "left", "center", "right"
    bool bold = false;
    // One line kept inside the rectangle: too wide, it shrinks (to 0.55 of fontSize at most),
    // then ends in an ellipsis. For names, which the player types. Otherwise lines wrap at spaces.
    bool fit = false;
    static void reflect(Reflect<Text>& r) {
        r.field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color)
            .field("alignment", &Text::alignment).field("bold", &Text::bold).field("fit", &Text::fit);
    }
};

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    Color fillColor{0.3f, 0.8f, 0.3f, 1};
    Color backgroundColor{1, 1, 1, 0.5f};
    // Sets the value clamped to the range (and rounded to a whole number inside it when
    // wholeNumbers); NaN is ignored.
    void setValue(float v);
    float normalizedValue() const;
    static void reflect(Reflect<Slider>& r) {
        r.field("minValue", &Slider::minValue).field("maxValue", &Slider::maxValue).field("value", &Slider::value)
            .field("wholeNumbers", &Slider::wholeNumbers).field("fillColor", &Slider::fillColor)
            .field("backgroundColor", &Slider::backgroundColor);
    }
};

} // namespace glyph
