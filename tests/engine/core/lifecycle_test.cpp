// The engine contract's lifecycle: creation, enable, start, frame order, spawning mid-frame.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "probe_helpers.h"

namespace glyph::test {
namespace {

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    World world;
};

Probe& addProbe(GameObject& o, const std::string& label) {
    auto& p = o.addComponent<Probe>();
    p.label = label;
    return p;
}

TEST_F(Lifecycle, AdoptedSceneWakesEveryObjectBeforeAnyStartAndStartsBeforeTheFirstFrame) {
    GameObject& a = world.createDetached("a");
    GameObject& b = world.createDetached("b", &a);
    addProbe(a, "a");
    addProbe(b, "b");
    journal().clear();   // labels were set after awake would have run, had it run: it must not have
    world.adopt({&a});
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));
    journal().clear();
    world.frame(1.0 / 60);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.start", "b.start"}));
    EXPECT_EQ(a.getComponent<Probe>()->updates, 1);
}

TEST_F(Lifecycle, InactiveObjectWakesOnlyWhenActivatedAndDisabledComponentStillWakes) {
    GameObject& o = world.createObject("o");
    o.setActive(false);
    auto& p = addProbe(o, "p");
    p.setEnabled(false);
    auto& q = o.addComponent<Probe>();
    EXPECT_TRUE(journal().empty());
    run(world, 2);
    EXPECT_EQ(q.updates, 0);
    o.setActive(true);
    // Creation runs for both, even the disabled one; enabling only for the enabled one.
    EXPECT_EQ(journal(), (std::vector<std::string>{"p.awake", "p.awake", "p.onEnable"}));
    run(world, 1);
    EXPECT_EQ(p.updates, 0);
    EXPECT_EQ(q.updates, 1);
    p.setEnabled(true);
    run(world, 1);
    EXPECT_EQ(p.updates, 1);
}

// A behaviour that spawns a copy of a template during its frame.
class Spawner : public Behaviour {
public:
    Ref<GameObject> prefab;
    Probe* spawned = nullptr;
    long spawnedFrame = 0;
    void update() override {
        if (spawned) return;
        GameObject& copy = world().spawn(*prefab, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
        spawned = copy.getComponent<Probe>();
        spawnedFrame = world().time().frame;
    }
    static void reflect(Reflect<Spawner>& r) { r.field("prefab", &Spawner::prefab); }
};
GLYPH_COMPONENT(Spawner);

TEST_F(Lifecycle, ObjectSpawnedDuringAFrameIsCreatedAtOnceAndStartsBeforeItsFirstFrame) {
    GameObject& tmpl = world.createDetached("tmpl");
    addProbe(tmpl, "copy");
    world.addTemplate("tmpl", tmpl);
    auto& s = world.createObject("spawner").addComponent<Spawner>();
    s.prefab = Ref<GameObject>(tmpl.shared_from_this());
    journal().clear();
    world.frame(1.0 / 60);
    ASSERT_NE(s.spawned, nullptr);
    // Created at once; started before any frame handler of its own (here its late frame).
    EXPECT_EQ(journal(), (std::vector<std::string>{"copy.awake", "copy.onEnable", "copy.start"}));
    EXPECT_EQ(s.spawned->updates, 0) << "not updated in the frame it was spawned";
    EXPECT_EQ(s.spawned->gameObject().transform().position(), glm::vec3(1, 2, 3));
    world.frame(1.0 / 60);
    EXPECT_EQ(s.spawned->updates, 1);
    EXPECT_TRUE(tmpl.getComponent<Probe>()->updates == 0) << "templates never run";
}

// Records the order of handlers within frames.
class OrderProbe : public Behaviour {
public:
    void fixedUpdate() override { journal().push_back("fixed"); }
    void update() override {
        journal().push_back("update");
        if (!scheduled) {
            invoke("later", 0);
            scheduled = true;
        }
    }
    void lateUpdate() override { journal().push_back("late"); }
    void later() { journal().push_back("delayed"); }
    bool scheduled = false;
    static void reflect(Reflect<OrderProbe>& r) { r.method("later", &OrderProbe::later); }
};
GLYPH_COMPONENT(OrderProbe);

TEST_F(Lifecycle, FrameRunsPhysicsStepsThenFramesThenDelayedCallsThenLateFrames) {
    world.createObject("o").addComponent<OrderProbe>();
    world.frame(0.02);   // exactly one physics step
    world.frame(0.02);
    EXPECT_EQ(journal(), (std::vector<std::string>{"fixed", "update", "delayed", "late", "fixed", "update", "late"}));
}

// Notes its frame and late frame, and may do something to the scene in its frame.
class TurnProbe : public Behaviour {
public:
    std::string label;
    std::function<void(World&)> onUpdate;
    void update() override {
        journal().push_back(label + ".update");
        if (onUpdate) std::exchange(onUpdate, nullptr)(world());
    }
    void lateUpdate() override { journal().push_back(label + ".late"); }
    static void reflect(Reflect<TurnProbe>&) {}
};
GLYPH_COMPONENT(TurnProbe);

TurnProbe& addTurn(GameObject& o, const std::string& label) {
    auto& p = o.addComponent<TurnProbe>();
    p.label = label;
    return p;
}

// The frame handlers are called in scene order (objects as they went live, then each object's
// components as they were added), however late each of them started; a handler never runs on a
// component an earlier handler of the same walk disabled or deactivated, and what is removed
// runs until the frame ends.
TEST_F(Lifecycle, FrameHandlersRunInSceneOrderHoweverLateTheyStarted) {
    GameObject& a = world.createObject("a");
    GameObject& b = world.createObject("b");
    GameObject& c = world.createObject("c");
    addTurn(a, "a");
    addTurn(b, "b");
    addTurn(c, "c");
    b.setActive(false);
    run(world, 1);
    b.setActive(true);
    addTurn(a, "a2");   // starts after b and c did, and still comes before them
    journal().clear();
    run(world, 1);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.update", "a2.update", "b.update", "c.update", "a.late",
                                                   "a2.late", "b.late", "c.late"}));

    struct Case {
        const char* what;
        std::function<void(World&)> change;   // done by a's frame handler to b
        std::vector<std::string> frame;
    };
    const Case cases[] = {
        {"b's behaviour disabled",
         [](World& w) { w.findPath("b")->getComponent<TurnProbe>()->setEnabled(false); },
         {"a.update", "a2.update", "c.update", "a.late", "a2.late", "c.late"}},
        {"b deactivated", [](World& w) { w.findPath("b")->setActive(false); },
         {"a.update", "a2.update", "c.update", "a.late", "a2.late", "c.late"}},
        {"b removed: it goes at the end of the frame", [](World& w) { w.remove(*w.findPath("b")); },
         {"a.update", "a2.update", "b.update", "c.update", "a.late", "a2.late", "b.late", "c.late"}},
        {"a behaviour added to b: it starts before the late frames",
         [](World& w) { addTurn(*w.findPath("b"), "b2"); },
         {"a.update", "a2.update", "b.update", "c.update", "a.late", "a2.late", "b.late", "b2.late", "c.late"}},
        {"a new object: it starts before the late frames",
         [](World& w) { addTurn(w.createObject("d"), "d"); },
         {"a.update", "a2.update", "b.update", "c.update", "a.late", "a2.late", "b.late", "c.late", "d.late"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        World fresh;
        for (const char* name : {"a", "b", "c"}) addTurn(fresh.createObject(name), name);
        addTurn(*fresh.findPath("a"), "a2");
        run(fresh, 1);
        fresh.findPath("a")->getComponent<TurnProbe>()->onUpdate = k.change;
        journal().clear();
        run(fresh, 1);
        EXPECT_EQ(journal(), k.frame);
    }
}

TEST_F(Lifecycle, RemovalTakesEffectAtTheEndOfTheFrameAndReferencesThenReadEmpty) {
    GameObject& o = world.createObject("o");
    GameObject& child = world.createObject("child", &o);
    addProbe(child, "child");
    Ref<GameObject> ref(o.shared_from_this());
    Ref<GameObject> childRef(child.shared_from_this());
    world.remove(o);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_EQ(world.find("o"), &o);
    world.frame(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(world.find("o"), nullptr);
    EXPECT_NE(std::find(journal().begin(), journal().end(), "child.onDestroy"), journal().end());
    EXPECT_THROW((void)ref->name(), MissingReference);
}

TEST_F(Lifecycle, DelayedRemovalWaitsInGameTime) {
    GameObject& o = world.createObject("o");
    Ref<GameObject> ref(o.shared_from_this());
    world.remove(o, 1.5f);
    world.setTimeScale(0.5f);
    run(world, 179);   // 2.98 s real = 1.49 s game
    EXPECT_TRUE(ref);
    run(world, 2);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, LookUpByNameFindsActiveObjectsOnlyAndByPath) {
    GameObject& a = world.createObject("a");
    GameObject& b = world.createObject("b (1)", &a);
    EXPECT_EQ(world.find("b (1)"), &b);
    EXPECT_EQ(world.find("a/b (1)"), &b);
    a.setActive(false);
    EXPECT_EQ(world.find("b (1)"), nullptr);
    EXPECT_EQ(world.find("a"), nullptr);
    EXPECT_EQ(world.findPath("a/b (1)"), &b) << "tools reach inactive objects";
    b.addComponent<Probe>();
    EXPECT_EQ(world.findObjectOfType<Probe>(), nullptr);
    EXPECT_NE(world.findObjectOfType<Probe>(true), nullptr);
}

TEST_F(Lifecycle, DeactivatingCallsOnDisableAndReactivatingEnablesAgainWithoutASecondStart) {
    GameObject& o = world.createObject("o");
    auto& p = addProbe(o, "p");
    run(world, 1);
    journal().clear();
    o.setActive(false);
    o.setActive(true);
    run(world, 1);
    EXPECT_EQ(journal(), (std::vector<std::string>{"p.onDisable", "p.onEnable"}));
    EXPECT_EQ(p.updates, 2);
}

// A scene source that fails with something other than a data error (out of memory, say).
class FailingSource : public SceneSource {
public:
    int sceneCount() const override { return 2; }
    std::vector<GameObject*> build(World& world, int buildIndex) override {
        if (buildIndex == 1) throw std::runtime_error("the disk went away");
        return {&world.createDetached("menu")};
    }
};

TEST_F(Lifecycle, ASceneThatFailsToBuildInAnyWayIsRefusedAndTheFrameLoopGoesOn) {
    world.setSceneSource(std::make_shared<FailingSource>());
    world.loadSceneNow(0);
    Log::Capture log;
    world.loadScene(1);
    world.frame(1.0 / 60);
    EXPECT_TRUE(log.contains("scene 1 refused: the disk went away")) << log.text();
    EXPECT_EQ(world.sceneIndex(), 0);
    EXPECT_NE(world.find("menu"), nullptr);
    world.frame(1.0 / 60);
}

} // namespace
} // namespace glyph::test
