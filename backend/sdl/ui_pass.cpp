/*
 * Flattens the canvases' object trees into a list of boxes and texts in screen pixels. Enabled
 * canvases are sorted, then each is walked from its root: a parent's rectangle places its children
 * in canvas units, and only when an object's components are emitted is that rectangle converted to
 * pixels. A shade factor travels down with the rectangle, so a pressed button darkens what lies
 * beneath it in the tree. List order is draw order, so the order of the pushes matters.
 */
#include "backend/sdl/ui_pass.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_layout.h"

namespace glyph::sdl {

namespace {

// Any other name, an empty or misspelt one included, centres the text.
TextAlign alignment(const std::string& name) {
    if (name == "left") return TextAlign::Left;
    if (name == "right") return TextAlign::Right;
    return TextAlign::Centre;
}

// Alpha is left alone, so pressing darkens a colour without making it more transparent.
glm::vec4 shaded(const Color& c, float shade) { return {c.r * shade, c.g * shade, c.b * shade, c.a}; }

PixelRect pixels(const UiRect& r) { return {r.min.x, r.min.y, r.size().x, r.size().y}; }

UiPanel box(const UiRect& r, glm::vec4 color, std::string picture = {}, float radius = 0) {
    return UiPanel{pixels(r), color, std::move(picture), radius};
}

UiText label(const UiRect& r, std::string text, float size, glm::vec4 color, TextAlign align, bool bold, bool wrap) {
    return UiText{std::move(text), pixels(r), size, color, align, bold, wrap};
}

// Made anew for each canvas, since the fit differs between them; all append to the same list.
struct Walk {
    const UiFeedback& feedback;
    ui::CanvasFit fit;
    std::vector<UiItem>& out;

    bool pressed(const GameObject& o) const {
        for (const Button* b : o.getComponents<Button>())
            if (b == feedback.pressed) return true;
        return false;
    }

    void slider(const Slider& s, const UiRect& screen, float shade) const {
        const float radius = screen.size().y * 0.5f;
        out.push_back(box(screen, shaded(s.backgroundColor, shade), {}, radius));
        UiRect fill = screen;
        // A value a quarter of the way along a 200 pixel slider fills 50 pixels; at zero no fill
        // is pushed.
        fill.max.x = screen.min.x + screen.size().x * s.normalizedValue();
        if (fill.size().x > 0) out.push_back(box(fill, shaded(s.fillColor, shade), {}, radius));
    }

    void field(const InputField& f, const UiRect& screen, float shade) const {
        const bool editing = &f == feedback.editing;
        const float height = screen.size().y;
        UiRect inner = screen;
        inner.min.x += height * 0.25f;
        // A field 40 pixels high gets 10 of padding each side and 20 pixel text. The max keeps a
        // very narrow field's width at zero instead of negative.
        inner.max.x = std::max(inner.min.x, inner.max.x - height * 0.25f);
        const float size = height * 0.5f;
        if (!f.text.empty() || editing) {
            const std::string shown = editing && feedback.caretOn ? f.text + kCaret : f.text;
            UiText typed = label(inner, shown, size, shaded(Color{0.1f, 0.1f, 0.16f, 1}, shade), TextAlign::Left, false, false);
            typed.keepEnd = editing;   // the caret and the newest letters stay in sight
            out.push_back(std::move(typed));
        } else if (!f.placeholder.empty()) {
            out.push_back(label(inner, f.placeholder, size, shaded(Color{0.45f, 0.47f, 0.52f, 0.9f}, shade), TextAlign::Left,
                                false, false));
        }
    }

    // Font sizes and corner radii are in canvas units and need fit.scale here; sliders and fields
    // derive theirs from the screen rectangle, which is already scaled.
    void element(const GameObject& o, const UiRect& reference, float shade) const {
        const UiRect screen = fit.toScreen(reference);
        for (const Image* image : o.getComponents<Image>())
            if (image->enabled()) out.push_back(box(screen, shaded(image->color, shade), image->picture, image->cornerRadius * fit.scale));
        for (const Slider* s : o.getComponents<Slider>())
            if (s->enabled()) slider(*s, screen, shade);
        for (const InputField* f : o.getComponents<InputField>())
            if (f->enabled()) field(*f, screen, shade);
        for (const Text* t : o.getComponents<Text>())
            if (t->enabled()) {
                // Wrapping and fitting exclude each other: a fitted label stays on one line.
                UiText text = label(screen, t->text, t->fontSize * fit.scale, shaded(t->color, shade), alignment(t->alignment),
                                    t->bold, !t->fit);
                text.fit = t->fit;
                out.push_back(std::move(text));
            }
    }

    // The shade is passed by value, so darkening one subtree leaves its siblings as they were.
    void walk(const GameObject& o, const UiRect& reference, float shade) const {
        if (pressed(o)) shade *= kPressedShade;
        element(o, reference, shade);
        for (const GameObject* kid : o.children()) {
            // A nested canvas is left to collectUi's own loop, or it would be drawn twice; when
            // disabled, it is drawn by neither.
            if (!kid->activeSelf() || kid->getComponent<Canvas>()) continue;
            walk(*kid, ui::placeIn(reference, kid->getComponent<RectTransform>()), shade);
        }
    }
};

} // namespace

void collectUi(World& world, glm::ivec2 screen, const UiFeedback& feedback, std::vector<UiItem>& out) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : world.findObjectsOfType<Canvas>())
        if (c->enabled()) canvases.push_back(c);
    // Stable, so canvases of equal sortOrder keep the order they were found in and don't swap
    // layers.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (const Canvas* canvas : canvases) {
        const UiRect reference = ui::canvasRect(canvas);
        const Walk walk{feedback, ui::fitCanvas(reference.size(), screen.x, screen.y), out};
        walk.walk(canvas->gameObject(), reference, 1.0f);
    }
}

} // namespace glyph::sdl
