/*
 * Sizes square cells to fit the element for its current number of children, then writes each
 * child's RectTransform, adding one where it is missing.
 */
#include "engine/ui/grid_layout.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace glyph {

GLYPH_COMPONENT(GridLayout);

void GridLayout::arrange() {
    const std::vector<GameObject*> cells = gameObject().children();
    if (cells.empty()) return;
    const RectTransform* own = gameObject().getComponent<RectTransform>();
    const glm::vec2 area = own ? own->sizeDelta : glm::vec2(100);
    // At least one column, as the divisions below need.
    const int across = std::max(1, columns);
    const int count = static_cast<int>(cells.size());
    // Rounds up: 5 children in 4 columns take 2 rows.
    const int rows = (count + across - 1) / across;
    const float gap = std::max(0.0f, spacing);
    const float byWidth = (area.x - gap * static_cast<float>(across - 1)) / static_cast<float>(across);
    const float byHeight = (area.y - gap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
    // The tighter direction decides. The floor of 1 keeps cells positive when the gaps use up the
    // area.
    const float cell = std::max(1.0f, std::min(byWidth, byHeight));
    // The grid is centred across the element and starts at its top.
    const int usedColumns = std::min(count, across);
    // A single short row is centred by the columns it fills, not by all of them.
    const float width = cell * static_cast<float>(usedColumns) + gap * static_cast<float>(usedColumns - 1);
    const float left = (area.x - width) * 0.5f;
    for (int i = 0; i < count; ++i) {
        RectTransform* rt = cells[static_cast<size_t>(i)]->getComponent<RectTransform>();
        if (!rt) rt = &cells[static_cast<size_t>(i)]->addComponent<RectTransform>();
        // With both anchors and the pivot at the top left, sizeDelta is the full cell size and
        // rows step down through negative y.
        rt->anchorMin = rt->anchorMax = glm::vec2(0, 1);
        rt->pivot = glm::vec2(0, 1);
        rt->sizeDelta = glm::vec2(cell);
        rt->anchoredPosition = glm::vec2(left + static_cast<float>(i % across) * (cell + gap),
                                         -static_cast<float>(i / across) * (cell + gap));
    }
}

} // namespace glyph
