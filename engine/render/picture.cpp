/*
 * Paints strokes into RGBA byte images on the CPU and keeps pictures by name. fitToPicture turns
 * points of any scale into the pixel coordinates that drawPolyline expects. drawPolyline first
 * gathers coverage per pixel, then blends each touched pixel once. The library holds either pixels
 * or a function that draws them, and numbers its entries from one shared counter.
 */
#include "engine/render/picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glyph {

namespace {

// Clamps first, so out-of-range colours cannot wrap around; 0.5 becomes 127.5 and rounds to 128.
std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 ab = b - a;
    float lengthSquared = glm::dot(ab, ab);
    // t is the nearest position along the segment, clamped to its ends, which makes the caps
    // round. A segment of zero length uses its one point, so a dot is a disc.
    float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// Straight-alpha "over": the stroke on top of what is there.
void blendOver(std::uint8_t* dst, glm::vec4 color, float coverage) {
    float srcA = color.a * coverage;
    float dstA = static_cast<float>(dst[3]) / 255.0f;
    float outA = srcA + dstA * (1.0f - srcA);
    for (int c = 0; c < 3; ++c) {
        float dstC = static_cast<float>(dst[c]) / 255.0f;
        // Dividing by outA returns to straight alpha. White at half coverage over a fully
        // transparent pixel stays white with alpha 128 instead of turning grey.
        float out = outA > 0.0f ? (color[c] * srcA + dstC * dstA * (1.0f - srcA)) / outA : 0.0f;
        dst[c] = toByte(out);
    }
    dst[3] = toByte(outA);
}

} // namespace

Picture Picture::filled(int width, int height, glm::vec4 color) {
    Picture picture;
    // Negative sizes become 0, giving an empty picture.
    picture.width = std::max(width, 0);
    picture.height = std::max(height, 0);
    const std::uint8_t texel[4] = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = texel[i % 4];
    return picture;
}

glm::vec4 Picture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.0f);
    // Rows follow one another, four bytes a pixel: at width 4, pixel (1, 2) starts at byte 36.
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void drawPolyline(Picture& picture, std::span<const glm::vec2> points, float width, glm::vec4 color) {
    if (points.empty() || picture.empty() || width <= 0.0f) return;
    const float half = width * 0.5f;
    // Coverage of the whole stroke first, the union of its segments, so joins are not painted twice.
    std::vector<float> coverage(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0.0f);
    // A single point still gets one pass, with both ends on that point.
    const std::size_t segments = std::max<std::size_t>(points.size() - 1, 1);
    for (std::size_t s = 0; s < segments; ++s) {
        glm::vec2 a = points[s], b = points[std::min(s + 1, points.size() - 1)];
        // The soft edge reaches half + 0.5 from the line, so this margin holds all of it.
        glm::vec2 low = glm::min(a, b) - (half + 1.0f), high = glm::max(a, b) + (half + 1.0f);
        // Clipping to the picture: a segment wholly outside leaves an empty range and the loops do
        // not run.
        int x0 = std::max(0, static_cast<int>(std::floor(low.x)));
        int y0 = std::max(0, static_cast<int>(std::floor(low.y)));
        int x1 = std::min(picture.width - 1, static_cast<int>(std::ceil(high.x)));
        int y1 = std::min(picture.height - 1, static_cast<int>(std::ceil(high.y)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Distances are measured from pixel centres. At width 4, a centre 1.5 away is
                // fully covered, 2 away half covered and 2.5 away not at all.
                glm::vec2 centre(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // One pixel of ramp across the edge gives the antialiasing.
                float c = std::clamp(half + 0.5f - distanceToSegment(centre, a, b), 0.0f, 1.0f);
                float& cell = coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)];
                cell = std::max(cell, c);
            }
        }
    }
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        if (coverage[i] > 0.0f) blendOver(&picture.rgba[i * 4], color, coverage[i]);
    }
}

std::vector<glm::vec2> fitToPicture(std::span<const glm::vec2> points, int width, int height, float margin) {
    std::vector<glm::vec2> result;
    if (points.empty()) return result;
    glm::vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (glm::vec2 p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    // A margin too large for the picture leaves no room, so the scale becomes 0 and the points all
    // land in the centre.
    glm::vec2 room = glm::max(glm::vec2(static_cast<float>(width), static_cast<float>(height)) - 2.0f * margin, glm::vec2(0.0f));
    glm::vec2 extent = high - low;
    float scale = std::numeric_limits<float>::max();
    // The tighter axis decides. Points spanning 10 x 5 in a 100 x 100 picture with margin 10 allow
    // 8 and 16, so 8 is used. An axis without extent sets no limit.
    if (extent.x > 0.0f) scale = std::min(scale, room.x / extent.x);
    if (extent.y > 0.0f) scale = std::min(scale, room.y / extent.y);
    if (scale == std::numeric_limits<float>::max()) scale = 0.0f;
    glm::vec2 centre = glm::vec2(static_cast<float>(width), static_cast<float>(height)) * 0.5f;
    glm::vec2 middle = (low + high) * 0.5f;
    result.reserve(points.size());
    for (glm::vec2 p : points) result.push_back(centre + (p - middle) * scale);
    return result;
}

// The result refers to this entry or to the caller's `drawn`, which must outlive its use.
const Picture& PictureLibrary::Entry::pixels(Picture& drawn) const {
    if (!draw) return picture;
    drawn = draw();
    return drawn;
}

void PictureLibrary::add(const std::string& name, Picture picture) {
    entries_[name] = Entry{std::move(picture), {}, nextVersion_++};
}

void PictureLibrary::add(const std::string& name, std::function<Picture()> draw) {
    entries_[name] = Entry{{}, std::move(draw), nextVersion_++};
}

const PictureLibrary::Entry* PictureLibrary::find(const std::string& name) const {
    auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace glyph
