// The sign shapes' pictures: a dark stroke along each tag's expected pattern on a white card, with
// a start dot where the stroke begins and an arrowhead where it ends.
#include <algorithm>
#include <array>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "backend/sdl/sign_pictures.h"
#include "game/gesture/strokes.h"

namespace glyph::sdl {
namespace {

// Shortest distance from a point to a polyline, in the units of its arguments. An outline of fewer
// than two points has no segment and gives 1e9, which counts as far from everything.
float distanceToOutline(glm::vec2 p, const std::vector<glm::vec2>& outline) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
        glm::vec2 a = outline[i], ab = outline[i + 1] - a;
        // Clamping t to 0..1 keeps the nearest point on the segment rather than on its endless
        // line. The 1e-9 floor covers repeated points: the quotient is then 0 / 1e-9, so the
        // distance is taken to a.
        float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
        best = std::min(best, glm::distance(p, a + ab * t));
    }
    return best;
}

bool dark(glm::vec4 c) { return c.a > 0.99f && std::max({c.r, c.g, c.b}) < 0.3f; }
bool white(glm::vec4 c) { return c.a > 0.99f && std::min({c.r, c.g, c.b}) > 0.95f; }
bool startColour(glm::vec4 c) { return c.a > 0.99f && c.r > 0.9f && c.g > 0.3f && c.g < 0.6f && c.b < 0.2f; }

TEST(SignPictures, EveryTagShowsItsPatternAsADarkStrokeOnAWhiteCard) {
    PictureLibrary library;
    addSignPictures(library);
    const SignStyle style;
    const float size = static_cast<float>(style.size);
    for (const game::SignShape& shape : game::kSignShapes) {
        const std::string tag(shape.tag);
        const PictureLibrary::Entry* entry = library.find(tag);
        // Ends the test for the remaining shapes too, because the entry is dereferenced next; the
        // EXPECT checks below let the loop go on to other tags.
        ASSERT_NE(entry, nullptr) << tag;
        Picture drawn;
        const Picture& p = entry->pixels(drawn);
        ASSERT_EQ(p.width, style.size);
        ASSERT_EQ(p.height, style.size);
        EXPECT_EQ(p.pixel(0, 0).a, 0.0f) << tag << ": rounded corners";
        EXPECT_EQ(p.pixel(style.size - 1, style.size - 1).a, 0.0f) << tag;

        // The outline comes as fractions of the card, so it is scaled to pixels before any pixel
        // lookup.
        std::vector<glm::vec2> outline = signOutline(shape.expected, style.margin);
        for (glm::vec2& q : outline) q *= size;
        // Along the stroke (past the start dot): dark. Well away from it: the white card.
        for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
            glm::vec2 middle = (outline[i] + outline[i + 1]) * 0.5f;
            EXPECT_TRUE(dark(p.pixel(static_cast<int>(middle.x), static_cast<int>(middle.y)))) << tag << " segment " << i;
        }
        // The arrowhead's arms at the end, off the stroke itself; the start dot's orange rim.
        std::array<glm::vec2, 3> head = arrowHead(signOutline(shape.expected, style.margin), style.arrowLength);
        // The head is worked out in card fractions and scaled afterwards, like the outline. Index
        // 1 is the point both arms share, so the three points also serve as a polyline for
        // distanceToOutline.
        std::vector<glm::vec2> arms(head.begin(), head.end());
        for (glm::vec2& q : arms) q *= size;
        for (const glm::vec2 arm : {arms[0], arms[2]}) {
            const glm::vec2 middle = (arm + arms[1]) * 0.5f;
            EXPECT_TRUE(dark(p.pixel(static_cast<int>(middle.x), static_cast<int>(middle.y)))) << tag << ": arrowhead";
        }
        const glm::vec2 rim = outline.front() + glm::vec2(size * style.strokeWidth * style.startDotScale * 0.35f, 0);
        EXPECT_TRUE(startColour(p.pixel(static_cast<int>(rim.x), static_cast<int>(rim.y)))) << tag << ": start dot";
        int cardSeen = 0;
        // The 48 pixel inset keeps the samples clear of the transparent rounded corners.
        for (int y = 48; y < style.size - 48; y += 12) {
            for (int x = 48; x < style.size - 48; x += 12) {
                glm::vec2 at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // The start dot has no exclusion of its own, so it must fit within this distance
                // of the stroke.
                if (distanceToOutline(at, outline) < size * style.strokeWidth * 1.5f) continue;
                if (distanceToOutline(at, arms) < size * style.strokeWidth * 1.5f) continue;
                EXPECT_TRUE(white(p.pixel(x, y))) << tag << " at " << x << ", " << y;
                ++cardSeen;
            }
        }
        // Without this count the white check would pass even if every sample were skipped.
        EXPECT_GT(cardSeen, 10) << tag;
    }
}

TEST(SignPictures, ALoopDrawnTwiceSpiralsInsteadOfRetracingItself) {
    EXPECT_EQ(signOutline("4 1 4 1 ", 0.2f), game::strokePolyline("4 1 4 1 ", 0.2f)) << "no retrace, no change";

    const std::vector<glm::vec2> twice = signOutline("1 2 3 4 1 2 3 4 ", 0.2f);
    for (std::size_t s = 1; s + 1 < twice.size(); ++s) {
        for (std::size_t e = 0; e < s; ++e) {
            // Compares start with start and end with end, so only a retrace in the same direction
            // counts.
            bool same = glm::distance(twice[s], twice[e]) < 1e-3f && glm::distance(twice[s + 1], twice[e + 1]) < 1e-3f;
            EXPECT_FALSE(same) << "segment " << s << " retraces segment " << e;
        }
    }
    // Every pulled corner stays inside the card, the innermost at about half size.
    for (const glm::vec2& q : twice) {
        EXPECT_GE(std::min(q.x, q.y), 0.2f - 1e-4f);
        EXPECT_LE(std::max(q.x, q.y), 0.8f + 1e-4f);
    }
    // A margin of 0.2 leaves 0.3 from the centre to the edge of the drawing area; the last point
    // must lie at 0.52 of that, 0.156 from the centre.
    EXPECT_NEAR(glm::distance(twice.back(), glm::vec2(0.5f)), 0.3f * 0.52f, 1e-3f);

    const Picture once = signPicture("1 2 3 4 "), doubled = signPicture("1 2 3 4 1 2 3 4 ");
    // Counts pixels whose RGBA values lie more than 0.5 apart, so faint differences in shading do
    // not count. Both pictures are read over the first one's size.
    int differ = 0;
    for (int y = 0; y < once.height; ++y)
        for (int x = 0; x < once.width; ++x) differ += glm::distance(once.pixel(x, y), doubled.pixel(x, y)) > 0.5f ? 1 : 0;
    EXPECT_GT(differ, 1000) << "R and DRR must not look alike";
}

} // namespace
} // namespace glyph::sdl
