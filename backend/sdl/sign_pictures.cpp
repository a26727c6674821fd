#include "backend/sdl/sign_pictures.h"

#include <algorithm>
#include <array>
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

std::array<glm::vec2, 3> arrowHead(const std::vector<glm::vec2>& outline, float length) {
    glm::vec2 tip = outline.back();
    glm::vec2 from = tip;
    for (std::size_t i = outline.size() - 1; i > 0 && samePoint(from, tip); --i) from = outline[i - 1];
    const glm::vec2 along = samePoint(from, tip) ? glm::vec2(0.0f, 1.0f) : glm::normalize(tip - from);
    // A stroke that ends where it began would hide its arrowhead under the start dot: there the
    // arrowhead sits halfway along the last stretch instead.
    if (glm::distance(tip, outline.front()) < 2.0f * length) tip = (tip + from) * 0.5f + along * (length * 0.5f);
    const glm::vec2 across(-along.y, along.x);
    const glm::vec2 base = tip - along * length;
    return {base + across * length, tip, base - across * length};
}

Picture signPicture(std::string_view pattern, const SignStyle& style) {
    Picture picture = Picture::filled(style.size, style.size, glm::vec4(0.0f));
    fillCard(picture, style);
    const float size = static_cast<float>(style.size);
    const std::vector<glm::vec2> outline = signOutline(pattern, style.margin);
    std::vector<glm::vec2> points = outline;
    for (glm::vec2& p : points) p *= size;
    const float width = size * style.strokeWidth;
    drawPolyline(picture, points, width, style.stroke);
    if (points.size() > 1) {
        std::array<glm::vec2, 3> head = arrowHead(outline, style.arrowLength);
        for (glm::vec2& p : head) p *= size;
        drawPolyline(picture, head, width, style.stroke);
    }
    // The start: a bright dot with a white core, larger than the stroke, so it reads from afar.
    const glm::vec2 start[] = {points.front()};
    drawPolyline(picture, start, width * style.startDotScale, style.startDot);
    drawPolyline(picture, start, width * style.startDotScale * 0.4f, style.card);
    return picture;
}

// A pointing hand in a flat style: the finger up to its tip at the top, the fist below it, a dark
// rim round both and a white ring round the tip where it touches.
Picture fingerPicture() {
    constexpr int kWidth = 96, kHeight = 128;
    Picture picture = Picture::filled(kWidth, kHeight, glm::vec4(0.0f));
    const float w = static_cast<float>(kWidth), h = static_cast<float>(kHeight);
    const glm::vec2 finger[] = {{0.3f * w, 0.86f * h}, {0.36f * w, 0.42f * h}};
    const glm::vec2 fist[] = {{0.5f * w, 0.34f * h}, {0.62f * w, 0.2f * h}};
    const glm::vec4 rim{0.12f, 0.1f, 0.12f, 1.0f}, skin{1.0f, 0.82f, 0.64f, 1.0f};
    drawPolyline(picture, finger, 0.3f * w, rim);
    drawPolyline(picture, fist, 0.6f * w, rim);
    drawPolyline(picture, finger, 0.3f * w - 6.0f, skin);
    drawPolyline(picture, fist, 0.6f * w - 6.0f, skin);
    const glm::vec2 tip[] = {{0.3f * w, 0.93f * h}};
    drawPolyline(picture, tip, 0.2f * w, glm::vec4(1.0f));
    drawPolyline(picture, tip, 0.12f * w, glm::vec4(1.0f, 0.45f, 0.1f, 1.0f));
    return picture;
}

// The face of a board whose shape is not shown: the card with a faint question mark, so a board
// ahead reads as "a sign is coming" and never as a blank panel.
Picture coverPicture(const SignStyle& style) {
    Picture picture = Picture::filled(style.size, style.size, glm::vec4(0.0f));
    fillCard(picture, style);
    const float size = static_cast<float>(style.size);
    std::vector<glm::vec2> hook;
    for (int i = 0; i <= 16; ++i) {
        const float a = glm::radians(200.0f - 250.0f * static_cast<float>(i) / 16);
        hook.push_back(glm::vec2(0.5f, 0.64f) + glm::vec2(std::cos(a), std::sin(a)) * 0.17f);
    }
    hook.push_back({0.5f, 0.4f});
    for (glm::vec2& p : hook) p *= size;
    const glm::vec4 faint{0.72f, 0.78f, 0.9f, 1.0f};
    drawPolyline(picture, hook, size * style.strokeWidth, faint);
    const glm::vec2 dot[] = {glm::vec2(0.5f, 0.25f) * size};
    drawPolyline(picture, dot, size * style.strokeWidth * 1.3f, faint);
    return picture;
}

// The back of a board: the game's colours with a zigzag glyph, start dot and arrow.
Picture backPicture(const SignStyle& style) {
    SignStyle back = style;
    back.card = {0.14f, 0.25f, 0.66f, 1.0f};
    back.rim = {1.0f, 0.88f, 0.31f, 1.0f};
    back.stroke = {1.0f, 0.88f, 0.31f, 1.0f};
    back.startDot = {1.0f, 1.0f, 1.0f, 1.0f};
    return signPicture("1 4 1 4 ", back);
}

void addSignPictures(PictureLibrary& library, const SignStyle& style) {
    for (const game::SignShape& shape : game::kSignShapes) {
        const std::string_view pattern = shape.expected;
        library.add(std::string(shape.tag), [pattern, style] { return signPicture(pattern, style); });
    }
    library.add(kFingerPicture, [] { return fingerPicture(); });
    library.add(kCoverPicture, [style] { return coverPicture(style); });
    library.add(kBackPicture, [style] { return backPicture(style); });
}

bool addExtraPicture(PictureLibrary& library, const std::string& name) {
    if (name == kFingerPicture) library.add(name, [] { return fingerPicture(); });
    else if (name == kCoverPicture) library.add(name, [] { return coverPicture(); });
    else if (name == kBackPicture) library.add(name, [] { return backPicture(); });
    else return false;
    return true;
}

} // namespace glyph::sdl
