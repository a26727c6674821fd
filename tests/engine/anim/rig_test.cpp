// The character rig: a pose's channels move the named parts from their rest pose, the way the
// runner's clips mean them.
#include <memory>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/anim/animator_component.h"
#include "engine/anim/rig.h"
#include "engine/core/assets.h"
#include "engine/core/world.h"

namespace glyph {
namespace {

// A figure like the game's characters: feet at the origin, facing +z, each part with a marker
// at its far end (hands, feet, a nose on the face).
struct Figure {
    // Both point at objects that belong to the world passed to the constructor, so a figure is
    // used no longer than that world lives.
    GameObject* root;
    GameObject* body;

    // Places the part relative to its parent and returns it, so one call can serve as the parent
    // argument of another. The inner call runs first, which puts a limb in the tree before the
    // marker that hangs from it.
    static GameObject& part(World& w, const char* name, GameObject& parent, glm::vec3 at) {
        GameObject& o = w.createObject(name, &parent);
        o.transform().setLocalPosition(at);
        return o;
    }

    // A limb's origin is its joint, so turning the limb swings its marker around that point. Both
    // hands share one name and so do both feet; the path, such as body/leftArm/hand, is what tells
    // them apart.
    explicit Figure(World& w) {
        root = &w.createObject("runner model");
        body = &part(w, "body", *root, {0, 0, 0});
        part(w, "nose", part(w, "head", *body, {0, 1.48f, 0}), {0, 0.22f, 0.2f});
        part(w, "hand", part(w, "leftArm", *body, {-0.36f, 1.4f, 0}), {0, -0.58f, 0});
        part(w, "hand", part(w, "rightArm", *body, {0.36f, 1.4f, 0}), {0, -0.58f, 0});
        part(w, "foot", part(w, "leftLeg", *body, {-0.14f, 0.82f, 0}), {0, -0.76f, 0});
        part(w, "foot", part(w, "rightLeg", *body, {0.14f, 0.82f, 0}), {0, -0.76f, 0});
    }

    // The path starts below the root and must name a part that exists, since the result of the
    // lookup is used directly. The root stays at the origin, so world positions equal positions
    // within the model.
    glm::vec3 at(const char* path) const { return root->find(path)->transform().position(); }
};

// Rest positions summed from the offsets in Figure, to be changed together with them: the nose is
// at height 1.48 + 0.22 = 1.70, a hand at 1.4 - 0.58 = 0.82, a foot at 0.82 - 0.76 = 0.06.
constexpr glm::vec3 kNose{0, 1.70f, 0.2f}, kLeftHand{-0.36f, 0.82f, 0}, kRightHand{0.36f, 0.82f, 0},
    kLeftFoot{-0.14f, 0.06f, 0};

struct PoseCase {
    const char* name;
    anim::Pose pose;
    const char* marker;
    glm::vec3 expected;
    // GoogleTest picks this up to print the case's name in place of the struct's raw bytes.
    friend void PrintTo(const PoseCase& c, std::ostream* out) { *out << c.name; }
};

class RigPoseTest : public ::testing::TestWithParam<PoseCase> {};

TEST_P(RigPoseTest, MovesThePartTheChannelNames) {
    const PoseCase& c = GetParam();
    World world;
    Figure figure(world);
    Rig& rig = figure.root->addComponent<Rig>();
    // Applied by hand, with no animator and no frame run, so the outcome rests on this one pose
    // and the rest pose alone.
    rig.apply(c.pose);
    EXPECT_LT(glm::distance(figure.at(c.marker), c.expected), 1e-4f)
        << c.name << ": " << figure.at(c.marker).x << ", " << figure.at(c.marker).y << ", " << figure.at(c.marker).z;
}

// Limb channels x, y and z are turns in degrees, while body.x, body.y and body.z are offsets; the
// body turns through pitch, yaw and roll. Signs follow the figure, not one axis rule: leftArm.x at
// 90 carries the hand's offset (0, -0.58, 0) to (0, 0, 0.58), giving (-0.36, 1.4, 0.58), while
// head.x at 90 takes the nose's (0, 0.22, 0.2) to (0, -0.2, 0.22), giving height 1.28. Positive z
// lifts either arm away from its own side. A twist about y leaves the hand alone because it hangs
// on that axis.
INSTANTIATE_TEST_SUITE_P(
    Rig, RigPoseTest,
    ::testing::Values(
        PoseCase{"rest", {}, "body/leftArm/hand", kLeftHand},
        PoseCase{"arm_swings_forward", {{"leftArm.x", 90}}, "body/leftArm/hand", {-0.36f, 1.4f, 0.58f}},
        PoseCase{"arm_swings_back", {{"rightArm.x", -90}}, "body/rightArm/hand", {0.36f, 1.4f, -0.58f}},
        PoseCase{"left_arm_out_to_the_left", {{"leftArm.z", 90}}, "body/leftArm/hand", {-0.94f, 1.4f, 0}},
        PoseCase{"right_arm_out_to_the_right", {{"rightArm.z", 90}}, "body/rightArm/hand", {0.94f, 1.4f, 0}},
        PoseCase{"arm_over_the_head", {{"leftArm.x", 180}}, "body/leftArm/hand", {-0.36f, 1.98f, 0}},
        PoseCase{"twist_keeps_the_hand", {{"leftArm.y", 70}}, "body/leftArm/hand", kLeftHand},
        PoseCase{"leg_swings_forward", {{"leftLeg.x", 90}}, "body/leftLeg/foot", {-0.14f, 0.82f, 0.76f}},
        PoseCase{"other_limbs_stay", {{"leftLeg.x", 90}}, "body/rightArm/hand", kRightHand},
        PoseCase{"head_nods_down", {{"head.x", 90}}, "body/head/nose", {0, 1.28f, 0.22f}},
        PoseCase{"head_looks_left", {{"head.y", 90}}, "body/head/nose", {-0.2f, 1.70f, 0}},
        PoseCase{"body_rises", {{"body.y", 0.5f}}, "body/head/nose", kNose + glm::vec3(0, 0.5f, 0)},
        PoseCase{"body_steps_right_and_forward", {{"body.x", 0.3f}, {"body.z", 1}}, "body/leftLeg/foot",
                 kLeftFoot + glm::vec3(0.3f, 0, 1)},
        PoseCase{"body_leans_forward", {{"body.pitch", 90}}, "body/head", {0, 0, 1.48f}},
        PoseCase{"body_turns_left", {{"body.yaw", 90}}, "body/head/nose", {-0.2f, 1.70f, 0}},
        PoseCase{"body_leans_right", {{"body.roll", 90}}, "body/head", {1.48f, 0, 0}},
        PoseCase{"unknown_channels_ignored", {{"tail.x", 40}, {"leftArm.w", 90}, {"nodot", 1}}, "body/leftArm/hand", kLeftHand}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rig, APartGoesBackToRestWhenItsChannelEnds) {
    World world;
    Figure figure(world);
    GameObject& arm = *figure.root->find("body/leftArm");
    arm.transform().setLocalRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0)));   // a rest turn of its own
    // Read before the rig is added, so the 20 degree turn counts as part of the rest pose the rig
    // has to return to.
    const glm::quat rest = arm.transform().localRotation();
    Rig& rig = figure.root->addComponent<Rig>();
    rig.apply({{"leftArm.x", 60}, {"body.y", 0.2f}});
    // A quaternion and its negative are the same turn, hence the absolute dot product. A 60 degree
    // turn gives cos(30) = 0.866, a gap of about 0.13 from 1, far above the threshold.
    EXPECT_GT(std::abs(1.0f - std::abs(glm::dot(arm.transform().localRotation(), rest))), 1e-3f);
    // An empty pose names no channels, so both the arm and the body must fall back to rest instead
    // of keeping their last values.
    rig.apply({});
    EXPECT_NEAR(std::abs(glm::dot(arm.transform().localRotation(), rest)), 1.0f, 1e-6f);
    EXPECT_EQ(figure.body->transform().localPosition(), glm::vec3(0));
}

TEST(Rig, AMissingPartIsSkipped) {
    World world;
    Figure figure(world);
    world.remove(*figure.root->find("body/rightLeg"));
    // Removal takes effect at the end of a frame, so one has to run before the rig is added for
    // the leg to be really gone.
    world.frame(1.0 / 60);
    Rig& rig = figure.root->addComponent<Rig>();
    // The channel of the lost leg must neither fail nor keep the other leg from being posed.
    rig.apply({{"rightLeg.x", 90}, {"leftLeg.x", 90}});
    EXPECT_LT(glm::distance(figure.at("body/leftLeg/foot"), glm::vec3(-0.14f, 0.82f, 0.76f)), 1e-4f);
}

TEST(Rig, EachLateFrameTakesTheAnimatorsPose) {
    World world;
    // The animator finds its controller by name, so the world is given the source tree's assets
    // first.
    world.provide(std::make_shared<AssetsDir>(AssetsDir{GLYPH_SOURCE_DIR "/assets"}));
    Figure figure(world);
    figure.root->addComponent<Animator>().controller = "runner";
    figure.root->getComponent<Animator>()->awake();   // the controller was set after creation
    figure.root->addComponent<Rig>();
    // No pose is applied by hand in this test: the frame itself has to carry the animator's pose
    // to the parts.
    world.frame(1.0 / 60);
    // The runner rests in "idle", arms held a little out from the sides.
    EXPECT_EQ(figure.root->getComponent<Animator>()->stateName(), "idle");
    // Left is -x, so an arm held outward makes the left hand's x smaller and the right hand's x
    // larger than at rest.
    EXPECT_LT(figure.at("body/leftArm/hand").x, kLeftHand.x - 0.05f);
    EXPECT_GT(figure.at("body/rightArm/hand").x, kRightHand.x + 0.05f);

    figure.root->getComponent<Animator>()->setBool("idle", false);
    figure.root->getComponent<Animator>()->setTrigger("run");
    // Ten frames are a sixth of a second, enough for the change of state and for a leg to leave
    // its rest position at z = 0.
    for (int i = 0; i < 10; ++i) world.frame(1.0 / 60);
    EXPECT_EQ(figure.root->getComponent<Animator>()->stateName(), "run");
    EXPECT_GT(std::abs(figure.at("body/leftLeg/foot").z), 0.1f) << "the legs swing";
}

TEST(Rig, ACopyPosesItsOwnParts) {
    World world;
    Figure figure(world);
    Rig& original = figure.root->addComponent<Rig>();
    // Posing the original first means that whatever the rig keeps about its parts is already there
    // when it is copied. A copy still tied to those parts would move the original's arm below.
    original.apply({});
    GameObject& copy = world.spawn(*figure.root);
    copy.getComponent<Rig>()->apply({{"leftArm.x", 90}});
    EXPECT_LT(glm::distance(figure.at("body/leftArm/hand"), kLeftHand), 1e-5f) << "the original stays";
    EXPECT_LT(glm::distance(copy.find("body/leftArm/hand")->transform().position(), glm::vec3(-0.36f, 1.4f, 0.58f)), 1e-4f);
}

// Posed straight from the animator's clip, keeping the turns whose angles hold still, a figure
// stands exactly as when posed from the sampled Pose by a rig that works every turn out afresh:
// through a change of clip (other channels, in another order) and the clip's end.
TEST(Rig, TheAnimatorsClipPosesAsItsPose) {
    // tail.x names no part of the figure and leftArm.q no turn, so both ways of posing must pass
    // over them. Single-key channels and ones that stop at their last key give angles that hold
    // still.
    const auto def = std::make_shared<const anim::ControllerDef>(anim::ControllerDef::parse(R"({
        "parameters": [ { "name": "wave", "kind": "trigger" } ],
        "clips": [
          { "name": "walk", "channels": { "leftLeg.x": [[0, 10], [0.5, 70], [1, 10]], "body.y": [[0, 0], [0.5, 0.2]],
                                          "tail.x": [[0, 5]], "head.z": [[0, -10], [1, 30]] } },
          { "name": "wave", "channels": { "rightArm.z": [[0, 0], [0.3, 150]], "body.yaw": [[0, 0], [0.3, 20]],
                                          "body.x": [[0, 0], [0.3, 0.4]], "leftArm.q": [[0, 90]] } } ],
        "states": [ { "name": "walk", "clip": "walk", "loop": true }, { "name": "wave", "clip": "wave" } ],
        "transitions": [ { "from": "*", "to": "wave", "conditions": [{ "trigger": "wave" }] } ]
    })", "test"));
    World world;
    Figure direct(world);
    Rig& fromClip = direct.root->addComponent<Rig>();
    anim::Animator animator(def);
    const char* parts[] = {"body", "body/head", "body/leftArm", "body/rightArm", "body/leftLeg", "body/rightLeg"};
    // Two seconds in all: walk, one second long, wraps round before frame 70, and wave ends 0.3
    // seconds after it starts, leaving some thirty frames that hold its last keys.
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 70) animator.setTrigger("wave");
        animator.update(1.0f / 60);
        // Must follow the update, so that both figures are posed from the same moment of the
        // animator.
        fromClip.applyFrom(animator);
        Figure sampled(world);   // a new figure and rig each time: nothing is kept from the last pose
        sampled.root->addComponent<Rig>().apply(animator.pose());
        for (const char* part : parts) {
            const Transform& a = direct.root->find(part)->transform();
            const Transform& b = sampled.root->find(part)->transform();
            // Compared exactly, with no tolerance: a kept turn has to be the very value a fresh
            // calculation gives. ASSERT stops at the first difference, before later frames repeat
            // it.
            ASSERT_EQ(a.position(), b.position()) << part << " at frame " << frame;
            ASSERT_EQ(a.rotation(), b.rotation()) << part << " at frame " << frame;
        }
    }
    // Shows that the trigger was taken, without which the change of clip would have gone untested.
    EXPECT_EQ(animator.stateName(), "wave");
}

} // namespace
} // namespace glyph
