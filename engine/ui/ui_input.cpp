/*
 * Finds what a press lands on by searching the enabled canvases from the top layer down. For each
 * canvas, HitWalk carries rectangles down the object tree in reference pixels and tests them in
 * screen pixels on the way back up; the first hit ends the search. buttonAt then climbs from that
 * hit through its parents. No layout is kept between calls.
 */
#include "engine/ui/ui_input.h"

#include <algorithm>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_layout.h"

namespace glyph {
namespace {

bool takesPresses(const GameObject& o) {
    for (auto* image : o.getComponents<Image>())
        if (image->enabled() && image->raycastTarget) return true;
    for (auto* button : o.getComponents<Button>())
        if (button->enabled()) return true;
    for (auto* field : o.getComponents<InputField>())
        if (field->enabled()) return true;
    return false;
}

struct HitWalk {
    ui::CanvasFit fit;
    glm::vec2 point;

    // Topmost first: later children before earlier ones, children before their parent.
    GameObject* topmost(GameObject& o, const UiRect& rect) const {
        auto kids = o.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            GameObject& kid = **it;
            // An inactive child hides its subtree; a nested canvas is a layer of its own.
            if (!kid.activeSelf() || kid.getComponent<Canvas>()) continue;
            // The parent's own rectangle is not tested first, so a child that sticks out of its
            // parent can still be hit.
            if (auto* hit = topmost(kid, ui::placeIn(rect, kid.getComponent<RectTransform>()))) return hit;
        }
        return takesPresses(o) && fit.toScreen(rect).contains(point) ? &o : nullptr;
    }
};

// Shown canvases, the one drawn on top first.
std::vector<Canvas*> canvasesTopFirst(World& world) {
    std::vector<Canvas*> canvases;
    for (auto* c : world.findObjectsOfType<Canvas>())
        if (c->enabled()) canvases.push_back(c);
    std::reverse(canvases.begin(), canvases.end());   // creation order: later ones draw over earlier ones
    // The sort must be stable to keep the reversed order among equals: A and B with order 0 and C
    // with order 5, created in that sequence, come out as C, B, A.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder > b->sortOrder; });
    return canvases;
}

} // namespace

GameObject* uiTargetAt(World& world, glm::vec2 screenPoint, int screenWidth, int screenHeight) {
    for (Canvas* canvas : canvasesTopFirst(world)) {
        const UiRect rect = ui::canvasRect(canvas);
        const HitWalk walk{ui::fitCanvas(rect.size(), screenWidth, screenHeight), screenPoint};
        if (GameObject* hit = walk.topmost(canvas->gameObject(), rect)) return hit;
    }
    return nullptr;
}

Button* buttonAt(World& world, glm::vec2 screenPoint, int screenWidth, int screenHeight) {
    for (GameObject* o = uiTargetAt(world, screenPoint, screenWidth, screenHeight); o; o = o->parent()) {
        // A disabled button is passed over, but an enabled one that is not interactable ends the
        // climb, so the press never reaches a button further up.
        for (auto* button : o->getComponents<Button>())
            if (button->enabled()) return button->interactable ? button : nullptr;
        if (o->getComponent<InputField>() || o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

} // namespace glyph
