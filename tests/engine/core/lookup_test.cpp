// Finding components by class: the world keeps its answers between frames, so every change that
// can alter an answer must be seen; and a class's answer is learnt once, for every component of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "probe_helpers.h"

namespace glyph::test {

// A probe of a class of its own: asking for a Probe finds it too, asking for a Sentinel finds
// only these.
class Sentinel : public Probe {
public:
    static void reflect(Reflect<Sentinel>&) {}
};
GLYPH_COMPONENT(Sentinel);

namespace {

struct Scene {
    World world;
    GameObject* root;
    GameObject* child;
    GameObject* other;
    Scene() {
        root = &world.createObject("root");
        child = &world.createObject("child", root);
        other = &world.createObject("other");
        root->addComponent<Probe>().label = "root";
        child->addComponent<Sentinel>().label = "child";
        other->addComponent<Probe>().label = "other";
    }
};

struct Change {
    const char* what;
    std::function<void(Scene&)> make;
};

TEST(FindObjectsOfType, EveryChangeThatAltersTheAnswerIsSeenAtOnce) {
    const std::vector<Change> changes = {
        {"an object turned off", [](Scene& s) { s.other->setActive(false); }},
        {"a parent turned off", [](Scene& s) { s.root->setActive(false); }},
        {"a parent turned back on", [](Scene& s) { s.root->setActive(false); (void)s.world.findObjectsOfType<Probe>(); s.root->setActive(true); }},
        {"a component added", [](Scene& s) { s.other->addComponent<Sentinel>(); }},
        {"an object made", [](Scene& s) { s.world.createObject("new", s.child).addComponent<Probe>(); }},
        {"an object spawned", [](Scene& s) { s.world.spawn(*s.root); }},
        {"a component removed", [](Scene& s) { s.world.remove(*s.child->getComponent<Sentinel>()); run(s.world, 1); }},
        {"an object removed", [](Scene& s) { s.world.remove(*s.root); run(s.world, 1); }},
        {"moved under an inactive parent", [](Scene& s) {
             s.other->setActive(false);
             (void)s.world.findObjectsOfType<Probe>();
             s.child->transform().setParent(&s.other->transform(), false);
         }},
        {"a component disabled (still found)", [](Scene& s) { s.child->getComponent<Sentinel>()->setEnabled(false); }},
    };
    for (const Change& change : changes) {
        Scene s;
        // Asked once before the change, so a kept answer would show.
        for (bool inactive : {false, true}) {
            (void)s.world.findObjectsOfType<Probe>(inactive);
            (void)s.world.findObjectsOfType<Sentinel>(inactive);
        }
        change.make(s);
        for (bool inactive : {false, true}) {
            EXPECT_EQ(s.world.findObjectsOfType<Probe>(inactive), scan<Probe>(s.world, inactive)) << change.what;
            EXPECT_EQ(s.world.findObjectsOfType<Sentinel>(inactive), scan<Sentinel>(s.world, inactive)) << change.what;
            const std::vector<Probe*> all = scan<Probe>(s.world, inactive);
            EXPECT_EQ(s.world.findObjectOfType<Probe>(inactive), all.empty() ? nullptr : all.front()) << change.what;
        }
    }
}

// A class's answer is kept while only other classes come and go: one world taken through a run
// of changes, every answer asked for after each step (so each was kept from the step before).
class Bystander : public Component {
public:
    static void reflect(Reflect<Bystander>&) {}
};
GLYPH_COMPONENT(Bystander);

TEST(FindObjectsOfType, AnswersKeptWhileOtherClassesChangeFollowEachChangeOfTheirOwn) {
    Scene s;
    GameObject* spawned = nullptr;
    const std::vector<Change> steps = {
        {"a bystander added", [](Scene& s) { s.other->addComponent<Bystander>(); }},
        {"a probe added beside it", [](Scene& s) { s.other->addComponent<Sentinel>(); }},
        {"an object of bystanders made", [](Scene& s) { s.world.createObject("quiet", s.root).addComponent<Bystander>(); }},
        {"a bystander's object turned off", [](Scene& s) { s.world.findPath("root/quiet")->setActive(false); }},
        {"a parent turned off", [](Scene& s) { s.root->setActive(false); }},
        {"a component added under the inactive parent", [](Scene& s) { s.child->addComponent<Probe>(); }},
        {"the inactive child turned off and on", [](Scene& s) { s.child->setActive(false); s.child->setActive(true); }},
        {"the parent turned on", [](Scene& s) { s.root->setActive(true); }},
        {"a tree spawned", [&spawned](Scene& s) { spawned = &s.world.spawn(*s.root); }},
        {"a bystander removed", [](Scene& s) {
             s.world.remove(*s.other->getComponent<Bystander>());
             run(s.world, 1);
         }},
        {"a detached tree built and adopted", [](Scene& s) {
             GameObject& top = s.world.createDetached("built");
             s.world.createDetached("inside", &top).addComponent<Sentinel>();
             top.addComponent<Bystander>();
             s.world.adopt({&top});
         }},
        {"the spawned tree removed", [&spawned](Scene& s) {
             s.world.remove(*spawned);
             run(s.world, 1);
         }},
        {"a probe moved under an inactive bystander", [](Scene& s) {
             GameObject& quiet = *s.world.findPath("root/quiet");
             s.other->transform().setParent(&quiet.transform(), false);
         }},
        {"the bystander turned on", [](Scene& s) { s.world.findPath("root/quiet")->setActive(true); }},
        {"a probe removed", [](Scene& s) {
             s.world.remove(*s.root->getComponent<Probe>());
             run(s.world, 1);
         }},
    };
    for (const Change& step : steps) {
        step.make(s);
        for (bool inactive : {false, true}) {
            EXPECT_EQ(s.world.findObjectsOfType<Probe>(inactive), scan<Probe>(s.world, inactive)) << step.what;
            EXPECT_EQ(s.world.findObjectsOfType<Sentinel>(inactive), scan<Sentinel>(s.world, inactive)) << step.what;
            EXPECT_EQ(s.world.findObjectsOfType<Bystander>(inactive), scan<Bystander>(s.world, inactive)) << step.what;
        }
    }
}

// Whether findObjectsOfType<T> answers what a walk finds, active objects only or all.
template <class T> std::function<bool(bool)> answersAsAWalk(const World& world) {
    return [&world](bool inactive) { return world.findObjectsOfType<T>(inactive) == scan<T>(world, inactive); };
}

// A class asked for the first time learns its members from the classes of components there are;
// one of those with no component left at that moment must still be counted in once one comes.
// Each step changes the world or asks for a class the first time; after it, every class asked
// for so far answers what a walk finds.
TEST(FindObjectsOfType, AClassFirstAskedWhenNoneOfASubclassIsLeftFindsThoseThatComeLater) {
    World world;
    std::vector<std::function<bool(bool)>> asked;
    const auto make = [&world](const std::string& name, bool probe, bool sentinel) {
        GameObject& o = world.createObject(name);
        if (probe) o.addComponent<Probe>();
        if (sentinel) o.addComponent<Sentinel>();
    };
    struct Step {
        const char* what;
        std::function<void()> take;
    };
    const std::vector<Step> steps = {
        {"a sentinel and a probe made", [&] { make("x", false, true); make("y", true, false); }},
        {"the sentinel removed", [&] {
             world.remove(*world.findPath("x")->getComponent<Sentinel>());
             run(world, 1);
         }},
        {"probes asked for", [&] { asked.push_back(answersAsAWalk<Probe>(world)); }},
        {"a sentinel made", [&] { make("z", false, true); }},
        {"every probe removed, sentinels with them", [&] {
             for (Probe* p : world.findObjectsOfType<Probe>(true)) world.remove(*p);
             run(world, 1);
         }},
        {"behaviours asked for", [&] { asked.push_back(answersAsAWalk<Behaviour>(world)); }},
        {"a probe and a sentinel made on one object", [&] { make("w", true, true); }},
        {"a sentinel added to an older object", [&] { world.findPath("x")->addComponent<Sentinel>(); }},
        {"sentinels asked for", [&] { asked.push_back(answersAsAWalk<Sentinel>(world)); }},
        {"the older object turned off", [&] { world.findPath("x")->setActive(false); }},
    };
    for (const Step& step : steps) {
        step.take();
        for (const auto& same : asked)
            for (bool inactive : {false, true}) EXPECT_TRUE(same(inactive)) << step.what << (inactive ? ", all" : ", active");
    }
}

TEST(FindObjectsOfType, AClassIsFoundByItsOwnNameAndByItsBasesOnly) {
    World world;
    GameObject& a = world.createObject("a");
    Probe& plain = a.addComponent<Probe>();
    Sentinel& special = a.addComponent<Sentinel>();
    GameObject& b = world.createObject("b");
    Probe& second = b.addComponent<Probe>();
    // Asked in both orders and twice: the answers learnt for one component serve the others.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.getComponent<Sentinel>(), &special);
        EXPECT_EQ(b.getComponent<Sentinel>(), nullptr);
        EXPECT_EQ(a.getComponents<Probe>(), (std::vector<Probe*>{&plain, &special}));
        EXPECT_EQ(b.getComponent<Behaviour>(), &second);
        EXPECT_EQ(a.getComponent<Component>(), &plain);
        EXPECT_EQ(world.findObjectsOfType<Sentinel>(), std::vector<Sentinel*>{&special});
    }
}

} // namespace
} // namespace glyph::test
