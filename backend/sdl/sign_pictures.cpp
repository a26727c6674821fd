#include "backend/sdl/sign_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "game/gesture/strokes.h"

namespace glyph::sdl {

namespace {

bool samePoint(glm::vec2 a, glm::vec2 b) { return glm::distance(a, b) < 1e-4f; }

// The index of the first segment that runs over an earlier one (either way), or the segment count.
std::size_t firstRetrace(const std::vector<glm::vec2>& points) {
    for (std::size_t s = 1; s + 1 < points.size(); ++s) {
        for (std::size_t e = 0; e < s; ++e) {
            bool same = samePoint(points[s], points[e]) && samePoint(points[s + 1], points[e + 1]);
            bool reversed = samePoint(points[s], points[e + 1]) && samePoint(points[s + 1], points[e]);
            if (same || reversed) return s;
        }
    }
    return points.empty() ? 0 : points.size() - 1;
}

// Coverage of a rounded square inset by `inset` pixels, antialiased over one pixel.
float roundedSquare(glm::vec2 p, float size, float inset, float radius) {
    glm::vec2 half(size * 0.5f - inset);
    glm::vec2 q = glm::abs(p - glm::vec2(size * 0.5f)) - (half - glm::vec2(radius));
    float outside = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

void fillCard(Picture& picture, const SignStyle& style) {
    const float size = static_cast<float>(style.size);
    const float radius = size * 0.16f, rim = std::max(2.0f, size * 0.025f);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            float outer = roundedSquare(p, size, 0.0f, radius);
            float inner = roundedSquare(p, size, rim, radius - rim);
            glm::vec4 c = glm::mix(style.rim, style.card, inner);
            c.a *= outer;
            std::uint8_t* texel = &picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                                 static_cast<std::size_t>(x)) * 4];
            for (int k = 0; k < 4; ++k) texel[k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        }
    }
}

} // namespace

std::vector<glm::vec2> signOutline(std::string_view pattern, float margin) {
    std::vector<glm::vec2> points = game::strokePolyline(pattern, margin);
    const std::size_t retrace = firstRetrace(points);
    const std::size_t corners = points.size() - 1;
    if (retrace >= corners) return points;
    // Each corner from the retraced segment's end on is pulled a little further to the middle,
    // ending at about half size, so the repeated loops read as a spiral.
    const std::size_t pulled = corners - retrace;
    const float step = std::min(0.12f, 0.5f / static_cast<float>(pulled));
    const glm::vec2 centre(0.5f);
    for (std::size_t i = retrace + 1; i < points.size(); ++i) {
        float factor = 1.0f - step * static_cast<float>(i - retrace);
        points[i] = centre + (points[i] - centre) * factor;
    }
    return points;
}

Picture signPicture(std::string_view pattern, const SignStyle& style) {
    Picture picture = Picture::filled(style.size, style.size, glm::vec4(0.0f));
    fillCard(picture, style);
    const float size = static_cast<float>(style.size);
    std::vector<glm::vec2> points = signOutline(pattern, style.margin);
    for (glm::vec2& p : points) p *= size;
    const float width = size * style.strokeWidth;
    drawPolyline(picture, points, width, style.stroke);
    const glm::vec2 start[] = {points.front()};
    drawPolyline(picture, start, width * 1.25f, style.startDot);
    return picture;
}

void addSignPictures(PictureLibrary& library, const SignStyle& style) {
    for (const game::SignShape& shape : game::kSignShapes) {
        library.add(std::string(shape.tag), signPicture(shape.expected, style));
    }
}

} // namespace glyph::sdl
