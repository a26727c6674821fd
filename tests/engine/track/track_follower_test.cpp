/*
 * Runs a TrackFollower inside a small World and compares where it puts the runner with positions
 * worked out by hand. Course links one track to one runner; a test sets fields on the follower,
 * lets run step the world through fixed frames, then reads the track fraction and the runner's
 * transform. On the straight track a fraction times 100 is the z coordinate, which keeps the
 * expected numbers simple, while the bend shows whether offsets and facing turn with the path. The
 * fault tests at the end capture the log, because errors raised during a frame are reported there.
 */
#include "engine/track/track_follower.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace glyph {
namespace {

// Compares by straight-line distance, so the tolerance bounds the error of the three axes
// together. A NaN coordinate makes the distance NaN, the comparison is then false, and the check
// fails as it should.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    EXPECT_LE(glm::distance(actual, expected), tolerance) << "got (" << actual.x << ", " << actual.y << ", "
                                                          << actual.z << ") expected (" << expected.x << ", "
                                                          << expected.y << ", " << expected.z << ")";
}

// A straight 100-unit track along +z, raised and shifted so that every axis has a value of its own.
const std::vector<glm::vec3> kStraight{{3, 2, 0}, {3, 2, 100}};
// Starts along +z and ends heading along +x, flat.
const std::vector<glm::vec3> kBend{{0, 0, 0}, {0, 0, 10}, {10, 0, 20}, {20, 0, 20}};

// A track and one runner on it, built in code.
struct Course {
    // Holds the objects that the three pointers below refer to, so those pointers are of use only
    // while the objects are still in this world.
    World world;
    Track* track = nullptr;
    GameObject* runner = nullptr;
    TrackFollower* follower = nullptr;

    explicit Course(const std::vector<glm::vec3>& points) {
        track = &world.createObject("track").addComponent<Track>();
        track->points = points;
        // The fault tests search the log for this name, as in "aj/TrackFollower.update".
        runner = &world.createObject("aj");
        follower = &runner->addComponent<TrackFollower>();
        follower->track = follower->refTo(track);
    }
    // Advances by real time; the world turns it into game time through its time scale, so at scale
    // 0.5 one second here moves the runner for half a second.
    void run(double realSeconds, int fps = 60) {
        // The cast truncates, so adding 0.5 rounds to the nearest frame count: half a second at 60
        // fps gives 30.5 and then 30 frames. Without it a product just under a whole number would
        // lose a frame.
        const int frames = static_cast<int>(realSeconds * fps + 0.5);
        for (int i = 0; i < frames; ++i) world.frame(1.0 / fps);
    }
    glm::vec3 at() const { return runner->transform().position(); }
};

// --- moving along the track ------------------------------------------------------------------

TEST(TrackFollowerMotion, CoversFollowSpeedTimesGameTime) {
    // The expected distance is scale times speed times seconds: 0.5 x 5 x 1 gives 2.5 units, and 1
    // x 12 x 2 gives 24. A scale of 0 must leave the runner at the start.
    struct Case { float timeScale; float speed; double realSeconds; float expectedDistance; };
    for (const Case& c : {Case{1.f, 5.f, 1.0, 5.f}, Case{0.5f, 5.f, 1.0, 2.5f}, Case{2.f, 5.f, 1.0, 10.f},
                          Case{1.f, 12.f, 2.0, 24.f}, Case{0.f, 5.f, 1.0, 0.f}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " speed " << c.speed);
        Course course(kStraight);
        course.world.setTimeScale(c.timeScale);
        course.follower->followSpeed = c.speed;
        course.run(c.realSeconds);
        // The track is 100 units long, so 24 units is a fraction of 0.24.
        EXPECT_NEAR(course.follower->result(), c.expectedDistance / 100.0, 1e-5);
        expectNear(course.at(), {3, 2, c.expectedDistance}, 1e-3f);
    }
}

TEST(TrackFollowerMotion, StopsAtEitherEnd) {
    // Each run lasts longer than the way to the end. From 0.5 at speed 40 there are 50 units left
    // and 3 seconds would cover 120. From 0.999 only 0.1 unit is left and a frame covers about
    // 0.083, so the second frame would overshoot.
    struct Case { float speed; double start; double expected; glm::vec3 end; };
    for (const Case& c : {Case{40.f, 0.5, 1.0, {3, 2, 100}}, Case{-40.f, 0.5, 0.0, {3, 2, 0}},
                          Case{5.f, 0.999, 1.0, {3, 2, 100}}}) {
        SCOPED_TRACE(c.speed);
        Course course(kStraight);
        course.follower->followSpeed = c.speed;
        course.follower->position = c.start;
        course.run(3.0);
        // Compared exactly, because the end has to be reached as 0 or 1 itself and then held for
        // the remaining frames.
        EXPECT_EQ(course.follower->position, c.expected);
        EXPECT_EQ(course.follower->result(), c.expected);
        expectNear(course.at(), c.end, 1e-3f);
    }
}

// No frame runs here, so the clamping seen is done by result() itself and does not depend on an
// update having corrected the position first.
TEST(TrackFollowerMotion, ResultClampsAPositionSetOutOfRange) {
    Course course(kStraight);
    course.follower->position = 1.4;
    EXPECT_EQ(course.follower->result(), 1.0);
    course.follower->position = -0.3;
    EXPECT_EQ(course.follower->result(), 0.0);
}

// A bad value from a computation elsewhere must not leave the runner stuck for the rest of the race.
TEST(TrackFollowerMotion, ValuesThatAreNotNumbersDoNotStopTheRun) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The expected fractions follow from one second of running: a NaN position restarts from 0 and
    // covers 5 of 100 units, giving 0.05, while a NaN speed adds nothing to 0.3.
    struct Case { const char* what; double start; float speed; double after; };
    for (const Case& c : {Case{"a NaN position starts over", nan, 5.f, 0.05},
                          Case{"a NaN speed holds the place", 0.3, static_cast<float>(nan), 0.3},
                          Case{"an infinite speed gets to the end at once", 0.3, inf, 1.0}}) {
        SCOPED_TRACE(c.what);
        Course course(kStraight);
        course.follower->position = c.start;
        // Read before the first frame, so result() has to cope with a NaN position without help
        // from an update.
        EXPECT_FALSE(std::isnan(course.follower->result()));
        course.follower->followSpeed = c.speed;
        course.run(1.0);
        EXPECT_NEAR(course.follower->position, c.after, 1e-5);
        expectNear(course.at(), {3, 2, static_cast<float>(100 * c.after)}, 1e-3f);
    }
}

TEST(TrackFollowerMotion, DisabledOrInactiveFollowerStaysPut) {
    Course course(kStraight);
    course.follower->setPercent(0.2);
    const glm::vec3 before = course.at();

    course.follower->setEnabled(false);
    course.run(1.0);
    EXPECT_EQ(course.follower->position, 0.2);
    EXPECT_EQ(course.at(), before);

    // The follower is enabled again before its object is switched off, so the second half tests
    // the inactive object alone.
    course.follower->setEnabled(true);
    course.runner->setActive(false);
    course.run(1.0);
    EXPECT_EQ(course.follower->position, 0.2);
    EXPECT_EQ(course.at(), before);

    // Switched back on, it carries on from where it stood.
    course.runner->setActive(true);
    // One second at the default speed of 5 adds 0.05 to 0.2. Time spent switched off must not be
    // caught up, or the fraction would come out higher.
    course.run(1.0);
    EXPECT_NEAR(course.follower->position, 0.25, 1e-5);
}

// --- jumping and evaluating ------------------------------------------------------------------

TEST(TrackFollowerJump, SetPercentPlacesAtOnceAndClamps) {
    struct Case { double fraction; double expected; };
    for (const Case& c : {Case{0.5, 0.5}, Case{0.0, 0.0}, Case{1.7, 1.0}, Case{-0.2, 0.0}}) {
        SCOPED_TRACE(c.fraction);
        Course course(kStraight);
        // Differs from the default of 5, so the check below would notice a jump that reset the
        // speed.
        course.follower->followSpeed = 7;
        course.follower->setPercent(c.fraction);   // no frame has run
        EXPECT_EQ(course.follower->position, c.expected);
        expectNear(course.at(), {3, 2, static_cast<float>(100 * c.expected)}, 1e-3f);
        EXPECT_EQ(course.follower->followSpeed, 7.f);
        EXPECT_TRUE(course.follower->enabled());
    }
}

TEST(TrackFollowerJump, EvaluatePositionMovesNothing) {
    Course course(kStraight);
    // Lanes count from 0 and lane 1 is the centre line, so lane 2 lies one width to the right of
    // it.
    course.follower->lane = 2;
    course.follower->motionOffset = {0.5f, 1.f};
    course.follower->setPercent(0.1);
    const glm::vec3 before = course.at();
    // Lane 2 is one lane width (2.5) to the right; the offset adds 0.5 sideways and 1 up.
    expectNear(course.follower->evaluatePosition(0.8), {3 + 2.5f + 0.5f, 3, 80}, 1e-3f);
    EXPECT_EQ(course.at(), before);
    EXPECT_EQ(course.follower->position, 0.1);
}

// --- per-axis following ----------------------------------------------------------------------

TEST(TrackFollowerAxes, AnAxisThatIsOffKeepsWhatOtherCodeWrote) {
    struct Case { bool x, y, z; };
    for (const Case& c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false},
                          Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << c.y << c.z);
        Course course(kStraight);
        course.follower->followX = c.x;
        course.follower->followY = c.y;
        course.follower->followZ = c.z;
        // Each half second covers 5 units, so the fraction is 0.05 after the first run and 0.1
        // after the second, which is z 10 on the track.
        course.follower->followSpeed = 10;
        course.run(0.5);
        // Far from the track on each axis, so a followed axis and one left alone cannot be
        // mistaken for each other.
        const glm::vec3 written{-40, 60, -70};   // as physics or a behaviour would leave it
        course.runner->transform().setPosition(written);
        course.run(0.5);
        const glm::vec3 track{3, 2, 10};
        const glm::vec3 expected{c.x ? track.x : written.x, c.y ? track.y : written.y, c.z ? track.z : written.z};
        expectNear(course.at(), expected, 1e-3f);
        // The track position moves on whichever axes are followed.
        EXPECT_NEAR(course.follower->position, 0.1, 1e-5);
    }
}

// --- motion offset and lanes in the track's frame --------------------------------------------

TEST(TrackFollowerOffset, OffsetTurnsWithTheTrack) {
    Course course(kBend);
    course.follower->motionOffset = {1.5f, 0.8f};
    // At the start the track runs along +z: right is +x. At the end it runs along +x: right is -z.
    struct Case { double fraction; float lane; glm::vec3 offset; };
    for (const Case& c : {Case{0.0, 1.f, {1.5f, 0.8f, 0}}, Case{1.0, 1.f, {0, 0.8f, -1.5f}},
                          Case{1.0, 0.f, {0, 0.8f, -1.5f + 2.5f}}, Case{1.0, 2.f, {0, 0.8f, -1.5f - 2.5f}}}) {
        SCOPED_TRACE(testing::Message() << c.fraction << " lane " << c.lane);
        course.follower->lane = c.lane;
        // Subtracting the centre line leaves only the sideways and upward shift. At the end, lane
        // 0 gives z = -1.5 + 2.5 = 1, and lane 2 gives -1.5 - 2.5 = -4.
        const glm::vec3 centre = course.track->spline().positionAt(c.fraction);
        expectNear(course.follower->evaluatePosition(c.fraction) - centre, c.offset, 2e-3f);
    }
}

TEST(TrackFollowerOffset, MovingRunnerKeepsItsOffsetSquareToTheBend) {
    Course course(kBend);
    course.follower->motionOffset = {1.5f, 0.8f};
    course.follower->followSpeed = 4;
    const Spline& path = course.track->spline();
    // Six steps of half a second at speed 4 cover 12 units. The straight lines between the bend's
    // points already add up to about 34, so the runner is still on its way at the last step.
    for (int step = 0; step < 6; ++step) {
        course.run(0.5);
        const double f = course.follower->result();
        SCOPED_TRACE(f);
        // The heading below is taken from a point on either side of f, so f must lie strictly
        // inside the track.
        ASSERT_GT(f, 0.0);
        ASSERT_LT(f, 1.0);
        expectNear(course.at(), course.follower->evaluatePosition(f), 1e-4f);
        // Independent of the follower's own frame: the offset is square to the path's heading,
        // 0.8 up and 1.5 to the right of it.
        const glm::vec3 heading = glm::normalize(path.positionAt(f + 1e-4) - path.positionAt(f - 1e-4));
        const glm::vec3 offset = course.at() - path.positionAt(f);
        EXPECT_NEAR(glm::dot(offset, heading), 0.f, 2e-3f);
        EXPECT_NEAR(offset.y, 0.8f, 1e-4f);
        // Up cross heading points right: for a heading of +z it is +x. The bend is flat, so the
        // product has length 1 and the dot product is the sideways distance itself.
        EXPECT_NEAR(glm::dot(offset, glm::cross(glm::vec3(0, 1, 0), heading)), 1.5f, 2e-3f);
    }
}

// --- facing ----------------------------------------------------------------------------------

TEST(TrackFollowerFacing, FacesAlongTheTrackWithoutRoll) {
    // A climb along +z, then a flat bend toward +x.
    struct Case { std::vector<glm::vec3> points; double fraction; };
    // Rises 10 over 20, so the runner has to pitch up while its right axis stays level.
    const std::vector<glm::vec3> climb{{0, 0, 0}, {0, 10, 20}};
    for (const Case& c : {Case{climb, 0.5}, Case{kBend, 0.3}, Case{kBend, 1.0}}) {
        SCOPED_TRACE(c.fraction);
        Course course(c.points);
        course.follower->setPercent(c.fraction);
        const Transform& t = course.runner->transform();
        expectNear(t.forward(), course.track->spline().frameAt(c.fraction).forward, 1e-4f);
        EXPECT_NEAR(t.right().y, 0.f, 1e-5f);   // no roll: the runner stays upright
        // An upside-down runner would also have a level right axis; this rules it out.
        EXPECT_GT(t.up().y, 0.f);
    }
}

TEST(TrackFollowerFacing, FaceTrackOffLeavesTheRotationAlone) {
    Course course(kBend);
    course.follower->faceTrack = false;
    const glm::quat turned = glm::angleAxis(1.f, glm::vec3(0, 1, 0));
    course.runner->transform().setRotation(turned);
    course.follower->followSpeed = 10;
    course.run(1.0);
    // Shows that the follower did run, since a follower that stood still would leave the rotation
    // alone too.
    EXPECT_GT(course.follower->position, 0.2);
    // For unit quaternions a dot product of 1 means the same rotation.
    EXPECT_NEAR(glm::dot(course.runner->transform().rotation(), turned), 1.f, 1e-6f);
}

// --- configuration faults --------------------------------------------------------------------

TEST(TrackFollowerFaults, EmptyTrackIsReportedAndMovesNothing) {
    // Built by hand because Course would link a track, and this follower must have none.
    World world;
    GameObject& runner = world.createObject("aj");
    auto& follower = runner.addComponent<TrackFollower>();
    runner.transform().setPosition({1, 2, 3});
    Log::Capture log;
    world.frame(1.0 / 60);
    // The error thrown in update does not escape world.frame; it is logged once under the object,
    // component and method where it happened.
    EXPECT_EQ(log.count("MissingReference in aj/TrackFollower.update"), 1) << log.text();
    EXPECT_EQ(runner.transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(follower.position, 0.0);
    // Called directly rather than from a frame, so the exception reaches the caller.
    EXPECT_THROW(follower.evaluatePosition(0.5), MissingReference);
    EXPECT_THROW(follower.setPercent(0.5), MissingReference);
}

TEST(TrackFollowerFaults, RemovedTrackReadsAsEmpty) {
    Course course(kStraight);
    course.run(0.5);
    course.world.remove(course.track->gameObject());
    course.world.frame(1.0 / 60);   // the removal takes effect at the end of this frame
    // Taken after the removal frame, in which the follower could still use the track and move.
    const glm::vec3 before = course.at();
    Log::Capture log;
    course.run(0.5);
    // Half a second is 30 frames and each one logs the error again, so repeats are not folded
    // together.
    EXPECT_EQ(log.count("MissingReference in aj/TrackFollower.update"), 30);
    EXPECT_EQ(course.at(), before);
}

} // namespace
} // namespace glyph
