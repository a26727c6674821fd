/*
 * Paints a model as a flat front view into a square picture. frontView turns each visible
 * primitive into a Part, with its outline's placement, bounds, depth and colour, sorted back to
 * front. characterPicture then walks the pixels inside each part's bounds, counts how many sample
 * points fall inside the outline, and blends the colour by that share. The sort matters because
 * blend lays each part over what is already there.
 */
#include "backend/sdl/character_pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/render/components.h"

namespace glyph::sdl {
namespace {

// The frame: from the shins up to a little above the tallest hat.
constexpr float kViewBottom = 0.3f;
constexpr float kViewHeight = 2.1f;
constexpr int kSamples = 3;   // per pixel and axis, for smooth edges

enum class Shape { Box, Sphere, Cylinder, Capsule, Cone };

struct Part {
    Shape shape;
    glm::vec2 centre;
    glm::mat2 toUnit;   // from the front-view plane into the primitive's own unit coordinates
    glm::vec2 min, max; // bounds in the front-view plane
    float depth;        // toward the viewer (+z): drawn later
    glm::vec4 color;
};

// out is set only when the result is true, so callers must test the result before reading it.
bool shapeOf(const std::string& mesh, Shape& out) {
    if (mesh == "box") out = Shape::Box;
    else if (mesh == "sphere") out = Shape::Sphere;
    else if (mesh == "cylinder") out = Shape::Cylinder;
    else if (mesh == "capsule") out = Shape::Capsule;
    else if (mesh == "cone") out = Shape::Cone;
    else return false;
    return true;
}

// Whether a point in the primitive's unit coordinates (the mesh library's sizes) is inside its
// outline seen from the front.
bool inside(Shape shape, glm::vec2 u) {
    switch (shape) {
    case Shape::Box: return std::abs(u.x) <= 0.5f && std::abs(u.y) <= 0.5f;
    case Shape::Sphere: return glm::dot(u, u) <= 0.25f;
    case Shape::Cylinder: return std::abs(u.x) <= 0.5f && std::abs(u.y) <= 1.0f;
    // The distance is measured from a straight middle running from -0.5 to 0.5, with round caps of
    // radius 0.5. At (0.3, 0.8) the sum is 0.09 + 0.09 = 0.18, inside; at (0.45, 0.8) it is about
    // 0.29, outside.
    case Shape::Capsule: {
        const float y = std::max(0.0f, std::abs(u.y) - 0.5f);
        return u.x * u.x + y * y <= 0.25f;
    }
    // The half width shrinks with height: 0.5 at the base, 0.25 at the middle, 0 at the tip.
    case Shape::Cone: return u.y >= -0.5f && u.y <= 0.5f && std::abs(u.x) <= 0.5f * (0.5f - u.y);
    }
    return false;
}

// Half sizes of the outlines accepted by inside. The two must agree, because an extent that is too
// small would cut the shape off at its bounds.
glm::vec2 unitExtent(Shape shape) {
    switch (shape) {
    case Shape::Cylinder: return {0.5f, 1.0f};
    case Shape::Capsule: return {0.5f, 1.0f};
    default: return {0.5f, 0.5f};
    }
}

// Checks the object and its parents up to and including root. Anything above root is ignored, so a
// model under an inactive parent can still be pictured.
bool shownUnder(const GameObject& o, const GameObject& root) {
    for (const GameObject* at = &o; at; at = at->parent()) {
        if (!at->activeSelf()) return false;
        if (at == &root) return true;
    }
    return true;
}

std::vector<Part> frontView(const GameObject& model) {
    std::vector<Part> parts;
    // Takes the model's own placement out, so the picture is the same wherever it stands and
    // however it is turned.
    const glm::mat4 rootInverse = glm::inverse(model.transform().localToWorld());
    for (const MeshRenderer* renderer : model.getComponentsInChildren<MeshRenderer>(true)) {
        Shape shape;
        if (!renderer->enabled() || !shapeOf(renderer->mesh(), shape) || renderer->materials.empty()) continue;
        if (!shownUnder(renderer->gameObject(), model)) continue;
        const glm::mat4 m = rootInverse * renderer->gameObject().transform().localToWorld();
        // The x and y of the first two columns show where the primitive's own axes fall on the
        // front plane. Its z axis is dropped. A part turned a quarter about y has a zero first
        // axis, and its matrix could not be inverted.
        const glm::vec2 ax(m[0]), ay(m[1]);
        const glm::mat2 toPlane(ax, ay);
        if (std::abs(glm::determinant(toPlane)) < 1e-8f) continue;   // seen edge-on
        Part p{shape, glm::vec2(m[3]), glm::inverse(toPlane), {}, {}, m[3].z, renderer->materials[0].color.vec()};
        const glm::vec2 e = unitExtent(shape);
        // Half the bounding box of the turned shape: a unit box at 45 degrees reaches 0.707 each
        // way.
        const glm::vec2 reach = glm::abs(ax) * e.x + glm::abs(ay) * e.y;
        p.min = p.centre - reach;
        p.max = p.centre + reach;
        parts.push_back(p);
    }
    // Stable, so parts at equal depth keep the order in which they were found.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.depth < b.depth; });
    return parts;
}

void blend(Picture& picture, int x, int y, glm::vec4 color, float coverage) {
    std::uint8_t* px = &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
    // Colours are stored without alpha multiplied in. Over a clear pixel, a half-covered edge
    // keeps its full colour and gets only half the alpha, so outlines do not darken.
    const float a = color.a * coverage;
    const float below = px[3] / 255.0f;
    const float out = a + below * (1 - a);
    for (int c = 0; c < 3; ++c) {
        const float under = px[c] / 255.0f;
        const float mixed = out > 0 ? (color[c] * a + under * below * (1 - a)) / out : 0;
        px[c] = static_cast<std::uint8_t>(std::clamp(mixed, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    px[3] = static_cast<std::uint8_t>(std::clamp(out, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

Picture characterPicture(const GameObject& model, int size) {
    Picture picture = Picture::filled(size, size, glm::vec4(0));
    const float unitsPerPixel = kViewHeight / static_cast<float>(size);
    const float left = -kViewHeight * 0.5f;
    auto toPixel = [&](glm::vec2 p) { return glm::vec2((p.x - left) / unitsPerPixel, (p.y - kViewBottom) / unitsPerPixel); };
    for (const Part& part : frontView(model)) {
        const glm::vec2 lo = glm::floor(toPixel(part.min)), hi = glm::ceil(toPixel(part.max));
        // A part wholly outside the frame ends up with its first index past its last, so the loops
        // do not run.
        const int x0 = std::max(0, static_cast<int>(lo.x)), x1 = std::min(size - 1, static_cast<int>(hi.x));
        const int y0 = std::max(0, static_cast<int>(lo.y)), y1 = std::min(size - 1, static_cast<int>(hi.y));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Samples sit at the centres of a 3 by 3 grid, at 1/6, 1/2 and 5/6 of the
                        // pixel. Row 0 is the bottom of the view.
                        const glm::vec2 at{left + (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) * unitsPerPixel,
                                           kViewBottom + (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) * unitsPerPixel};
                        if (inside(part.shape, part.toUnit * (at - part.centre))) ++hits;
                    }
                if (hits) blend(picture, x, y, part.color, static_cast<float>(hits) / (kSamples * kSamples));
            }
    }
    return picture;
}

} // namespace glyph::sdl
