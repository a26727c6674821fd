#pragma once
#include <glm/vec4.hpp>

namespace glyph {

// Linear RGBA, each 0..1. Scene files write [r, g, b], [r, g, b, a] or "#rrggbb[aa]".
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
    glm::vec4 vec() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

namespace colors {
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color green{0, 1, 0, 1};
inline constexpr Color red{1, 0, 0, 1};
inline constexpr Color clear{0, 0, 0, 0};
} // namespace colors

} // namespace glyph
