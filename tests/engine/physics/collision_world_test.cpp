/*
 * Checks the collision world through ray casts, per-layer change stamps, trigger entries and
 * sweeps, then its handling of bad input, of being moved and of a long row of colliders. The
 * table-driven tests build a new world for each row, put a question to it or change it, and
 * compare the answer with the row. Colliders are placed in row order, so an expected index leads
 * to the id the world gave. Overlap updates have memory: beginOverlaps returns the pairs that
 * began since the call before, so the number and order of those calls are part of what a test
 * says.
 */
#include "engine/physics/collision_world.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace glyph::physics {
namespace {

using Pairs = std::vector<std::pair<ColliderId, ColliderId>>;

// Test names from the case descriptions, so a failure names the case.
constexpr auto kCaseName = [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest takes letters, digits and underscores in these names and wants them unique within
    // a suite, so two descriptions must not differ in punctuation alone. "trigger and solid body"
    // becomes trigger_and_solid_body. The cast keeps isalnum defined where char is signed.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
};
// Failures print a case by its description.
template <class Case>
    requires requires(const Case& c) { std::string(c.name); }
// GoogleTest finds this overload by the namespace of the case type. The constraint limits it to
// types with a name that makes a string, leaving other values to the library's own printing.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Used for distances, points, normals and sweep fractions alike. For a fraction it is looser in
// length: 0.002 of a 10 unit fall is 0.02 units.
constexpr float kTolerance = 2e-3f;

// The size is the full edge length: a unit box at z = 5 has its near face at 4.5.
ShapeDesc box(glm::vec3 size = glm::vec3(1), glm::vec3 center = glm::vec3(0)) {
    return {.kind = ShapeKind::Box, .center = center, .size = size};
}
ShapeDesc sphere(float radius) { return {.kind = ShapeKind::Sphere, .radius = radius}; }
// The height includes both caps. Radius 0.5 and height 2 reach from -1 to 1 around the centre,
// with the cap centres at -0.5 and 0.5.
ShapeDesc capsule(float radius, float height, glm::vec3 center = glm::vec3(0)) {
    return {.kind = ShapeKind::Capsule, .center = center, .radius = radius, .height = height};
}

// A positive quarter turn about y takes +x to -z, which decides where an off-centre shape ends up.
glm::quat aroundY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
glm::quat aroundZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

// The quaternion constructor takes w first, so (1, 0, 0, 0) is no rotation.
Pose at(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0), glm::vec3 scale = glm::vec3(1)) {
    return {position, rotation, scale};
}

// One collider as a test case lays it out.
struct Placed {
    // The tables fill these fields by position, so a new field belongs at the end, with a default.
    ShapeDesc shape;
    Pose pose;
    bool trigger = false;
    int layer = 0;
    bool hasBody = false;
    bool enabled = true;
};

// A collider is enabled when added, so setEnabled changes something here just for rows that ask
// for a disabled one.
ColliderId place(CollisionWorld& world, const Placed& p) {
    ColliderId id = world.add(p.shape, p.pose, p.trigger, p.layer, p.hasBody);
    world.setEnabled(id, p.enabled);
    return id;
}

// The ids come back in the order of the list; the expected indices in the ray and sweep tables
// rely on it.
std::vector<ColliderId> placeAll(CollisionWorld& world, const std::vector<Placed>& colliders) {
    std::vector<ColliderId> ids;
    for (const Placed& p : colliders) ids.push_back(place(world, p));
    return ids;
}

void expectNear(glm::vec3 actual, glm::vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// ---- ray casts ----

constexpr int kNoHit = -1;

struct RayCase {
    const char* name;
    std::vector<Placed> colliders;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    std::uint32_t layerMask;
    int expected;            // index into colliders, or kNoHit
    // Rows that expect no hit leave the distance and the normal at their defaults, since the test
    // returns before comparing them.
    float distance = 0;
    glm::vec3 normal{0};
};

const glm::vec3 kForward{0, 0, 1};
// The square root of one half: both the distance from a unit box's centre to its edge when turned
// by 45 degrees, and each component of a unit normal at that angle.
const float kDiagonal = 0.70710678f;

const RayCase kRayCases[] = {
    {"nearest of several, whatever the order they were added",
     {{box(), at({0, 0, 15})}, {box(), at({0, 0, 5})}, {box(), at({0, 0, 10})}},
     {0, 0, 0}, kForward, 100, kDefaultRaycastMask, 1, 4.5f, {0, 0, -1}},
    {"a box beyond the length limit is missed",
     {{box(), at({0, 0, 5})}}, {0, 0, 0}, kForward, 4.4f, kDefaultRaycastMask, kNoHit},
    {"a box just within the length limit is hit",
     {{box(), at({0, 0, 5})}}, {0, 0, 0}, kForward, 4.6f, kDefaultRaycastMask, 0, 4.5f, {0, 0, -1}},
    {"the direction need not be a unit vector",
     {{box(), at({0, 0, 5})}}, {0, 0, 0}, {0, 0, 7}, 20, kDefaultRaycastMask, 0, 4.5f, {0, 0, -1}},
    {"an infinite length has no limit",
     {{box(), at({0, 0, 5000})}}, {0, 0, 0}, {0.f, 0.f, 1.f}, std::numeric_limits<float>::infinity(),
     kDefaultRaycastMask, 0, 4999.5f, {0, 0, -1}},
    {"the largest float length has no limit either",
     {{box(), at({3, 0, 5})}}, {0, 0, 0}, {0.6f, 0, 0.8f}, std::numeric_limits<float>::max(),
     kDefaultRaycastMask, 0, 5.625f, {0, 0, -1}},
    {"a NaN length hits nothing",
     {{box(), at({0, 0, 5})}}, {0, 0, 0}, kForward, std::numeric_limits<float>::quiet_NaN(),
     kDefaultRaycastMask, kNoHit},
    {"a zero direction hits nothing",
     {{box(), at({0, 0, 0})}}, {0, 0, -5}, {0, 0, 0}, 20, kDefaultRaycastMask, kNoHit},
    {"layer 2 is passed through by default",
     {{box(), at({0, 0, 5}), false, 2}, {box(), at({0, 0, 10})}},
     {0, 0, 0}, kForward, 100, kDefaultRaycastMask, 1, 9.5f, {0, 0, -1}},
    {"layer 2 is hit when the mask asks for it",
     {{box(), at({0, 0, 5}), false, 2}, {box(), at({0, 0, 10})}},
     {0, 0, 0}, kForward, 100, ~0u, 0, 4.5f, {0, 0, -1}},
    {"only layers in the mask are hit",
     {{box(), at({0, 0, 5}), false, 9}, {box(), at({0, 0, 10}), false, 31}},
     {0, 0, 0}, kForward, 100, 1u << 31, 1, 9.5f, {0, 0, -1}},
    {"triggers are hit",
     {{box(), at({0, 0, 10})}, {box(), at({0, 0, 5}), true}},
     {0, 0, 0}, kForward, 100, kDefaultRaycastMask, 1, 4.5f, {0, 0, -1}},
    {"a rotated box is hit on its turned face",
     {{box(), at({0, 0, 5}, aroundY(45))}},
     {0.3f, 0, 0}, kForward, 100, kDefaultRaycastMask, 0, 5 - kDiagonal + 0.3f, {kDiagonal, 0, -kDiagonal}},
    {"a box is scaled per axis",
     {{box(), at({0, 0, 10}, glm::quat(1, 0, 0, 0), {1, 1, 4})}},
     {0, 0, 0}, kForward, 100, kDefaultRaycastMask, 0, 8, {0, 0, -1}},
    {"the shape centre is scaled and turned with the object",
     {{box(glm::vec3(1), {1, 0, 0}), at({0, 0, 10}, aroundY(90), glm::vec3(2))}},
     {0, 0, 0}, kForward, 100, kDefaultRaycastMask, 0, 7, {0, 0, -1}},
    {"a sphere takes its largest scale",
     {{sphere(0.5f), at({0, 0, 10}, glm::quat(1, 0, 0, 0), {1, 3, 2})}},
     {0, 0, 0}, kForward, 100, kDefaultRaycastMask, 0, 8.5f, {0, 0, -1}},
    {"a capsule stretched along y is hit on its raised cap",
     {{capsule(0.5f, 2), at({0, 0, 10}, glm::quat(1, 0, 0, 0), {1, 3, 1})}},
     {0, 2.9f, 0}, kForward, 100, kDefaultRaycastMask, 0, 9.7f, {0, 0.8f, -0.6f}},
    {"an unscaled capsule is missed above its cap",
     {{capsule(0.5f, 2), at({0, 0, 10})}}, {0, 2.9f, 0}, kForward, 100, kDefaultRaycastMask, kNoHit},
    {"a capsule turned onto its side is hit on its end cap",
     {{capsule(0.5f, 2), at({0, 0, 10}, aroundZ(90))}},
     {0.8f, 0, 0}, kForward, 100, kDefaultRaycastMask, 0, 9.6f, {0.6f, 0, -0.8f}},
};

class RaycastTest : public testing::TestWithParam<RayCase> {};

TEST_P(RaycastTest, FindsTheExpectedHit) {
    const RayCase& c = GetParam();
    CollisionWorld world;
    std::vector<ColliderId> ids = placeAll(world, c.colliders);

    std::optional<RayHit> hit = world.raycast(c.origin, c.direction, c.maxDistance, c.layerMask);

    // A row without a hit ends here, because its index of -1 must not reach the list of ids.
    if (c.expected == kNoHit) {
        EXPECT_FALSE(hit.has_value());
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, ids[c.expected]);
    EXPECT_NEAR(hit->distance, c.distance, kTolerance);
    expectNear(hit->normal, c.normal, "normal");
    // The distance is measured in world units whatever the length of the direction, hence the
    // normalising. It would give NaN for a zero direction, but that row has already returned.
    expectNear(hit->point, c.origin + glm::normalize(c.direction) * c.distance, "point");
}

INSTANTIATE_TEST_SUITE_P(Cases, RaycastTest, testing::ValuesIn(kRayCases),
                         kCaseName);

// One collider is changed step by step and a ray is cast straight after each change, with no
// overlap update in between: rays must see a change at once.
TEST(Raycast, FollowsPoseLayerAndRemoval) {
    CollisionWorld world;
    // At x = 5 the wall stands beside the ray along z, so the first ray misses; the new pose then
    // puts its near face at 7.5.
    ColliderId wall = world.add(box(), at({5, 0, 5}), false, 0, false);
    EXPECT_FALSE(world.raycast({0, 0, 0}, kForward, 20));

    world.setPose(wall, at({0, 0, 8}));
    ASSERT_TRUE(world.raycast({0, 0, 0}, kForward, 20));
    EXPECT_NEAR(world.raycast({0, 0, 0}, kForward, 20)->distance, 7.5f, kTolerance);

    world.setLayer(wall, kIgnoreRaycastLayer);
    EXPECT_FALSE(world.raycast({0, 0, 0}, kForward, 20));
    // Back on layer 0, so that the next miss can come from the disabling alone.
    world.setLayer(wall, 0);

    world.setEnabled(wall, false);
    EXPECT_FALSE(world.raycast({0, 0, 0}, kForward, 20));
    world.setEnabled(wall, true);
    EXPECT_TRUE(world.raycast({0, 0, 0}, kForward, 20));

    world.remove(wall);
    EXPECT_FALSE(world.raycast({0, 0, 0}, kForward, 20));
}

// What can change a ray's hit on a layer moves that layer's change stamp, and only that layer's:
// a reader may keep a ray's answer while the stamp of the layers it meets stays.
struct StampCase {
    const char* name;
    std::function<void(CollisionWorld&, ColliderId ground, ColliderId other)> change;
    // The test checks these both ways: a stamp that moves without being expected to fails just as
    // one that stays.
    bool groundMoves, otherMoves;   // the stamps of layer 9 (the ground's) and of layer 0
};

// Setting a pose counts as a change even when the pose is the same, whereas enabling an enabled
// collider or keeping its layer does not. A change of layer moves the stamps of the old layer and
// the new one, since rays on either can now answer differently.
const StampCase kStampCases[] = {
    {"a ray and an overlap update", [](CollisionWorld& w, ColliderId, ColliderId) {
         // The swept box is added on layer 3, so that adding it touches neither of the layers
         // being watched; the ray, the update and the sweep themselves must leave the stamps
         // alone.
         w.raycast({0, 5, 0}, {0, -1, 0}, 10, 1u << 9);
         w.beginOverlaps();
         w.sweep(w.add(box(), at({0, 40, 0}), false, 3, true), {0, -1, 0});
     }, false, false},
    {"a collider added on the ground's layer", [](CollisionWorld& w, ColliderId, ColliderId) { w.add(box(), at({0, 2, 0}), false, 9, false); }, true, false},
    {"the ground moved", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setPose(g, at({0, 1, 0})); }, true, false},
    {"the ground set to the pose it has", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setPose(g, at({0, 0, 0})); }, true, false},
    {"the ground grown", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setPose(g, at({0, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(3))); }, true, false},
    {"the ground reshaped", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setShape(g, sphere(2)); }, true, false},
    {"the ground turned off", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setEnabled(g, false); }, true, false},
    {"the ground turned on as it was", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setEnabled(g, true); }, false, false},
    {"the ground a trigger", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setTrigger(g, true); }, true, false},
    {"the ground given a body", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setHasBody(g, true); }, true, false},
    {"the ground moved to the other's layer", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setLayer(g, 0); }, true, true},
    {"the ground kept on its layer", [](CollisionWorld& w, ColliderId g, ColliderId) { w.setLayer(g, 9); }, false, false},
    {"the ground removed", [](CollisionWorld& w, ColliderId g, ColliderId) { w.remove(g); }, true, false},
    {"the other moved", [](CollisionWorld& w, ColliderId, ColliderId o) { w.setPose(o, at({4, 1, 0})); }, false, true},
    {"the other removed", [](CollisionWorld& w, ColliderId, ColliderId o) { w.remove(o); }, false, true},
};

class ChangeStampTest : public testing::TestWithParam<StampCase> {};

TEST_P(ChangeStampTest, MovesWithWhatCanChangeARayOnTheLayer) {
    CollisionWorld world;
    const ColliderId ground = world.add(box({10, 1, 10}), at({0, 0, 0}), false, 9, false);
    const ColliderId other = world.add(box(), at({4, 0, 0}), false, 0, false);
    // Stamps are compared for being equal or not; nothing here relies on their size or order.
    const std::uint64_t groundBefore = world.changeStamp(1u << 9), otherBefore = world.changeStamp(1u << 0);
    // The stamp of a mask with two layers has to move when either layer's does, which is what a
    // reader whose ray meets both depends on.
    const std::uint64_t bothBefore = world.changeStamp((1u << 9) | (1u << 0));
    GetParam().change(world, ground, other);
    EXPECT_EQ(world.changeStamp(1u << 9) != groundBefore, GetParam().groundMoves);
    EXPECT_EQ(world.changeStamp(1u << 0) != otherBefore, GetParam().otherMoves);
    EXPECT_EQ(world.changeStamp((1u << 9) | (1u << 0)) != bothBefore, GetParam().groundMoves || GetParam().otherMoves);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeStampTest, testing::ValuesIn(kStampCases), kCaseName);

TEST(ChangeStamp, TwoWorldsNeverShowTheSameStamp) {
    CollisionWorld first;
    first.add(box(), at({0, 0, 0}), false, 9, false);
    // The empty mask is included: even a stamp that covers no layer must differ from the others
    // collected here.
    std::vector<std::uint64_t> seen{first.changeStamp(1u << 9), first.changeStamp(0)};
    CollisionWorld second;   // as the first was before its collider came
    seen.push_back(second.changeStamp(1u << 9));
    second.add(box(), at({0, 0, 0}), false, 9, false);
    seen.push_back(second.changeStamp(1u << 9));
    CollisionWorld moved = std::move(first);
    EXPECT_EQ(moved.changeStamp(1u << 9), seen[0]) << "a moved world keeps its stamps";
    // Sorting puts equal stamps side by side, so finding no equal neighbours proves all four
    // distinct.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// ---- trigger overlaps ----

// Who is reported when two overlapping colliders have these flags: each (trigger, other) entry
// needs a trigger on the first side and a body on the second.
struct FlagCase {
    const char* name;
    bool triggerA, bodyA, triggerB, bodyB;
    Pairs expected;   // in terms of ids 1 (A) and 2 (B)
};

// When both colliders are triggers with bodies, each is the trigger of one entry and the other of
// the second, so one overlap gives {1, 2} and {2, 1}.
const FlagCase kFlagCases[] = {
    {"trigger and solid body", true, false, false, true, {{1, 2}}},
    {"solid body and trigger", false, true, true, false, {{2, 1}}},
    {"neither has a body", true, false, false, false, {}},
    {"two triggers without bodies", true, false, true, false, {}},
    {"two solid bodies", false, true, false, true, {}},
    {"trigger and a trigger with a body", true, false, true, true, {{1, 2}}},
    {"two triggers with bodies, one entry per trigger", true, true, true, true, {{1, 2}, {2, 1}}},
};

class OverlapFlagsTest : public testing::TestWithParam<FlagCase> {};

TEST_P(OverlapFlagsTest, ReportsTheRightSides) {
    const FlagCase& c = GetParam();
    CollisionWorld world;
    // The table writes its pairs with the ids 1 and 2, so the test first makes sure that a new
    // world hands out exactly those.
    ASSERT_EQ(world.add(box(), at({0, 0, 0}), c.triggerA, 0, c.bodyA), 1u);
    // Unit boxes half a unit apart overlap plainly, which leaves the flags to decide the result.
    ASSERT_EQ(world.add(box(), at({0.5f, 0, 0}), c.triggerB, 0, c.bodyB), 2u);

    EXPECT_EQ(world.beginOverlaps(), c.expected);
    EXPECT_EQ(world.beginOverlaps(), Pairs{}) << "an overlap is reported once";
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlapFlagsTest, testing::ValuesIn(kFlagCases),
                         kCaseName);

TEST(Overlap, EntersOnceAndAgainAfterSeparating) {
    CollisionWorld world;
    ColliderId gate = world.add(box(glm::vec3(2)), at({0, 0, 0}), true, 0, false);
    ColliderId runner = world.add(capsule(0.5f, 2), at({10, 0, 0}), false, 0, true);

    struct Step { float x; Pairs expected; };
    // The gate reaches to x = 1 and the runner's radius is 0.5, so they part beyond 1.5. The steps
    // must stay in this order: 0.7 and 0 report nothing because 0.5 already did, and 1.2 reports
    // because the step to 10 ended the overlap.
    const Step steps[] = {
        {10, {}}, {0.5f, {{gate, runner}}}, {0.7f, {}}, {0, {}}, {10, {}}, {1.2f, {{gate, runner}}},
    };
    for (const Step& step : steps) {
        world.setPose(runner, at({step.x, 0, 0}));
        EXPECT_EQ(world.beginOverlaps(), step.expected) << "runner at x = " << step.x;
    }
}

TEST(Overlap, SeveralEntriesComeSortedByTriggerThenOther) {
    CollisionWorld world;
    // Runners and gates are added in turn so that their ids interleave, and the sorted result is
    // not simply the order of adding. The two gates overlap as well but neither has a body, and
    // the two runners are both solid, so those pairs stay out.
    ColliderId runnerA = world.add(capsule(0.5f, 2), at({0, 0, 0}), false, 0, true);
    ColliderId gateA = world.add(box(glm::vec3(4)), at({0, 0, 0}), true, 0, false);
    ColliderId runnerB = world.add(capsule(0.5f, 2), at({1, 0, 0}), false, 0, true);
    // Layer 8 differs from the runners' layer 0, and the entries still come: layers do not filter
    // overlaps.
    ColliderId gateB = world.add(sphere(3), at({0, 0, 0}), true, 8, false);

    EXPECT_EQ(world.beginOverlaps(), (Pairs{{gateA, runnerA}, {gateA, runnerB}, {gateB, runnerA}, {gateB, runnerB}}));
}

// Shapes whose bounding boxes overlap: only the exact shapes decide.
struct ExactCase {
    const char* name;
    Placed trigger;
    Placed body;
    bool overlaps;
};

// With the trigger lacking a body and the body being solid, a pair made by these two helpers can
// be reported one way round and no other.
Placed asTrigger(ShapeDesc shape, Pose pose) { return {shape, pose, true, 0, false}; }
Placed asBody(ShapeDesc shape, Pose pose) { return {shape, pose, false, 0, true}; }

// The box turned by 45 degrees fills |x| + |z| <= 0.707. A box at (1, 0, 1) has its nearest corner
// at (0.5, 0.5), sum 1, so it stays outside; at 0.8 the corner is (0.3, 0.3), sum 0.6, inside. A
// sphere at (0.9, 0.9) is 0.566 from the box corner, more than its radius of 0.5, and at 0.8 it is
// 0.424 away. The capsule rows repeat those two distances with the lower cap centre, 0.5 below the
// capsule's own.
const ExactCase kExactCases[] = {
    {"box beside the corner of a turned box", asTrigger(box(), at({0, 0, 0}, aroundY(45))),
     asBody(box(), at({1, 0, 1})), false},
    {"box into the corner of a turned box", asTrigger(box(), at({0, 0, 0}, aroundY(45))),
     asBody(box(), at({0.8f, 0, 0.8f})), true},
    {"sphere beside a box corner", asTrigger(box(), at({0, 0, 0})), asBody(sphere(0.5f), at({0.9f, 0.9f, 0})), false},
    {"sphere a hair's breadth off a box face", asTrigger(box(), at({0, 0, 0})),
     asBody(sphere(0.5f), at({1.01f, 0, 0})), false},
    {"sphere over a box corner", asTrigger(box(), at({0, 0, 0})), asBody(sphere(0.5f), at({0.8f, 0.8f, 0})), true},
    {"capsule cap beside a box edge", asTrigger(box(), at({0, 0, 0})),
     asBody(capsule(0.5f, 2), at({0.9f, 1.4f, 0})), false},
    {"capsule cap over a box edge", asTrigger(box(), at({0, 0, 0})),
     asBody(capsule(0.5f, 2), at({0.8f, 1.3f, 0})), true},
};

class OverlapExactTest : public testing::TestWithParam<ExactCase> {};

TEST_P(OverlapExactTest, UsesTheShapesNotTheirBounds) {
    const ExactCase& c = GetParam();
    CollisionWorld world;
    ColliderId trigger = place(world, c.trigger);
    ColliderId body = place(world, c.body);

    // No overlap means an empty result, not an entry marked as missing.
    EXPECT_EQ(world.beginOverlaps(), (c.overlaps ? Pairs{{trigger, body}} : Pairs{}));
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlapExactTest, testing::ValuesIn(kExactCases),
                         kCaseName);

TEST(Overlap, SlidingOutOfAnOverlapEndsIt) {
    // Contact points kept from an earlier update must not keep a pair alive once the shapes part,
    // though their bounds still overlap.
    CollisionWorld world;
    ColliderId gate = world.add(box(), at({0, 0, 0}, aroundY(45)), true, 0, false);
    // The turned gate's edge reaches z = 0.707 and the ball reaches back to 0.4, so they overlap.
    ColliderId ball = world.add(sphere(0.5f), at({0, 0, 0.9f}), false, 0, true);
    ASSERT_EQ(world.beginOverlaps(), (Pairs{{gate, ball}}));

    // The ball's centre is now (1.5 - 0.707) / 1.414 = 0.56 from the slanting face, just over its
    // radius, while its bounds start at 0.25, well within the gate's 0.707.
    world.setPose(ball, at({0.75f, 0, 0.75f}));   // bounds still overlap, shapes do not
    EXPECT_EQ(world.beginOverlaps(), Pairs{});
    world.setPose(ball, at({0, 0, 0.9f}));
    // A second report at the old place shows that the update before really ended the pair; had it
    // been kept, nothing would come.
    EXPECT_EQ(world.beginOverlaps(), (Pairs{{gate, ball}}));
}

// Changes to an overlapping pair that end the overlap without a report; re-entering reports again.
struct EndCase {
    const char* name;
    std::function<void(CollisionWorld&, ColliderId trigger, ColliderId body)> change;
    // True where the pair overlaps again after the change and so counts as a new entry.
    bool reportedAfterwards;
};

// Disabling forgets the pair at once, so switching a body off and on between two updates reports
// it again, though no update saw it disabled. The row that disables the trigger for one update
// runs that update itself and drops its result. A change of layer leaves the pair as it was, hence
// no new entry.
const EndCase kEndCases[] = {
    {"body disabled", [](CollisionWorld& w, ColliderId, ColliderId b) { w.setEnabled(b, false); }, false},
    {"trigger disabled", [](CollisionWorld& w, ColliderId t, ColliderId) { w.setEnabled(t, false); }, false},
    {"body removed", [](CollisionWorld& w, ColliderId, ColliderId b) { w.remove(b); }, false},
    {"trigger removed", [](CollisionWorld& w, ColliderId t, ColliderId) { w.remove(t); }, false},
    {"body disabled and enabled again before the next update",
     [](CollisionWorld& w, ColliderId, ColliderId b) { w.setEnabled(b, false); w.setEnabled(b, true); }, true},
    {"trigger disabled for one update",
     [](CollisionWorld& w, ColliderId t, ColliderId) { w.setEnabled(t, false); w.beginOverlaps(); w.setEnabled(t, true); },
     true},
    {"body loses its body", [](CollisionWorld& w, ColliderId, ColliderId b) { w.setHasBody(b, false); }, false},
    {"trigger becomes solid", [](CollisionWorld& w, ColliderId t, ColliderId) { w.setTrigger(t, false); }, false},
    {"layer changes do not matter", [](CollisionWorld& w, ColliderId t, ColliderId) { w.setLayer(t, 13); }, false},
};

class OverlapEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(OverlapEndTest, EndsSilently) {
    const EndCase& c = GetParam();
    CollisionWorld world;
    ColliderId trigger = world.add(box(), at({0, 0, 0}), true, 0, false);
    ColliderId body = world.add(box(), at({0.5f, 0, 0}), false, 0, true);
    // The pair has to be reported first, or an empty result after the change would prove nothing.
    ASSERT_EQ(world.beginOverlaps(), (Pairs{{trigger, body}}));

    c.change(world, trigger, body);

    EXPECT_EQ(world.beginOverlaps(), (c.reportedAfterwards ? Pairs{{trigger, body}} : Pairs{}));
    // Holds for the rows that report again too: the renewed entry is also given once.
    EXPECT_EQ(world.beginOverlaps(), Pairs{});
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlapEndTest, testing::ValuesIn(kEndCases),
                         kCaseName);

TEST(Overlap, DisabledBeforeTheUpdateIsNeverReported) {
    CollisionWorld world;
    world.add(box(), at({0, 0, 0}), true, 0, false);
    ColliderId body = world.add(box(), at({0.5f, 0, 0}), false, 0, true);
    // Both colliders already overlap when added, but entries are worked out in beginOverlaps, so
    // disabling before the first update leaves nothing to report.
    world.setEnabled(body, false);
    EXPECT_EQ(world.beginOverlaps(), Pairs{});
}

// Changes that make a trigger and a body overlap which did not before: each takes effect at the
// next update.
struct StartCase {
    const char* name;
    Placed trigger;
    Placed other;
    // Called after one update has found nothing, with the ids of the row's two colliders in their
    // order.
    std::function<void(CollisionWorld&, ColliderId trigger, ColliderId other)> change;
};

// The gate ends at x = 0.5 and the far body starts at 1, a gap of 0.5 for the changes to close.
// Both must stay above the table that copies them, as objects at this level are initialised in the
// order they are written.
const Placed kGate = asTrigger(box(), at({0, 0, 0}));
const Placed kFarBody = asBody(box(), at({1.5f, 0, 0}));

// Moving the body to 0.9 brings its face to 0.4, inside the gate. Growing or scaling the gate to 3
// takes its face to 1.5, and shifting its centre by 1 makes it span 0.5 to 1.5; both pass the
// body's face at 1.
const StartCase kStartCases[] = {
    {"body moved in", kGate, kFarBody,
     [](CollisionWorld& w, ColliderId, ColliderId o) { w.setPose(o, at({0.9f, 0, 0})); }},
    {"trigger shape grown", kGate, kFarBody,
     [](CollisionWorld& w, ColliderId t, ColliderId) { w.setShape(t, box(glm::vec3(3))); }},
    {"trigger shape moved by its centre", kGate, kFarBody,
     [](CollisionWorld& w, ColliderId t, ColliderId) { w.setShape(t, box(glm::vec3(1), {1, 0, 0})); }},
    {"trigger scaled up", kGate, kFarBody,
     [](CollisionWorld& w, ColliderId t, ColliderId) { w.setPose(t, at({0, 0, 0}, glm::quat(1, 0, 0, 0), {3, 1, 1})); }},
    {"overlapping collider gains a body", kGate, asTrigger(box(), at({0.5f, 0, 0})),
     [](CollisionWorld& w, ColliderId, ColliderId o) { w.setHasBody(o, true); }},
    {"overlapping solid becomes a trigger", {box(), at({0, 0, 0})}, asBody(box(), at({0.5f, 0, 0})),
     [](CollisionWorld& w, ColliderId t, ColliderId) { w.setTrigger(t, true); }},
    {"disabled trigger enabled", {box(), at({0, 0, 0}), true, 0, false, false}, asBody(box(), at({0.5f, 0, 0})),
     [](CollisionWorld& w, ColliderId t, ColliderId) { w.setEnabled(t, true); }},
};

class OverlapStartTest : public testing::TestWithParam<StartCase> {};

TEST_P(OverlapStartTest, EntersAtTheNextUpdate) {
    const StartCase& c = GetParam();
    CollisionWorld world;
    ColliderId trigger = place(world, c.trigger);
    ColliderId other = place(world, c.other);
    // An empty first update proves that the entry below comes from the change and not from the
    // starting layout.
    ASSERT_EQ(world.beginOverlaps(), Pairs{});

    c.change(world, trigger, other);

    EXPECT_EQ(world.beginOverlaps(), (Pairs{{trigger, other}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlapStartTest, testing::ValuesIn(kStartCases),
                         kCaseName);

// ---- sweeps ----

// A runner-sized capsule (radius 0.5, height 2) dropping onto a floor whose top is at y = 0.5.
struct SweepCase {
    const char* name;
    std::vector<Placed> others;
    Placed mover;
    glm::vec3 delta;
    int expected;            // index into others, or kNoHit
    // The share of delta covered at first contact, from 0 to 1, not a length.
    float fraction = 0;
    glm::vec3 normal{0};
};

// One unit thick around y = 0, so the top is at 0.5. The runner's lowest point starts at 5 - 1 =
// 4, and a fall of 10 meets the floor after 3.5, at fraction 0.35.
const Placed kFloor{box({10, 1, 10}), at({0, 0, 0}), false, 9};
const Placed kRunner = asBody(capsule(0.5f, 2), at({0, 5, 0}));
const glm::vec3 kFall{0, -10, 0};
const glm::vec3 kUp{0, 1, 0};

// The other fractions work the same way. The box at y = 2 has its top at 2.5, 1.5 below the
// runner, giving 0.15. A centre raised by 1 adds a unit to the fall, giving 0.45, and doubling the
// height lowers the bottom to 3, giving 0.25. The short fall of 3 ends before the 3.5 it would
// need. The sideways runner's front at 0.5 has 4 units to the wall's face at 4.5, giving 0.4.
// Unlike rays, sweeps pass through triggers and heed no ignored layer.
const SweepCase kSweepCases[] = {
    {"falling capsule lands on the floor", {kFloor}, kRunner, kFall, 0, 0.35f, kUp},
    {"a trigger in the way is passed through", {asTrigger(box({2, 1, 2}), at({0, 2.5f, 0})), kFloor}, kRunner,
     kFall, 1, 0.35f, kUp},
    {"a disabled box in the way is passed through", {{box({2, 1, 2}), at({0, 2.5f, 0}), false, 0, false, false}, kFloor},
     kRunner, kFall, 1, 0.35f, kUp},
    {"the nearer of two solids stops it", {kFloor, {box(), at({0, 2, 0})}}, kRunner, kFall, 1, 0.15f, kUp},
    {"a floor on the ray-ignored layer still stops it", {{box({10, 1, 10}), at({0, 0, 0}), false, 2}}, kRunner,
     kFall, 0, 0.35f, kUp},
    {"a short fall does not reach the floor", {kFloor}, kRunner, {0, -3, 0}, kNoHit},
    {"the shape centre lifts the capsule", {kFloor}, asBody(capsule(0.5f, 2, {0, 1, 0}), at({0, 5, 0})), kFall, 0,
     0.45f, kUp},
    {"a stretched capsule reaches further down", {kFloor},
     asBody(capsule(0.5f, 2), at({0, 5, 0}, glm::quat(1, 0, 0, 0), {1, 2, 1})), kFall, 0, 0.25f, kUp},
    {"running sideways into a wall", {{box({1, 4, 4}), at({5, 1.5f, 0})}}, asBody(capsule(0.5f, 2), at({0, 1.5f, 0})),
     {10, 0, 0}, 0, 0.4f, {-1, 0, 0}},
    {"moving away from the floor hits nothing", {kFloor}, kRunner, {0, 10, 0}, kNoHit},
    {"a zero move hits nothing", {kFloor}, asBody(capsule(0.5f, 2), at({0, 1.5f, 0})), {0, 0, 0}, kNoHit},
    {"a disabled mover hits nothing", {kFloor}, {capsule(0.5f, 2), at({0, 5, 0}), false, 0, true, false}, kFall,
     kNoHit},
};

class SweepTest : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, StopsAtTheFirstSolid) {
    const SweepCase& c = GetParam();
    CollisionWorld world;
    std::vector<ColliderId> ids = placeAll(world, c.others);
    // The mover comes after the others and is kept out of their list, so the expected index cannot
    // name it.
    ColliderId mover = place(world, c.mover);

    std::optional<SweepHit> hit = world.sweep(mover, c.delta);

    if (c.expected == kNoHit) {
        EXPECT_FALSE(hit.has_value());
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, ids[c.expected]);
    EXPECT_NEAR(hit->fraction, c.fraction, kTolerance);
    expectNear(hit->normal, c.normal, "normal");
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepTest, testing::ValuesIn(kSweepCases),
                         kCaseName);

TEST(Sweep, CapsuleComesToRestOnTheFloor) {
    // How a falling body uses the sweep: move by the hit fraction, and the next sweep finds it resting.
    CollisionWorld world;
    ColliderId floor = place(world, kFloor);
    ColliderId runner = place(world, kRunner);

    std::optional<SweepHit> landing = world.sweep(runner, kFall);
    ASSERT_TRUE(landing.has_value());
    // A sweep reports without moving anything; the caller has to set the new pose. Here that is y
    // = 5 - 10 * 0.35 = 1.5, which puts the capsule's bottom on the floor at 0.5.
    world.setPose(runner, at(glm::vec3(0, 5, 0) + kFall * landing->fraction));

    std::optional<SweepHit> resting = world.sweep(runner, kFall);
    ASSERT_TRUE(resting.has_value());
    EXPECT_EQ(resting->collider, floor);
    // Pushing further into a surface already touched is a hit at fraction 0, not a miss, so a
    // falling body keeps finding its ground.
    EXPECT_NEAR(resting->fraction, 0, kTolerance);
    // The same contact does not block a move along the surface; otherwise a runner standing on the
    // floor could not run.
    EXPECT_FALSE(world.sweep(runner, {3, 0, 0})) << "sliding along the floor touches nothing new";
}

// ---- bookkeeping ----

TEST(CollisionWorld, RejectsUnknownIdsAndBadValues) {
    CollisionWorld world;
    ColliderId id = world.add(box(), at({0, 0, 0}), false, 0, false);

    // Layers are bits of a 32 bit mask, so 0 to 31 are valid and both neighbours of that range are
    // refused.
    EXPECT_THROW(world.add(box(), at({0, 0, 0}), false, 32, false), std::invalid_argument);
    EXPECT_THROW(world.add(box(), at({0, 0, 0}), false, -1, false), std::invalid_argument);
    EXPECT_THROW(world.add(box({1, -1, 1}), at({0, 0, 0}), false, 0, false), std::invalid_argument);
    EXPECT_THROW(world.setLayer(id, 40), std::invalid_argument);
    EXPECT_THROW(world.setShape(id, sphere(-1)), std::invalid_argument);
    // The refused calls left no half-made collider behind: the one valid box is still the only
    // one.
    EXPECT_EQ(world.size(), 1u);

    world.remove(id);
    EXPECT_EQ(world.size(), 0u);
    // An id that is no longer known gives out_of_range, while a bad value gives invalid_argument,
    // so callers can tell the two apart.
    EXPECT_THROW(world.remove(id), std::out_of_range);
    EXPECT_THROW(world.setPose(id, at({1, 0, 0})), std::out_of_range);
    EXPECT_THROW(world.sweep(id, kFall), std::out_of_range);
    EXPECT_NE(world.add(box(), at({0, 0, 0}), false, 0, false), id) << "ids are not reused";
}

TEST(CollisionWorld, KeepsWorkingAfterAMove) {
    CollisionWorld original;
    ColliderId wall = original.add(box(), at({0, 0, 5}), false, 0, false);
    ColliderId gate = original.add(box(), at({0, 0, 0}), true, 0, false);
    ColliderId runner = original.add(capsule(0.5f, 2), at({0.5f, 0, 0}), false, 0, true);

    // From here on the moved-from world is left alone; the ids it gave out must mean the same
    // colliders in the new one.
    CollisionWorld world = std::move(original);

    // The ray starts at z = 2, beyond the gate and the runner near the origin, so the wall is the
    // one thing ahead of it.
    ASSERT_TRUE(world.raycast({0, 0, 2}, kForward, 10));
    EXPECT_EQ(world.raycast({0, 0, 2}, kForward, 10)->collider, wall);
    // No update ran before the move, so the overlap that existed all along is reported as new
    // here.
    EXPECT_EQ(world.beginOverlaps(), (Pairs{{gate, runner}}));
    EXPECT_EQ(world.size(), 3u);
}

// A level's worth of pieces in a row along the track, added one after another as a level loads
// them. Once the collision world has filed them with what stands still (and built that store
// again, balanced), rays, sweeps and trigger entries still find each piece, and so they do for
// pieces moved, removed and added after that.
TEST(CollisionWorld, FindsEachPieceOfALongRow) {
    CollisionWorld world;
    constexpr int kPieces = 600;
    // Unit boxes every 3 units leave gaps of 2, so a ray across the row at one piece's z can meet
    // that piece alone.
    auto z = [](int piece) { return 3.f * float(piece); };
    std::vector<ColliderId> pieces;
    auto addPieces = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Numbering goes on from the size of the list, so a second call continues the row
            // where the first one ended.
            const int piece = int(pieces.size());
            pieces.push_back(world.add(box(), at({0, 0, z(piece)}), piece % 10 == 5, 0, false));
        }
    };
    addPieces(kPieces);
    // At x = 10 the runner is clear of the row, and also beyond the end of the rays across it,
    // which stop at x = 5.
    ColliderId runner = world.add(capsule(0.5f, 2), at({10, 0, 0}), false, 0, true);
    // Several updates with nothing moving, as the pieces would get in a running level; none may
    // report an entry.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(world.beginOverlaps().empty());

    auto rayAcross = [&](float atZ) { return world.raycast({-5, 0, atZ}, {1, 0, 0}, 10); };
    auto expectHit = [&](int piece, float atZ) {
        auto hit = rayAcross(atZ);
        // A failed ASSERT leaves this lambda, not the test, so the remaining pieces are still
        // checked and the message has to name the piece.
        ASSERT_TRUE(hit.has_value()) << "piece " << piece;
        EXPECT_EQ(hit->collider, pieces[static_cast<std::size_t>(piece)]) << "piece " << piece;
        EXPECT_NEAR(hit->distance, 4.5f, kTolerance) << "piece " << piece;
    };
    // Both ends of the row and its middle, each with a neighbour.
    for (int piece : {0, 1, 299, 300, 598, 599}) expectHit(piece, z(piece));

    // Piece 305 is a trigger, so the runner can stand inside it and is reported, while its solid
    // neighbours are more than a unit away.
    world.setPose(runner, at({0, 0, z(305)}));   // every tenth piece from the fifth is a trigger
    EXPECT_EQ(world.beginOverlaps(), (Pairs{{pieces[305], runner}}));
    // The trigger around the runner does not stop it. Its front is at z(305) + 0.5 and piece 306
    // begins at z(305) + 2.5, so it travels 2 of 10 units, fraction 0.2.
    auto sweep = world.sweep(runner, {0, 0, 10});
    ASSERT_TRUE(sweep.has_value());
    EXPECT_EQ(sweep->collider, pieces[306]);
    EXPECT_NEAR(sweep->fraction, 0.2f, kTolerance);

    // The id stays in the list after the removal, so the index of a piece goes on matching its
    // place in the row.
    world.remove(pieces[300]);
    // Half a spacing further on, the moved piece covers z(10) + 1 to z(10) + 2 and still touches
    // no neighbour.
    world.setPose(pieces[10], at({0, 0, z(10) + 1.5f}));
    addPieces(200);
    // The results are dropped; the runner's stay in piece 305 was already reported, and these
    // updates let the world take in the changes.
    for (int i = 0; i < 5; ++i) world.beginOverlaps();
    EXPECT_FALSE(rayAcross(z(300)).has_value()) << "the removed piece is gone";
    expectHit(10, z(10) + 1.5f);
    for (int piece : {600, 700, 799}) expectHit(piece, z(piece));
    world.setPose(runner, at({0, 0, z(795)}));
    // Leaving piece 305 adds no entry, so the one pair is the new one: 795 is a trigger too, and
    // it belongs to the pieces added later.
    EXPECT_EQ(world.beginOverlaps(), (Pairs{{pieces[795], runner}}));
}

} // namespace
} // namespace glyph::physics
