/*
 * Drives a Rope through a real World, with no rendering and no mocks: a spool is turned by a small
 * test component, and the rope's child pieces are counted and named. Coil builds that scene, and
 * its frames() and turn() supply the motion that the tests then judge. The winding tests look at
 * the geometry and wiring as they stand right after creation. The unwinding tests feed in
 * sequences of turns and expect one piece fewer per full 360 degrees in the unwinding direction,
 * never going below one.
 */
#include "engine/physics/rope.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace glyph {
namespace {

// Turns its object about one of its own axes, each frame and/or each physics step, as the
// puzzle's drag or a motor would.
class TestSpinner : public Component {
public:
    glm::vec3 axis{0, 1, 0};
    float degreesPerFrame = 0;
    float degreesPerStep = 0;
    void update() override { turn(degreesPerFrame); }
    void fixedUpdate() override { turn(degreesPerStep); }
    void turn(float degrees) {
        // Multiplying on the right makes the turn local, so the axis tilts along with the object.
        // Normalizing each time keeps rounding from building up over many small turns.
        transform().setLocalRotation(glm::normalize(transform().localRotation() * glm::angleAxis(glm::radians(degrees), axis)));
    }
    static void reflect(Reflect<TestSpinner>& r) {
        r.field("axis", &TestSpinner::axis).field("degreesPerFrame", &TestSpinner::degreesPerFrame)
            .field("degreesPerStep", &TestSpinner::degreesPerStep);
    }
};
GLYPH_COMPONENT(TestSpinner);

// Off the origin and tilted on two axes, so a rope that mixed up local and world space would fail
// the geometry checks.
const glm::vec3 kSpoolAt{2, 1, 3};
const glm::quat kSpoolTilt = glm::quat(glm::radians(glm::vec3(30, 45, 0)));

// A tilted spool with a five-wrap rope round it, built in code.
struct Coil {
    // The raw pointers below refer to objects made by this world, so they are good only while the
    // Coil lives.
    World world;
    GameObject* spool = nullptr;
    TestSpinner* spinner = nullptr;
    GameObject* ropeObject = nullptr;
    Rope* rope = nullptr;

    explicit Coil(int direction = 1, int pieces = 5) {
        spool = &world.createObject("spool");
        spool->transform().setPosition(kSpoolAt);
        spool->transform().setRotation(kSpoolTilt);
        spinner = &spool->addComponent<TestSpinner>();
        // Built detached so the settings are in place before the rope is created.
        ropeObject = &world.createDetached("Rope");
        rope = &ropeObject->addComponent<Rope>();
        rope->spool = spool->self();
        rope->pieceCount = pieces;
        rope->wrapRadius = 0.7f;
        rope->wrapSpacing = 0.25f;
        rope->unwindDirection = direction;
        // Adopting the rope wakes it, and that is when it winds: the pieces are there before any
        // frame has run.
        world.adopt({ropeObject});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    // Turns the spool about its axis by `degrees` in frames of at most 100 degrees each.
    void turn(float degrees) {
        // A rotation by itself cannot tell 200 degrees one way from 160 the other, so each frame
        // stays well under half a turn. For example, 400 becomes 4 frames of 100, and 370 becomes
        // 4 frames of 92.5.
        const int n = static_cast<int>(std::ceil(std::abs(degrees) / 100.f));
        spinner->degreesPerFrame = degrees / static_cast<float>(n);
        frames(n);
        // Stopping the spinner keeps later frames from adding turns that the test did not ask for.
        spinner->degreesPerFrame = 0;
    }
    int pieces() const { return ropeObject->childCount(); }
};

// --- the wound rope --------------------------------------------------------------------------

TEST(RopeWinding, PiecesInOrderWithBackEndsOnTheWrapCircle) {
    Coil coil;
    coil.rope->wind();   // already wound at creation: nothing more is made
    ASSERT_EQ(coil.pieces(), 5);
    const glm::vec3 axis = kSpoolTilt * glm::vec3(0, 1, 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        GameObject* piece = coil.ropeObject->child(i);
        EXPECT_EQ(piece->name(), "Piece " + std::to_string(i));
        auto* rp = piece->getComponent<RopePiece>();
        ASSERT_NE(rp, nullptr);
        const glm::vec3 fromSpool = rp->backEnd() - kSpoolAt;
        const float along = glm::dot(fromSpool, axis);
        // Side by side along the spool's axis, in rope order, centred on the spool.
        EXPECT_NEAR(along, (static_cast<float>(i) - 2.f) * 0.25f, 1e-5f);
        // Taking away the part along the axis leaves the distance from the axis, which has to be
        // the wrap radius.
        EXPECT_NEAR(glm::length(fromSpool - along * axis), 0.7f, 1e-5f);
    }
    EXPECT_EQ(coil.rope->piecesLeft(), 5);
}

TEST(RopeWinding, BackEndIsAWorldPointThatMovesWithThePiece) {
    Coil coil;
    auto* rp = coil.ropeObject->child(0)->getComponent<RopePiece>();
    const glm::vec3 before = rp->backEnd();
    coil.ropeObject->transform().translate({0, 5, 0}, true);
    const glm::vec3 after = rp->backEnd();
    EXPECT_NEAR(glm::distance(after, before + glm::vec3(0, 5, 0)), 0.f, 1e-5f);
}

TEST(RopeWinding, ACopyKeepsItsPiecesInsteadOfWindingMore) {
    Coil coil;
    // Spawning wakes the copy too. Winding again at that point would leave it with ten pieces.
    GameObject& copy = coil.world.spawn(*coil.ropeObject);
    EXPECT_EQ(copy.childCount(), 5);
    coil.turn(400);
    // The copy still follows the same spool, so a single turn of it takes a piece off both ropes.
    EXPECT_EQ(copy.childCount(), 4);
    EXPECT_EQ(coil.pieces(), 4);
}

TEST(RopeWinding, MissingSpoolIsReported) {
    World world;
    GameObject& ropeObject = world.createDetached("Rope");
    ropeObject.addComponent<Rope>();
    // The capture has to start before adopt(), because the message is logged while the rope wakes.
    Log::Capture log;
    world.adopt({&ropeObject});
    EXPECT_EQ(log.count("MissingReference in Rope/Rope.awake: spool is empty"), 1) << log.text();
    EXPECT_EQ(ropeObject.childCount(), 0);
}

// --- unwinding -------------------------------------------------------------------------------

TEST(RopeUnwinding, OnePieceComesOffPerFullTurnTheRightWay) {
    struct Case {
        const char* what;
        int direction;
        glm::vec3 spinAxis;
        float perFrame;
        int frames;
        int piecesLeft;
    };
    const glm::vec3 y{0, 1, 0}, x{1, 0, 0};
    // Total turn is perFrame times frames: 300 degrees leaves all five pieces, 400 takes one off
    // and 800 takes two. Nine steps of 40 make exactly 360, so the sum must count as a full turn
    // even if rounding leaves it a hair short. 170 times 60 is over 28 turns, yet one piece stays.
    for (const Case& c : {
             Case{"just short of a turn", 1, y, 100, 3, 5},
             Case{"one turn", 1, y, 100, 4, 4},
             Case{"two turns", 1, y, 100, 8, 3},
             Case{"a turn made exactly in 40-degree steps", 1, y, 40, 9, 4},
             Case{"unwinding the other way round", -1, y, -100, 8, 3},
             Case{"the wrong way", 1, y, -100, 20, 5},
             Case{"the wrong way, other way round", -1, y, 100, 20, 5},
             Case{"about another axis", 1, x, 100, 20, 5},
             Case{"never below one piece", 1, y, 170, 60, 1},
             Case{"a rope that never unwinds", 0, y, 100, 20, 5},
         }) {
        SCOPED_TRACE(c.what);
        Coil coil(c.direction);
        coil.spinner->axis = c.spinAxis;
        coil.spinner->degreesPerFrame = c.perFrame;
        coil.frames(c.frames);
        EXPECT_EQ(coil.pieces(), c.piecesLeft);
        EXPECT_EQ(coil.rope->piecesLeft(), c.piecesLeft);
    }
}

TEST(RopeUnwinding, FrontPiecesComeOffFirstAndTheLastOneStays) {
    Coil coil(1, 3);
    coil.turn(400);
    ASSERT_EQ(coil.pieces(), 2);
    EXPECT_EQ(coil.ropeObject->child(0)->name(), "Piece 1");
    // Ten full turns, but only one piece is left to give.
    coil.turn(3600);
    ASSERT_EQ(coil.pieces(), 1);
    EXPECT_EQ(coil.ropeObject->child(0)->name(), "Piece 2");
    EXPECT_NE(coil.ropeObject->child(0)->getComponent<RopePiece>(), nullptr);
}

TEST(RopeUnwinding, TurningBackRewindsOnlyTheCurrentWrap) {
    struct Case { const char* what; std::vector<float> turns; int piecesLeft; };
    // Progress within a wrap goes up and down but stops at zero. 300 - 200 + 250 is 350, just
    // short of a turn, while ending on 300 gives 400. After -720 the progress is 0 rather than
    // -720, so 370 is enough. In the last case 370 takes one piece and leaves 10 over, -500 brings
    // that to 0, and the next 370 takes a second.
    for (const Case& c : {
             Case{"back and forth adds up", {300, -200, 250}, 5},
             Case{"back and forth past a turn", {300, -200, 300}, 4},
             Case{"winding back first does not delay the next piece", {-720, 370}, 4},
             Case{"winding back after a piece came off", {370, -500, 370}, 3},
         }) {
        SCOPED_TRACE(c.what);
        Coil coil;
        for (float degrees : c.turns) coil.turn(degrees);
        EXPECT_EQ(coil.pieces(), c.piecesLeft);
    }
}

TEST(RopeUnwinding, TwoTurnsInOneFrameTakeTwoPiecesOffByTheEndOfIt) {
    Coil coil;
    coil.frames(1);
    // Any number of steps from 15 to 21 gives two whole turns but not three, since 720 / 50 is
    // 14.4 and 1080 / 50 is 21.6.
    coil.spinner->degreesPerStep = 50;   // 16 physics steps in the longest frame: 800 degrees
    coil.world.frame(1.0 / 3);
    EXPECT_EQ(coil.pieces(), 3);
    EXPECT_EQ(coil.ropeObject->child(0)->name(), "Piece 2");
}

TEST(RopeUnwinding, TurnsWhileSwitchedOffDoNotCount) {
    Coil coil;
    coil.rope->setEnabled(false);
    coil.turn(300);
    coil.rope->setEnabled(true);
    coil.turn(300);
    // Had the first 300 degrees counted, the total would be 600 and a piece would be gone. Only
    // the second 300 counts, and the 70 below brings it to 370.
    EXPECT_EQ(coil.pieces(), 5);
    coil.turn(70);
    EXPECT_EQ(coil.pieces(), 4);
}

} // namespace
} // namespace glyph
