/*
 * Builds track paths from control points and checks what a caller can measure on them: positions
 * and frames at a fraction, total length, and the way back from a distance or a point in space to
 * a fraction. The tests rest on one contract, that a fraction is a share of arc length, so
 * fraction times length() is the distance travelled. Where the right fraction for a point is not
 * known beforehand, a test asks nearestFraction() and feeds the answer to positionAt(), so the two
 * are checked together. Straight tracks give exact expected numbers, while an uneven winding
 * course, loops and degenerate inputs cover the rest.
 */
#include "engine/track/spline.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace glyph {
namespace {

// A winding course of about 530 units: bends both ways, climbs and drops, and control points
// spaced very unevenly (5 units next to 50), which is where a naive table goes wrong.
std::vector<glm::vec3> windingCourse() {
    // No two neighbouring points are equal and no chord is vertical. The duplicate test expects
    // these exact points back from controlPoints(), and the frame test expects up.y to stay above
    // zero, so keep both properties when editing the list.
    return {{0, 0, 0},     {0, 0, 40},   {15, 2, 80},  {30, 5, 100}, {10, 3, 150}, {-20, 0, 190},
            {-25, 0, 260}, {0, 4, 300},  {5, 4, 305},  {20, 0, 360}, {0, 0, 420},  {0, 0, 470}};
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    // The bound is inclusive, so a tolerance of 0 demands an exact match. A NaN coordinate makes
    // the distance NaN, which fails the comparison instead of slipping through.
    EXPECT_LE(glm::distance(actual, expected), tolerance) << "got (" << actual.x << ", " << actual.y << ", "
                                                          << actual.z << ") expected (" << expected.x << ", "
                                                          << expected.y << ", " << expected.z << ")";
}

void expectOrthonormal(const TrackFrame& frame) {
    for (const glm::vec3& axis : {frame.forward, frame.right, frame.up}) {
        // A failed ASSERT leaves this helper but not the calling test, which carries on with its
        // next check.
        ASSERT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
        EXPECT_NEAR(glm::length(axis), 1.0f, 1e-5f);
    }
    // Three right angles do not tell a frame from its mirror image. The handedness is pinned by
    // the tests that expect right on +x when forward is +z and up is +y.
    EXPECT_NEAR(glm::dot(frame.forward, frame.right), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(frame.forward, frame.up), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(frame.right, frame.up), 0.0f, 1e-5f);
}

// --- straight track --------------------------------------------------------------------------

TEST(SplineStraight, TwoPointsMakeAStraightLineWithEvenPace) {
    const Spline track({{0, 0, 0}, {0, 0, 10}});
    EXPECT_NEAR(track.length(), 10.0, 1e-9);
    struct Case { double fraction; glm::vec3 expected; };
    // On a 10-unit line the fraction times 10 is the expected z, so an uneven pace would show at
    // 0.25 or 0.9 even if both ends were right.
    for (const Case& c : {Case{0.0, {0, 0, 0}}, Case{0.25, {0, 0, 2.5f}}, Case{0.5, {0, 0, 5}},
                          Case{0.9, {0, 0, 9}}, Case{1.0, {0, 0, 10}}}) {
        SCOPED_TRACE(c.fraction);
        expectNear(track.positionAt(c.fraction), c.expected, 1e-5f);
    }
}

TEST(SplineStraight, FrameFacesAlongTheTrackWithLanesOnX) {
    const Spline track({{0, 0, 0}, {0, 0, 10}});
    for (double fraction : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE(fraction);
        const TrackFrame frame = track.frameAt(fraction);
        expectNear(frame.position, track.positionAt(fraction), 1e-6f);
        expectNear(frame.forward, {0, 0, 1}, 1e-6f);
        expectNear(frame.right, {1, 0, 0}, 1e-6f);
        expectNear(frame.up, {0, 1, 0}, 1e-6f);
    }
}

TEST(SplineStraight, DiagonalTwoPointTrackIsStraightToo) {
    const Spline track({{1, 2, 3}, {4, 2, 7}});    // 3-4-5 triangle
    EXPECT_NEAR(track.length(), 5.0, 1e-9);
    // The offset from start to end is (3, 0, 4), so 0.6 of the way is (2.8, 2, 5.4), and dividing
    // the offset by its length 5 gives the forward (0.6, 0, 0.8) expected below.
    expectNear(track.positionAt(0.6), {1 + 0.6f * 3, 2, 3 + 0.6f * 4}, 1e-5f);
    expectNear(track.frameAt(0.6).forward, {0.6f, 0, 0.8f}, 1e-6f);
}

TEST(SplineStraight, FractionsAreClampedToTheEnds) {
    const Spline track({{0, 0, 0}, {0, 0, 10}});
    struct Case { double fraction; glm::vec3 expected; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN counts as the start. It needs its own case because comparisons with NaN are false, so a
    // plain std::clamp would hand it through unchanged.
    for (const Case& c : {Case{-0.5, {0, 0, 0}}, Case{-1e-12, {0, 0, 0}}, Case{-inf, {0, 0, 0}}, Case{nan, {0, 0, 0}},
                          Case{1.0 + 1e-12, {0, 0, 10}}, Case{7.0, {0, 0, 10}}, Case{inf, {0, 0, 10}}}) {
        SCOPED_TRACE(c.fraction);
        expectNear(track.positionAt(c.fraction), c.expected, 1e-6f);
        expectNear(track.frameAt(c.fraction).position, c.expected, 1e-6f);
        // Beyond an end the frame keeps the direction of the track there, so it stays usable and
        // does not collapse to zero.
        expectNear(track.frameAt(c.fraction).forward, {0, 0, 1}, 1e-6f);
    }
}

// --- curved track ----------------------------------------------------------------------------

TEST(SplineCurve, PassesThroughEveryControlPoint) {
    const Spline track(windingCourse());
    for (const glm::vec3& point : windingCourse()) {
        SCOPED_TRACE(point.z);
        // The fraction of an inner control point depends on the arc length before it, so it is
        // looked up. If the curve missed the point, the nearest position would still lie off it
        // and the distance would exceed the tolerance.
        expectNear(track.positionAt(track.nearestFraction(point)), point, 1e-3f);
    }
    expectNear(track.positionAt(0.0), windingCourse().front(), 1e-5f);
    // Looser than at the start because floats near 470 are about 0.00003 apart, while the start
    // lies at zero.
    expectNear(track.positionAt(1.0), windingCourse().back(), 1e-4f);
}

// The textbook pyramid of blends for one centripetal Catmull-Rom piece from p1 to p2, with knot
// gaps sqrt(|p(i+1) - p(i)|); s runs from 0 (at p1) to 1 (at p2).
glm::dvec3 centripetalPoint(const std::vector<glm::dvec3>& p, double s) {
    // Neighbouring points must differ, or two knots coincide and blend() divides by zero. For the
    // points of the test below, the chords of about 3.61, 46.57 and 2.24 give knots at about 0,
    // 1.90, 8.72 and 10.22.
    const double t0 = 0.0;
    const double t1 = t0 + std::sqrt(glm::distance(p[0], p[1]));
    const double t2 = t1 + std::sqrt(glm::distance(p[1], p[2]));
    const double t3 = t2 + std::sqrt(glm::distance(p[2], p[3]));
    const double t = t1 + s * (t2 - t1);
    // Gives a at t = ta and b at t = tb. Outside that range it extrapolates along the same line,
    // which a1 and a3 need because t lies between t1 and t2.
    auto blend = [t](const glm::dvec3& a, const glm::dvec3& b, double ta, double tb) {
        return (tb - t) / (tb - ta) * a + (t - ta) / (tb - ta) * b;
    };
    const glm::dvec3 a1 = blend(p[0], p[1], t0, t1), a2 = blend(p[1], p[2], t1, t2), a3 = blend(p[2], p[3], t2, t3);
    const glm::dvec3 b1 = blend(a1, a2, t0, t2), b2 = blend(a2, a3, t1, t3);
    // At s = 0, t equals t1, so a1, a2 and therefore b1 are all p1 and b1 gets the full weight. At
    // s = 1 the same happens with p2, so the piece meets both of its points.
    return blend(b1, b2, t1, t2);
}

// Unevenly spaced points, where a uniform or chordal curve would swing visibly elsewhere.
TEST(SplineCurve, FollowsTheCentripetalCurveBetweenInnerPoints) {
    // Of the three pieces, the middle one has a given neighbour on both sides, and
    // centripetalPoint() needs exactly those four points.
    const std::vector<glm::dvec3> points = {{0, 0, 0}, {2, 0, 3}, {30, 4, 40}, {31, 4, 42}};
    const Spline track({glm::vec3(points[0]), glm::vec3(points[1]), glm::vec3(points[2]), glm::vec3(points[3])});
    for (double s : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        SCOPED_TRACE(s);
        // s follows the knots and not the arc length, so it cannot be passed to positionAt() as a
        // fraction. Going through nearestFraction() compares the shape of the curve and leaves its
        // pace to the other tests.
        const glm::vec3 expected(centripetalPoint(points, s));
        expectNear(track.positionAt(track.nearestFraction(expected)), expected, 1e-4f);
    }
}

TEST(SplineCurve, EqualFractionStepsCoverEqualDistances) {
    const Spline track(windingCourse());
    constexpr int steps = 2000;                           // about a quarter unit apart
    const double step = track.length() / steps;
    for (int i = 0; i < steps; ++i) {
        // The gap is a straight chord, slightly shorter than the arc between the samples. For a
        // step of 0.265 on a bend of radius R the shortfall is about 0.0008 / R², so it stays
        // under the tolerance for bends wider than one unit.
        const double gap = glm::distance(track.positionAt(double(i) / steps), track.positionAt(double(i + 1) / steps));
        ASSERT_NEAR(gap, step, 1e-3) << "between samples " << i << " and " << i + 1;
    }
}

// Walking the curve in tiny steps measures the true arc length up to each fraction; the point at
// fraction f must sit within a millimetre of f * length along it.
TEST(SplineCurve, FractionIsTheArcLengthPointWithinAMillimetre) {
    const Spline track(windingCourse());
    ASSERT_GT(track.length(), 500.0);
    constexpr int steps = 40000;
    double walked = 0.0;
    double worst = 0.0;
    // Sums are kept in double so that adding 40000 steps of about 0.013 units does not pile up
    // float rounding.
    glm::dvec3 previous(track.positionAt(0.0));
    for (int i = 1; i <= steps; ++i) {
        const double fraction = double(i) / steps;
        const glm::dvec3 current(track.positionAt(fraction));
        walked += glm::distance(previous, current);
        previous = current;
        // Keeps the worst error of the whole walk, so an error that cancels out before the end
        // still counts. At the last step the fraction is 1, which compares the full walked
        // distance with length() itself.
        worst = std::max(worst, std::abs(walked - fraction * track.length()));
    }
    EXPECT_LT(worst, 1e-3);
}

TEST(SplineCurve, FrameIsOrthonormalWithLevelRightAndForwardAlongTheMotion) {
    const Spline track(windingCourse());
    for (int i = 0; i <= 50; ++i) {
        const double fraction = i / 50.0;
        SCOPED_TRACE(fraction);
        const TrackFrame frame = track.frameAt(fraction);
        expectOrthonormal(frame);
        EXPECT_NEAR(frame.right.y, 0.0f, 1e-6f);       // lanes stay level on slopes
        // A level right still permits an upside-down frame, and this rules that out.
        EXPECT_GT(frame.up.y, 0.0f);
        // The probe is 0.01 units expressed as a fraction. Inside the track the two samples span
        // 0.02 units around the point; at either end the clamping below makes it a one-sided
        // difference over 0.01.
        const double probe = 0.01 / track.length();
        const glm::vec3 ahead = track.positionAt(std::min(fraction + probe, 1.0));
        const glm::vec3 behind = track.positionAt(std::max(fraction - probe, 0.0));
        expectNear(frame.forward, glm::normalize(ahead - behind), 1e-3f);
    }
}

TEST(SplineCurve, EndTangentsFollowTheEndChords) {
    const std::vector<glm::vec3> points = windingCourse();
    const Spline track(points);
    // The first and last chords of this course both run along +z, so the expected forward is (0,
    // 0, 1) at both ends, although the track bends in between.
    expectNear(track.frameAt(0.0).forward, glm::normalize(points[1] - points[0]), 1e-6f);
    const std::size_t last = points.size() - 1;
    expectNear(track.frameAt(1.0).forward, glm::normalize(points[last] - points[last - 1]), 1e-6f);
}

TEST(SplineCurve, VerticalStretchesKeepAFiniteFrame) {
    struct Case { const char* name; std::vector<glm::vec3> points; };
    // On a vertical stretch forward has no horizontal part, so a level right cannot be derived
    // from it: the cross product with the world's up is zero, and normalizing that would give NaN.
    const std::vector<Case> cases = {
        {"straight up", {{0, 0, 0}, {0, 10, 0}}},
        {"straight down", {{0, 10, 0}, {0, 0, 0}}},
        {"climb into a wall", {{0, 0, 0}, {0, 0, 10}, {0, 10, 10}, {0, 20, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Spline track(c.points);
        for (double fraction : {0.0, 0.5, 1.0}) {
            const TrackFrame frame = track.frameAt(fraction);
            expectOrthonormal(frame);
        }
        // The last chord is vertical in all three cases, so fraction 1.0 is the place where each
        // one needs the fallback direction.
        expectNear(track.frameAt(1.0).right, {1, 0, 0}, 1e-6f);   // lanes stay on x going up or down
    }
}

// --- distances and nearest points ------------------------------------------------------------

TEST(SplineDistance, FractionAtDistanceRoundTripsThroughPositions) {
    const Spline straight({{0, 0, 0}, {0, 0, 600}});
    struct Case { double distance; double expectedFraction; };
    // Distances outside the track clamp to its ends: -3 gives 0 and 750 gives 1. Inside, 5 units
    // of 600 is a fraction of about 0.00833.
    for (const Case& c : {Case{0, 0}, Case{5, 5 / 600.0}, Case{123.4, 123.4 / 600.0}, Case{600, 1},
                          Case{-3, 0}, Case{750, 1}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(straight.fractionAtDistance(c.distance), c.expectedFraction, 1e-12);
        expectNear(straight.positionAt(straight.fractionAtDistance(c.distance)),
                   {0, 0, float(std::clamp(c.distance, 0.0, 600.0))}, 1e-4f);
    }

    const Spline curve(windingCourse());
    for (double distance : {0.0, 0.7, 99.9, 250.0, 401.3, curve.length()}) {
        SCOPED_TRACE(distance);
        const double fraction = curve.fractionAtDistance(distance);
        // Fraction and distance are proportional on curves too, so multiplying back must return
        // the distance almost to double precision. The check below passes through a float position
        // and a search, hence its wider tolerance.
        EXPECT_NEAR(fraction * curve.length(), distance, 1e-9);
        EXPECT_NEAR(curve.nearestFraction(curve.positionAt(fraction)) * curve.length(), distance, 1e-3);
    }
}

// A runner at 5 units/s and 60 frames/s advances 1/12 unit a frame; on a 600-unit track every
// such step must show up as motion, not as a stall followed by a jump.
TEST(SplineDistance, TinyFrameStepsMoveTheRunnerSmoothly) {
    // The middle control point sits at fraction 0.5, exactly where the loop starts, so the first
    // steps leave from a joint between two pieces.
    const Spline track({{0, 0, 0}, {0, 0, 300}, {0, 0, 600}});
    // One frame is 1/12 of 600 units, a fraction of about 0.000139. A hundred of them cover about
    // 8.3 units, from z = 300 to roughly 308.
    const double perFrame = track.fractionAtDistance(5.0 / 60.0);
    for (double fraction = 0.5; fraction < 0.5 + 100 * perFrame; fraction += perFrame) {
        const float gap = glm::distance(track.positionAt(fraction), track.positionAt(fraction + perFrame));
        ASSERT_NEAR(gap, 5.0 / 60.0, 1e-4);
    }
}

TEST(SplineNearest, FindsTheClosestPointOnAndOffThePath) {
    const Spline straight({{0, 0, 0}, {0, 0, 10}});
    struct Case { const char* name; glm::vec3 point; double expected; };
    // On a line along z, sideways and upward offsets do not change the answer: (3, 0, 4) belongs
    // to z = 4 and so to 0.4. Points before or past the line settle on its ends.
    for (const Case& c : {Case{"on the path", {0, 0, 4}, 0.4}, Case{"beside it", {3, 0, 4}, 0.4},
                          Case{"above it", {0, 2, 7.5f}, 0.75}, Case{"before the start", {1, 0, -5}, 0.0},
                          Case{"past the end", {-1, 1, 25}, 1.0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(straight.nearestFraction(c.point), c.expected, 1e-6);
    }
}

TEST(SplineNearest, PointsInTheSideLanesMapBackToTheirFraction) {
    const Spline track(windingCourse());
    for (int i = 1; i < 40; ++i) {
        const double fraction = i / 40.0;
        SCOPED_TRACE(fraction);
        const TrackFrame frame = track.frameAt(fraction);
        for (float lane : {-1.5f, 0.0f, 1.5f}) {
            // The offset is perpendicular to forward, so the frame's own position remains the
            // closest one as long as the offset is small against the bend radius and no other
            // stretch comes nearer.
            const glm::vec3 point = frame.position + lane * frame.right + 0.5f * frame.up;
            EXPECT_NEAR(track.nearestFraction(point) * track.length(), fraction * track.length(), 1e-3);
        }
    }
}

// A long track that winds back over itself (a hairpin: two stretches side by side) and climbs:
// the search passes over most of the path by boxes around pieces of it, and must still find the
// nearest point, on whichever stretch it lies, as near as any point of the path.
TEST(SplineNearest, OnALongWindingTrackNoPointOfThePathIsNearer) {
    std::vector<glm::vec3> points;
    // The outward leg zigzags between x = -6 and 6 and rises from y = 0 to 8. The return leg below
    // runs back at x = 35 to 45 and y = 9, its control points at least 29 units away in x.
    for (int i = 0; i <= 40; ++i) points.push_back({(i % 2 ? 6.0f : -6.0f), 0.2f * i, 30.0f * i});
    for (int i = 40; i >= 0; --i) points.push_back({40.0f + (i % 2 ? 5.0f : -5.0f), 9.0f, 30.0f * i + 7.0f});
    const Spline track(points);
    constexpr int kSamples = 100000;
    std::vector<glm::vec3> dense;
    // The path is over 2400 units long, so the samples lie a few hundredths of a unit apart.
    for (int i = 0; i <= kSamples; ++i) dense.push_back(track.positionAt(double(i) / kSamples));
    std::uint32_t seed = 12345;
    auto next = [&] {
        // The fixed seed gives the same sequence on each run, and the unsigned product wraps by
        // definition. Dropping the low 8 bits leaves 24, which a float holds exactly, so the
        // result lies in [0, 1).
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int n = 0; n < 150; ++n) {
        // The ranges reach past the path on all sides: x from -30 to 70, y from -5 to 20, z from
        // -40 to 1260. That puts points between the legs as well as beyond their ends.
        const glm::vec3 point(-30 + 100 * next(), -5 + 25 * next(), -40 + 1300 * next());
        float nearest = std::numeric_limits<float>::infinity();
        for (const glm::vec3& d : dense) nearest = std::min(nearest, glm::distance(d, point));
        // Distances are compared, not fractions, since two spots far apart on the path can be
        // almost equally near. The check is one-sided because the true nearest point may lie
        // between two samples and beat them all.
        const float found = glm::distance(track.positionAt(track.nearestFraction(point)), point);
        ASSERT_LE(found, nearest + 1e-3f) << "at " << point.x << ", " << point.y << ", " << point.z;
    }
}

// A long straight track: the search passes over its pieces by the boxes around runs of them and
// around runs of those runs (about 16 and 256 units of this track), and a point beside the path
// at a seam between two runs, at either end, or beyond an end still finds its own place.
TEST(SplineNearest, PointsAtTheSeamsOfThePiecesAndAtTheEndsFindTheirPlace) {
    const Spline straight({{0, 0, 0}, {0, 0, 1000}});
    // The expected fractions below are z / 1000, so a wrong length would make them meaningless,
    // and the test stops here.
    ASSERT_NEAR(straight.length(), 1000.0, 1e-6);
    struct Case { float z; double expected; };
    std::vector<Case> cases = {{0, 0}, {1000, 1}, {-0.01f, 0}, {-40, 0}, {1000.01f, 1}, {1300, 1}};
    // Each seam is tried just before, on and just after, so a piece wrongly skipped on either side
    // shows up as a jump in the result.
    for (float seam : {16.0f, 256.0f, 512.0f, 768.0f, 992.0f})
        for (float off : {-0.01f, 0.0f, 0.01f}) cases.push_back({seam + off, (seam + off) / 1000.0});
    // The offsets have no z part, so the expected fraction stays the same on the path, close
    // beside it and several units away.
    for (const Case& c : cases)
        for (glm::vec3 beside : {glm::vec3(0, 0, 0), glm::vec3(2.5f, 0.3f, 0), glm::vec3(-4, 6, 0)}) {
            SCOPED_TRACE(testing::Message() << "z " << c.z << ", beside " << beside.x << ", " << beside.y);
            EXPECT_NEAR(straight.nearestFraction(beside + glm::vec3(0, 0, c.z)) * 1000.0, c.expected * 1000.0, 1e-4);
        }
}

// --- closed loops ----------------------------------------------------------------------------

TEST(SplineClosed, LoopMeetsItselfSmoothly) {
    const std::vector<glm::vec3> square = {{0, 0, 0}, {20, 0, 20}, {0, 0, 40}, {-20, 0, 20}};
    const Spline loop(square, true);
    const Spline open(square);
    EXPECT_TRUE(loop.closed());
    // The closing chord from (-20, 0, 20) to (0, 0, 0) is about 28.3 units. The margin of 20
    // leaves room for the end pieces to bend differently in the open track.
    EXPECT_GT(loop.length(), open.length() + 20.0);  // the closing stretch is about 28 units
    expectNear(loop.positionAt(0.0), square.front(), 1e-5f);
    expectNear(loop.positionAt(1.0), square.front(), 1e-4f);
    // Equal positions alone would allow a kink at the start point; equal directions rule it out.
    // The open track would fail here, since its first and last chords point in opposite
    // directions.
    expectNear(loop.frameAt(0.0).forward, loop.frameAt(1.0).forward, 1e-5f);
    for (const glm::vec3& point : square) expectNear(loop.positionAt(loop.nearestFraction(point)), point, 1e-3f);
}

TEST(SplineClosed, RepeatedStartPointAndTooFewPoints) {
    // The loop closes itself, so a last point equal to the first would add a stretch of zero
    // length. It is dropped, leaving 4 of the 5 points and the same length as the plain square.
    const Spline repeated({{0, 0, 0}, {20, 0, 20}, {0, 0, 40}, {-20, 0, 20}, {0, 0, 0}}, true);
    EXPECT_EQ(repeated.controlPoints().size(), 4u);
    EXPECT_NEAR(repeated.length(), Spline({{0, 0, 0}, {20, 0, 20}, {0, 0, 40}, {-20, 0, 20}}, true).length(), 1e-9);

    const Spline twoPoints({{0, 0, 0}, {0, 0, 10}}, true);    // no loop through two points: stays a line
    EXPECT_FALSE(twoPoints.closed());
    EXPECT_NEAR(twoPoints.length(), 10.0, 1e-9);
}

// --- degenerate input ------------------------------------------------------------------------

TEST(SplineDegenerate, EmptyAndSinglePointTracksStandStill) {
    struct Case { const char* name; Spline track; glm::vec3 expected; };
    const std::vector<Case> cases = {
        {"default", Spline(), {0, 0, 0}},
        {"no points", Spline(std::vector<glm::vec3>{}), {0, 0, 0}},
        {"one point", Spline({{3, 1, 7}}), {3, 1, 7}},
        {"one point repeated", Spline({{3, 1, 7}, {3, 1, 7}, {3, 1, 7}}, true), {3, 1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.track.length(), 0.0);
        for (double fraction : {-1.0, 0.0, 0.5, 1.0, 2.0}) {
            // Zero tolerance: with nothing to interpolate, the point itself must come back
            // unchanged.
            expectNear(c.track.positionAt(fraction), c.expected, 0.0f);
            const TrackFrame frame = c.track.frameAt(fraction);
            expectNear(frame.position, c.expected, 0.0f);
            // There is no direction to follow, yet callers still get a full set of unit axes and
            // not zeros or NaN.
            expectOrthonormal(frame);
        }
        // With a length of zero, dividing the distance by it would give infinity, so the answer
        // has to be a plain 0.
        EXPECT_EQ(c.track.fractionAtDistance(5.0), 0.0);
        EXPECT_EQ(c.track.nearestFraction({1, 2, 3}), 0.0);
    }
}

TEST(SplineDegenerate, DuplicatePointsAreDropped) {
    const std::vector<glm::vec3> clean = windingCourse();
    std::vector<glm::vec3> stuttered;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        // Points 0, 3, 6 and 9 appear three times, turning 12 points into 20. This covers runs
        // longer than a pair and a repeated first point; the pair below covers a repeated last
        // one.
        const int copies = i % 3 == 0 ? 3 : 1;
        for (int k = 0; k < copies; ++k) stuttered.push_back(clean[i]);
    }
    const Spline track(stuttered), reference(clean);
    // Exact equality: dropping copies must neither move nor reorder the points that remain.
    EXPECT_EQ(track.controlPoints(), clean);
    EXPECT_NEAR(track.length(), reference.length(), 1e-9);
    for (double fraction : {0.0, 0.13, 0.5, 0.77, 1.0}) {
        SCOPED_TRACE(fraction);
        expectNear(track.positionAt(fraction), reference.positionAt(fraction), 1e-6f);
        expectOrthonormal(track.frameAt(fraction));
    }

    const Spline pair({{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {0, 0, 10}});
    EXPECT_EQ(pair.controlPoints().size(), 2u);
    EXPECT_NEAR(pair.length(), 10.0, 1e-9);
    expectNear(pair.positionAt(0.5), {0, 0, 5}, 1e-5f);
}

// What is made from a path (a track's ribbon) is kept while the path has the same serial: a
// copy keeps it, and a path built again, even through the same points, has a new one.
TEST(SplineSerial, CopiesKeepItAndEveryBuiltPathHasItsOwn) {
    const Spline first({{0, 0, 0}, {0, 0, 10}});
    const Spline again({{0, 0, 0}, {0, 0, 10}});
    Spline copy = first;
    EXPECT_EQ(copy.serial(), first.serial());
    EXPECT_NE(again.serial(), first.serial());
    EXPECT_NE(first.serial(), Spline().serial()) << "an empty path has no points to share";
    // Assignment takes over the serial along with the path, so the one copied from first earlier
    // is replaced.
    copy = again;
    EXPECT_EQ(copy.serial(), again.serial());
}

} // namespace
} // namespace glyph
