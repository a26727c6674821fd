#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/ui_layout.h"

namespace glyph {

GLYPH_COMPONENT(Canvas);
GLYPH_COMPONENT(RectTransform);
GLYPH_COMPONENT(Image);
GLYPH_COMPONENT(Text);
GLYPH_COMPONENT(Slider);

namespace ui {

// An element outside any canvas is laid out on the default portrait reference screen.
constexpr glm::vec2 kDefaultReferenceSize{1080, 1920};

const Canvas* canvasOf(const GameObject& element) { return element.getComponentInParent<Canvas>(); }

UiRect canvasRect(const Canvas* canvas) { return {{0, 0}, canvas ? canvas->referenceSize : kDefaultReferenceSize}; }

UiRect placeIn(const UiRect& parent, const RectTransform* rt) {
    if (!rt) return parent;
    const glm::vec2 anchorLow = parent.min + parent.size() * rt->anchorMin;
    const glm::vec2 anchorHigh = parent.min + parent.size() * rt->anchorMax;
    const glm::vec2 size = anchorHigh - anchorLow + rt->sizeDelta;
    // anchoredPosition places the pivot relative to the point of the anchors' span at the pivot.
    const glm::vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rt->pivot + rt->anchoredPosition;
    UiRect r;
    r.min = pivotAt - size * rt->pivot;
    r.max = r.min + size;
    return r;
}

CanvasFit fitCanvas(glm::vec2 referenceSize, int screenWidth, int screenHeight) {
    const glm::vec2 screen{static_cast<float>(std::max(screenWidth, 0)), static_cast<float>(std::max(screenHeight, 0))};
    if (referenceSize.x <= 0 || referenceSize.y <= 0) return {0, screen * 0.5f};
    const float scale = std::min(screen.x / referenceSize.x, screen.y / referenceSize.y);
    return {scale, (screen - referenceSize * scale) * 0.5f};
}

UiRect CanvasFit::toScreen(const UiRect& reference) const {
    return {offset + reference.min * scale, offset + reference.max * scale};
}

} // namespace ui

UiRect referenceRect(const GameObject& element) {
    // The chain from the element up to (not including) its canvas, laid out from the top down.
    std::vector<const GameObject*> chain;
    for (const GameObject* o = &element; o && !o->getComponent<Canvas>(); o = o->parent()) chain.push_back(o);
    UiRect rect = ui::canvasRect(ui::canvasOf(element));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = ui::placeIn(rect, (*it)->getComponent<RectTransform>());
    return rect;
}

UiRect screenRect(const GameObject& element, int screenWidth, int screenHeight) {
    const UiRect canvas = ui::canvasRect(ui::canvasOf(element));
    return ui::fitCanvas(canvas.size(), screenWidth, screenHeight).toScreen(referenceRect(element));
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;   // a failed computation leaves the bar as it was
    const float low = std::min(minValue, maxValue);
    const float high = std::max(minValue, maxValue);
    float clamped = std::clamp(v, low, high);
    // Rounding must not carry the value past an end that is not whole (2.6 on 0.5..2.5 is 2, not
    // 3); a range with no whole number in it keeps the clamped value.
    const float lowestWhole = std::ceil(low), highestWhole = std::floor(high);
    if (wholeNumbers && lowestWhole <= highestWhole) clamped = std::clamp(std::round(clamped), lowestWhole, highestWhole);
    value = clamped;
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    const float along = (value - minValue) / (maxValue - minValue);
    return along > 0 ? std::min(along, 1.f) : 0.f;   // NaN reads as empty
}

} // namespace glyph
