#pragma once
// Lays out the children of a UI element in a grid of square cells, row by row from the top
// left, in child order: { "type": "GridLayout", "columns": 4, "spacing": 16 }. The cells are as
// large as fits the element's own size (its RectTransform's sizeDelta, so give it point
// anchors) for the number of children it has, so a list that grows shrinks its cells instead of
// running out of its rectangle. Each child's RectTransform is set when the element is created.
#include "engine/core/component.h"

namespace glyph {

class GridLayout : public Component {
public:
    int columns = 4;
    float spacing = 16;    // reference pixels between cells

    void awake() override { arrange(); }
    // Places the children now (after children were added or removed).
    void arrange();

    static void reflect(Reflect<GridLayout>& r) {
        r.field("columns", &GridLayout::columns).field("spacing", &GridLayout::spacing);
    }
};

} // namespace glyph
