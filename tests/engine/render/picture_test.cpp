/*
 * Checks painting into a small RGBA picture on the CPU, and the library that keeps pictures by
 * name. Most of the drawing tests paint a polyline and then read single pixels, picked to lie
 * clearly inside the stroke, clearly outside it or on its soft edge. Another test scales a stroke
 * to fit a picture. The library tests follow version numbers and the difference between stored
 * pixels and a function that draws them on demand.
 */
#include <gtest/gtest.h>

#include "engine/render/picture.h"

namespace glyph {
namespace {

const glm::vec4 clear(0.0f), red(1, 0, 0, 1);

// Counts the pixels in a column that are more than half opaque. They need not be adjacent, so the
// result is a stroke's thickness only where the column crosses it once.
int opaqueRunInColumn(const Picture& p, int x) {
    int count = 0;
    for (int y = 0; y < p.height; ++y) count += p.pixel(x, y).a > 0.5f ? 1 : 0;
    return count;
}

TEST(Picture, FilledAndOutsidePixels) {
    Picture p = Picture::filled(3, 2, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    ASSERT_EQ(p.rgba.size(), 3u * 2u * 4u);
    EXPECT_NEAR(p.pixel(2, 1).b, 0.6f, 1.0f / 255.0f);
    // Column 3 is the first one past a width of 3. Reads outside the picture give transparent
    // black instead of touching memory.
    EXPECT_EQ(p.pixel(3, 0), clear);
    EXPECT_EQ(p.pixel(0, -1), clear);
    EXPECT_TRUE(Picture::filled(0, 5, red).empty());
}

TEST(Picture, PolylineHasItsThicknessAndSoftEdges) {
    Picture p = Picture::filled(64, 40, clear);
    const std::vector<glm::vec2> line{{10.0f, 20.0f}, {50.0f, 20.0f}};
    drawPolyline(p, line, 6.0f, red);
    EXPECT_EQ(p.pixel(30, 20), red);     // y counts from the bottom row
    EXPECT_EQ(p.pixel(30, 19), red);
    // The stroke spans y from 17 to 23, which is exactly rows 17 to 22, so no row is half covered.
    EXPECT_EQ(opaqueRunInColumn(p, 30), 6);
    EXPECT_EQ(p.pixel(30, 28).a, 0.0f);  // well clear of the stroke
    // Round caps reach half the width past each end, then fade.
    EXPECT_GT(p.pixel(8, 20).a, 0.5f);
    EXPECT_EQ(p.pixel(5, 20).a, 0.0f);
    bool softEdge = false;
    for (int y = 0; y < p.height; ++y) {
        float a = p.pixel(7, y).a;
        // Column 7 cuts through the round cap, where the curve covers some pixels only in part.
        softEdge |= a > 0.05f && a < 0.95f;
    }
    EXPECT_TRUE(softEdge) << "edges should be antialiased";
}

TEST(Picture, JoinsAreFilledAndPaintedOnce) {
    // Half-transparent ink shows any place where two segments were blended twice.
    Picture p = Picture::filled(40, 40, clear);
    const std::vector<glm::vec2> corner{{10.0f, 5.0f}, {10.0f, 30.0f}, {35.0f, 30.0f}};
    drawPolyline(p, corner, 8.0f, glm::vec4(0, 0, 1, 0.5f));
    // Half-transparent ink blended twice would give 0.75 here, where both segments overlap.
    EXPECT_NEAR(p.pixel(10, 30).a, 0.5f, 0.01f);
    EXPECT_NEAR(p.pixel(12, 32).a, 0.5f, 0.01f);  // outer side of the join is rounded, not notched
    EXPECT_NEAR(p.pixel(10, 15).a, 0.5f, 0.01f);
    EXPECT_NEAR(p.pixel(25, 30).a, 0.5f, 0.01f);
    // Inside the bend but away from both segments: the line is stroked, not filled as a shape.
    EXPECT_EQ(p.pixel(25, 15).a, 0.0f);
}

TEST(Picture, StrokeBlendsOverWhatIsThere) {
    Picture p = Picture::filled(20, 20, glm::vec4(0, 0, 1, 1));
    const std::vector<glm::vec2> line{{0.0f, 10.0f}, {20.0f, 10.0f}};
    // Width 5 around y = 10 runs from 7.5 to 12.5, so rows 7 and 12 are half covered and mix red
    // with blue. The background is opaque, so alpha must stay 1 throughout.
    drawPolyline(p, line, 5.0f, red);  // edges fall mid-pixel
    EXPECT_EQ(p.pixel(5, 10), red);
    EXPECT_EQ(p.pixel(5, 2), glm::vec4(0, 0, 1, 1));
    bool mixed = false;
    for (int y = 0; y < 20; ++y) {
        glm::vec4 c = p.pixel(5, y);
        EXPECT_FLOAT_EQ(c.a, 1.0f);
        mixed |= c.r > 0.05f && c.b > 0.05f;
    }
    EXPECT_TRUE(mixed);
}

TEST(Picture, StrokesLeavingThePictureAndSinglePoints) {
    Picture p = Picture::filled(16, 16, clear);
    // The ends lie far outside, so the stroke has to be clipped to the picture while its middle
    // point still gets painted.
    const std::vector<glm::vec2> wild{{-50.0f, -50.0f}, {8.0f, 8.0f}, {200.0f, 3.0f}};
    drawPolyline(p, wild, 3.0f, red);
    EXPECT_EQ(p.pixel(8, 8), red);
    // A single point has no direction and is drawn as a round dot of radius 2.
    const std::vector<glm::vec2> dot{{4.0f, 12.0f}};
    drawPolyline(p, dot, 4.0f, red);
    EXPECT_EQ(p.pixel(4, 12), red);
    EXPECT_EQ(p.pixel(4, 15).a, 0.0f);
    drawPolyline(p, {}, 4.0f, red);  // nothing to draw, nothing happens
}

TEST(Picture, FitToPictureCentresAndKeepsAspect) {
    const std::vector<glm::vec2> stroke{{0.0f, 0.0f}, {2.0f, 1.0f}};
    // A margin of 10 leaves 80 by 80. The stroke is 2 by 1, so the scale is the smaller of 40 and
    // 80. That makes it 80 by 40, and centring puts y between 30 and 70.
    std::vector<glm::vec2> fitted = fitToPicture(stroke, 100, 100, 10.0f);
    ASSERT_EQ(fitted.size(), 2u);
    EXPECT_FLOAT_EQ(fitted[0].x, 10.0f);
    EXPECT_FLOAT_EQ(fitted[0].y, 30.0f);
    EXPECT_FLOAT_EQ(fitted[1].x, 90.0f);
    EXPECT_FLOAT_EQ(fitted[1].y, 70.0f);

    const std::vector<glm::vec2> vertical{{5.0f, 0.0f}, {5.0f, 4.0f}};
    // With no width, height alone sets the scale: 40 / 4 = 10, and x goes to the middle.
    fitted = fitToPicture(vertical, 100, 50, 5.0f);
    EXPECT_FLOAT_EQ(fitted[0].x, 50.0f);
    EXPECT_FLOAT_EQ(fitted[0].y, 5.0f);
    EXPECT_FLOAT_EQ(fitted[1].y, 45.0f);

    const std::vector<glm::vec2> one{{7.0f, 7.0f}};
    // A single point has no size to scale by, so it simply lands in the centre.
    EXPECT_EQ(fitToPicture(one, 64, 32, 4.0f).front(), glm::vec2(32.0f, 16.0f));
}

TEST(Picture, LibraryVersionsReplacements) {
    PictureLibrary library;
    EXPECT_EQ(library.find("1"), nullptr);
    library.add("1", Picture::filled(2, 2, red));
    std::uint64_t first = library.find("1")->version;
    library.add("1", Picture::filled(4, 4, red));
    EXPECT_GT(library.find("1")->version, first);
    EXPECT_EQ(library.find("1")->picture.width, 4);
}

TEST(Picture, LibraryKeepsOnlyTheWayToDrawAPictureAddedSo) {
    PictureLibrary library;
    int draws = 0;
    library.add("drawn", [&draws] {
        ++draws;
        return Picture::filled(3, 2, red);
    });
    const PictureLibrary::Entry* drawn = library.find("drawn");
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(drawn->empty());
    EXPECT_TRUE(drawn->picture.empty()) << "no pixels kept";
    EXPECT_EQ(draws, 0) << "drawn only when its pixels are asked for";
    // The second request draws again, so nothing is cached. The result may live in `scratch`,
    // which therefore has to outlast `pixels`.
    for (int time = 1; time <= 2; ++time) {
        Picture scratch;
        const Picture& pixels = drawn->pixels(scratch);
        EXPECT_EQ(draws, time);
        EXPECT_EQ(pixels.width, 3);
        EXPECT_EQ(pixels.rgba, Picture::filled(3, 2, red).rgba);
    }
    const std::uint64_t before = drawn->version;
    library.add("drawn", Picture::filled(1, 1, red));   // kept as pixels from now on
    drawn = library.find("drawn");
    EXPECT_GT(drawn->version, before);
    Picture unused;
    // Stored pixels come back by reference without a copy, so the scratch picture is not needed
    // and the old drawing function does not run again.
    EXPECT_EQ(&drawn->pixels(unused), &drawn->picture);
    EXPECT_EQ(draws, 2);
    library.add("none", Picture{});
    // A picture without pixels is still an entry that can be found, unlike an unknown name, which
    // gives null.
    EXPECT_TRUE(library.find("none")->empty());
}

} // namespace
} // namespace glyph
