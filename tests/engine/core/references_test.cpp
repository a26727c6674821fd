// Copies of templates, live references and the containment of MissingReference.
#include <gtest/gtest.h>

#include "probe_helpers.h"

namespace glyph::test {
namespace {

// The template is a detached tree three levels deep with one reference pointing inside it and one
// pointing out. Spawning has to tell them apart: sparkle has a copy that takes its place, while
// outside has none and so stays the target.
TEST(Copies, CopyTheWholeSubtreeAndPointInnerReferencesAtTheCopy) {
    World world;
    GameObject& outside = world.createObject("outside");
    GameObject& tmpl = world.createDetached("coin");
    GameObject& part = world.createDetached("sparkle", &tmpl);
    // The tag sits two levels down, so it reaches the copy only if copying goes past the direct
    // children.
    world.createDetached("deep", &part).tag = "Finish";
    auto& rootProbe = tmpl.addComponent<Probe>();
    rootProbe.target = Ref<GameObject>(part.shared_from_this());
    auto& partProbe = part.addComponent<Probe>();
    partProbe.target = Ref<GameObject>(outside.shared_from_this());
    world.addTemplate("coin", tmpl);

    GameObject& copy = world.spawn(tmpl);
    ASSERT_EQ(copy.childCount(), 1);
    GameObject* copiedPart = copy.child(0);
    EXPECT_NE(copiedPart, &part);
    EXPECT_EQ(copiedPart->child(0)->tag, "Finish");
    EXPECT_EQ(copy.getComponent<Probe>()->target.get(), copiedPart) << "inner reference remapped";
    EXPECT_EQ(copiedPart->getComponent<Probe>()->target.get(), &outside) << "outer reference kept";
    EXPECT_EQ(rootProbe.target.get(), &part) << "the template is untouched";
    EXPECT_TRUE(copy.attached());
    EXPECT_FALSE(tmpl.attached());
}

// A behaviour that uses an empty reference in the handler it is told to.
struct HandlerCase {
    // Must match a name that Probe passes to touch, or nothing fails. It also becomes the test's
    // name, so it has to be unique and made of letters and digits.
    const char* handler;
};

class Containment : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(Containment, MissingReferenceIsLoggedOnceAndTheGameGoesOn) {
    const std::string handler = GetParam().handler;
    World world;
    Log::Capture log;
    // Two objects of one name under different parents, with the same behaviour: the line says
    // which one failed by its whole path.
    GameObject& lanes = world.createDetached("lanes");
    GameObject& o = world.createDetached("aj (1)", &lanes);
    auto& broken = o.addComponent<Probe>();
    // Set while the tree is still detached, so that it is in place before awake and onEnable run.
    broken.failIn = handler;
    auto& healthy = world.createDetached("aj (1)").addComponent<Probe>();
    world.adopt({&lanes, &healthy.gameObject()});
    // No frame calls ping; it is reached by its reflected name, and invoke has to contain the
    // failure just as the frame loop does.
    if (handler == "ping") broken.invoke("ping", 0);
    run(world, 3);
    // A lower bound, because the number of lines depends on the handler: update, for one, throws
    // again in each of the three frames.
    EXPECT_GE(log.count("MissingReference in lanes/aj (1)/Probe." + handler + ": target is empty"), 1) << log.text();
    EXPECT_EQ(healthy.updates, 3) << "other behaviours keep running";
    // Probe::update raises its count before touching the reference, so this reaches 3 even when
    // update is the handler that throws.
    EXPECT_EQ(broken.updates, 3) << "a failed handler does not stop the behaviour's later frames";
}

INSTANTIATE_TEST_SUITE_P(EveryHandler, Containment,
                         ::testing::Values(HandlerCase{"awake"}, HandlerCase{"onEnable"}, HandlerCase{"start"},
                                           HandlerCase{"fixedUpdate"}, HandlerCase{"update"},
                                           HandlerCase{"lateUpdate"}, HandlerCase{"ping"}),
                         [](const auto& info) { return std::string(info.param.handler); });

class Thrower : public Behaviour {
public:
    void update() override { throw std::runtime_error("boom"); }
    static void reflect(Reflect<Thrower>&) {}
};
GLYPH_COMPONENT(Thrower);

// The two handlers that run on the way out need a removal to reach them, so they are tested here
// and not in the list above. World and log are new for each handler, which keeps the counts
// separate.
TEST(Containment, MissingReferenceWhileAnObjectGoesIsLoggedAndTheRemovalStillTakesEffect) {
    for (const std::string handler : {"onDisable", "onDestroy"}) {
        World world;
        Log::Capture log;
        GameObject& o = world.createObject("o");
        o.addComponent<Probe>().failIn = handler;
        auto& healthy = world.createObject("healthy").addComponent<Probe>();
        Ref<GameObject> ref(o.shared_from_this());
        run(world, 1);
        world.remove(o);
        // The first frame carries out the removal; the second would show a handler being called
        // again, as the log must hold exactly one line. With the frame before the removal, healthy
        // gets 1 + 2 = 3 updates.
        run(world, 2);
        EXPECT_EQ(log.count("MissingReference in o/Probe." + handler + ": target is empty"), 1) << log.text();
        EXPECT_FALSE(ref) << handler;
        EXPECT_EQ(healthy.updates, 3) << handler;
    }
}

// Takes a companion object with it when it goes, and leaves a mark behind.
class Companion : public Behaviour {
public:
    Ref<GameObject> partner;
    Ref<GameObject> mark;
    void onDestroy() override {
        // Both references are optional: a test sets the one it needs and the other stays empty.
        if (partner) world().remove(*partner);
        if (mark) world().spawn(*mark);
    }
    static void reflect(Reflect<Companion>& r) { r.field("partner", &Companion::partner).field("mark", &Companion::mark); }
};
GLYPH_COMPONENT(Companion);

TEST(Removal, ObjectsRemovedWhileOthersGoLeaveInTheSameFrame) {
    World world;
    GameObject& a = world.createObject("a");
    GameObject& b = world.createObject("b");
    // Shared ownership keeps the component readable after its object has left the world, so its
    // update count can still be checked at the end.
    auto probe = std::static_pointer_cast<Probe>(b.addComponent<Probe>().shared_from_this());   // outlives b
    a.addComponent<Companion>().partner = Ref<GameObject>(b.shared_from_this());
    Ref<GameObject> partner(b.shared_from_this());
    run(world, 1);
    // Removal waits for the end of the frame, so b still updates in the second frame. There a's
    // onDestroy asks for b's removal, which must be handled before that frame closes; the third
    // frame then leaves the count at 2.
    world.remove(a);
    run(world, 1);
    EXPECT_FALSE(partner) << "the partner is gone at the end of the same frame";
    run(world, 1);
    EXPECT_EQ(probe->updates, 2) << "the partner ran a frame after it was removed";
}

// Scene 0 holds an object that leaves a mark when it goes; scene 1 holds a level.
class MarkedScenes : public SceneSource {
public:
    int sceneCount() const override { return 2; }
    std::vector<GameObject*> build(World& world, int buildIndex) override {
        if (buildIndex == 1) return {&world.createDetached("level")};
        GameObject& menu = world.createDetached("menu");
        // Looked up first so that building scene 0 again reuses the template. The mark is not
        // among the returned roots, so it is no part of the scene itself.
        GameObject* mark = world.templateRoot("mark");
        if (!mark) {
            mark = &world.createDetached("mark");
            world.addTemplate("mark", *mark);
        }
        menu.addComponent<Companion>().mark = Ref<GameObject>(mark->shared_from_this());
        return {&menu};
    }
};

TEST(Removal, WhatTheOldSceneLeavesBehindAsItGoesGoesWithIt) {
    World world;
    world.setSceneSource(std::make_shared<MarkedScenes>());
    world.loadSceneNow(0);
    run(world, 1);
    // Only a request: the switch happens during the next frame. The menu's onDestroy then spawns a
    // copy of the mark in the middle of the switch, and that copy must be cleared out with the old
    // scene.
    world.loadScene(1);
    run(world, 1);
    EXPECT_NE(world.find("level"), nullptr);
    EXPECT_EQ(world.find("mark"), nullptr) << "a mark spawned while the old scene went stayed in the new one";
}

// Throws something that is not an exception class at all.
class OddThrower : public Behaviour {
public:
    // An int has no what() to report, so the log line can only speak of an unknown failure.
    void lateUpdate() override { throw 42; }
    static void reflect(Reflect<OddThrower>&) {}
};
GLYPH_COMPONENT(OddThrower);

TEST(Containment, OtherFailuresAreContainedToo) {
    World world;
    Log::Capture log;
    world.createObject("t").addComponent<Thrower>();
    world.createObject("odd").addComponent<OddThrower>();
    auto& p = world.createObject("p").addComponent<Probe>();
    run(world, 2);
    // One line for each of the two frames: a behaviour that threw is still called in the next
    // frame.
    EXPECT_EQ(log.count("Error in t/Thrower.update: boom"), 2);
    EXPECT_EQ(log.count("Error in odd/OddThrower.lateUpdate: an unknown failure"), 2) << log.text();
    EXPECT_EQ(p.updates, 2);
}

TEST(Transforms, WorldPoseFollowsTheParentAndReparentingKeepsItUnlessAsked) {
    World world;
    GameObject& parent = world.createObject("parent");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale(glm::vec3(2));
    GameObject& child = world.createObject("child", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    // The child's (0, 0, 1) is doubled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0), then
    // moved by the parent's (10, 0, 0), giving (12, 0, 0).
    const glm::vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);

    GameObject& other = world.createObject("other");
    other.transform().setLocalPosition({0, 5, 0});
    child.transform().setParent(&other.transform());
    EXPECT_NEAR(glm::distance(child.transform().position(), p), 0, 1e-4) << "world pose kept";
    EXPECT_EQ(other.child(0), &child);
    EXPECT_TRUE(parent.children().empty());

    // Under other, which sits at (0, 5, 0) unturned and unscaled, the kept world position reads
    // about (12, -5, 0). Taken back to parent as a local position, it lands near (10, -10, -24),
    // so this time the child does move.
    const glm::vec3 local = child.transform().localPosition();
    child.transform().setParent(&parent.transform(), false);
    EXPECT_EQ(child.transform().localPosition(), local) << "local pose kept when asked";
    EXPECT_NEAR(glm::distance(child.transform().position(), parent.transform().transformPoint(local)), 0, 1e-4);
    EXPECT_FALSE(other.transform().setParent(&other.transform())) << "an object cannot be its own parent";
}

TEST(Transforms, ChildrenKeepTheirOrderAndSiblingIndex) {
    World world;
    GameObject& obstacle = world.createObject("obstacle");
    for (const char* n : {"lane0", "lane1", "lane2", "sign"}) world.createObject(n, &obstacle);
    EXPECT_EQ(obstacle.child(1)->name(), "lane1");
    EXPECT_EQ(obstacle.child(3)->transform().siblingIndex(), 3);
    // Four children take indices 0 to 3; asking one past the end gives null and does not throw.
    EXPECT_EQ(obstacle.child(4), nullptr);
}

} // namespace
} // namespace glyph::test
