// Removal: what goes leaves the object list, its parent's children and every look-up at the end
// of the frame, exactly once, however it was asked for; what stays keeps its order, and so does
// every class's answer to findObjectsOfType.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "probe_helpers.h"

namespace glyph::test {
namespace {

// Counts the onDestroy calls of each object it sits on, and can do something from its update or
// its onDestroy.
class Leaver : public Behaviour {
public:
    static std::map<std::string, int>& destroyed() {
        static std::map<std::string, int> counts;
        return counts;
    }
    std::function<void(World&)> onUpdate, onGone;
    void update() override {
        if (onUpdate) std::exchange(onUpdate, nullptr)(world());
    }
    void onDestroy() override {
        ++destroyed()[gameObject().name()];
        if (onGone) std::exchange(onGone, nullptr)(world());
    }
    static void reflect(Reflect<Leaver>&) {}
};
GLYPH_COMPONENT(Leaver);

std::vector<std::string> names(const World& world) {
    std::vector<std::string> out;
    for (auto& o : world.objects()) out.push_back(o->name());
    EXPECT_EQ(out.size(), world.objects().size());
    return out;
}

template <class T> std::vector<std::string> names(const std::vector<T*>& found) {
    std::vector<std::string> out;
    for (const T* c : found) out.push_back(c->gameObject().name());
    return out;
}

std::vector<std::string> childNames(const GameObject& o) {
    std::vector<std::string> out;
    for (const GameObject* c : o.children()) out.push_back(c->name());
    return out;
}

GameObject& make(World& world, const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = world.createObject(name, parent);
    o.addComponent<Leaver>();
    return o;
}

GameObject& at(World& world, const std::string& path) { return *world.findPath(path); }
Leaver& leaver(World& world, const std::string& path) { return *at(world, path).getComponent<Leaver>(); }

// The template "t" (with child "t1"), a detached tree every case may spawn copies of.
GameObject& makeTemplate(World& world) {
    GameObject& t = world.createDetached("t");
    t.addComponent<Leaver>();
    world.createDetached("t1", &t).addComponent<Leaver>();
    world.addTemplate("t", t);
    return t;
}

// The second scene a case may load: "s" with child "s1".
class OneScene : public SceneSource {
public:
    int sceneCount() const override { return 1; }
    std::vector<GameObject*> build(World& world, int) override {
        GameObject& s = world.createDetached("s");
        s.addComponent<Leaver>();
        world.createDetached("s1", &s).addComponent<Leaver>();
        return {&s};
    }
};

// a (with children a1, a2), b, c (with child c1), d, and the template t: each case asks for
// removals its own way, runs a frame and says what is left, in order, and what went.
struct RemovalCase {
    const char* name;
    std::function<void(World&)> ask;
    std::vector<std::string> left;
    std::vector<std::string> childrenOfA;
    std::vector<std::string> gone;   // each destroyed once; the rest of a..d not at all
};

const RemovalCase kRemovalCases[] = {
    {"an object removed twice in a frame",
     [](World& w) {
         w.remove(at(w, "b"));
         w.remove(at(w, "b"));
     },
     {"a", "a1", "a2", "c", "c1", "d"}, {"a1", "a2"}, {"b"}},
    {"a child and then its parent",
     [](World& w) {
         w.remove(at(w, "a/a2"));
         w.remove(at(w, "a"));
     },
     {"b", "c", "c1", "d"}, {}, {"a", "a1", "a2"}},
    {"a parent and then its child",
     [](World& w) {
         w.remove(at(w, "a"));
         w.remove(at(w, "a/a1"));
     },
     {"b", "c", "c1", "d"}, {}, {"a", "a1", "a2"}},
    {"a child alone", [](World& w) { w.remove(at(w, "a/a1")); }, {"a", "a2", "b", "c", "c1", "d"}, {"a2"}, {"a1"}},
    {"a parent whose child moved out before the frame ended",
     [](World& w) {
         w.remove(at(w, "a"));
         at(w, "a/a1").transform().setParent(&at(w, "b").transform(), false);
     },
     {"a1", "b", "c", "c1", "d"}, {}, {"a", "a2"}},
    {"a parent that an object was moved under before the frame ended",
     [](World& w) {
         w.remove(at(w, "c"));
         at(w, "d").transform().setParent(&at(w, "c").transform(), false);
     },
     {"a", "a1", "a2", "b"}, {"a1", "a2"}, {"c", "c1", "d"}},
    {"by a handler, itself and objects before and after it in the frame",
     [](World& w) {
         leaver(w, "c").onUpdate = [](World& world) {
             world.remove(at(world, "a/a2"));
             world.remove(at(world, "c"));
             world.remove(at(world, "d"));
         };
     },
     {"a", "a1", "b"}, {"a1"}, {"a2", "c", "c1", "d"}},
    {"by the onDestroy of what goes, in the same frame",
     [](World& w) {
         leaver(w, "b").onGone = [](World& world) { world.remove(at(world, "a/a1")); };
         w.remove(at(w, "b"));
     },
     {"a", "a2", "c", "c1", "d"}, {"a2"}, {"a1", "b"}},
    {"by an onDestroy, something already going",
     [](World& w) {
         GameObject* c = &at(w, "c");
         leaver(w, "c/c1").onGone = [c](World& world) { world.remove(*c); };
         w.remove(*c);
     },
     {"a", "a1", "a2", "b", "d"}, {"a1", "a2"}, {"c", "c1"}},
    // The component goes with its object: no class's answer may keep it.
    {"an onDestroy adding a component to an object that went before it",
     [](World& w) {
         GameObject* b = &at(w, "b");
         leaver(w, "d").onGone = [b](World&) { b->addComponent<Leaver>(); };
         w.remove(*b);
         w.remove(at(w, "d"));
     },
     {"a", "a1", "a2", "c", "c1"}, {"a1", "a2"}, {"b", "d"}},
    {"an onDestroy making an object, which stays",
     [](World& w) {
         leaver(w, "b").onGone = [](World& world) { make(world, "e", world.findPath("d")); };
         w.remove(at(w, "b"));
     },
     {"a", "a1", "a2", "c", "c1", "d", "e"}, {"a1", "a2"}, {"b"}},
    {"with a delay that falls due now, and at once as well",
     [](World& w) {
         w.remove(at(w, "d"), 0.001f);
         w.remove(at(w, "d"));
     },
     {"a", "a1", "a2", "b", "c", "c1"}, {"a1", "a2"}, {"d"}},
    {"removed and made again under its name in the same frame",
     [](World& w) {
         w.remove(at(w, "b"));
         make(w, "b");
     },
     {"a", "a1", "a2", "c", "c1", "d", "b"}, {"a1", "a2"}, {"b"}},
    // b's new component is found in b's place, before c's and d's.
    {"a component removed and one added back to its object",
     [](World& w) {
         w.remove(*at(w, "b").getComponent<Leaver>());
         run(w, 1);
         at(w, "b").addComponent<Leaver>();
     },
     {"a", "a1", "a2", "b", "c", "c1", "d"}, {"a1", "a2"}, {"b"}},
    {"a copy of the template spawned under a parent that goes",
     [](World& w) {
         w.spawn(*w.templateRoot("t"), &at(w, "c"));
         w.remove(at(w, "c"));
     },
     {"a", "a1", "a2", "b", "d"}, {"a1", "a2"}, {"c", "c1", "t", "t1"}},
    {"a copy of the template spawned and removed in the same frame, and another kept",
     [](World& w) {
         w.remove(w.spawn(*w.templateRoot("t")));
         w.spawn(*w.templateRoot("t"), &at(w, "a"));
     },
     {"a", "a1", "a2", "b", "c", "c1", "d", "t", "t1"}, {"a1", "a2", "t"}, {"t", "t1"}},
    {"a scene loaded, keeping d",
     [](World& w) {
         w.keepAcrossLoads(at(w, "d"));
         w.loadScene(0);
     },
     {"d", "s", "s1"}, {}, {"a", "a1", "a2", "b", "c", "c1"}},
};

class RemovalTest : public testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalTest, WhatGoesGoesOnceAndTheRestKeepsItsOrder) {
    const RemovalCase& c = GetParam();
    Leaver::destroyed().clear();
    World world;
    world.setSceneSource(std::make_shared<OneScene>());
    makeTemplate(world);
    GameObject& a = make(world, "a");
    make(world, "a1", &a);
    make(world, "a2", &a);
    make(world, "b");
    make(world, "c1", &make(world, "c"));
    make(world, "d");
    run(world, 1);
    // Answers kept from before, so one left stale would show.
    for (bool inactive : {false, true}) (void)world.findObjectsOfType<Leaver>(inactive);

    c.ask(world);
    run(world, 1);
    EXPECT_EQ(names(world), c.left);
    for (bool inactive : {false, true}) {
        EXPECT_EQ(names(world.findObjectsOfType<Leaver>(inactive)), c.left) << inactive;
        EXPECT_EQ(world.findObjectsOfType<Leaver>(inactive), scan<Leaver>(world, inactive)) << inactive;
    }
    const GameObject* stillA = world.findPath("a");
    EXPECT_EQ(stillA ? childNames(*stillA) : std::vector<std::string>{}, c.childrenOfA);
    for (const GameObject* root : world.roots())
        for (const GameObject* child : root->children()) EXPECT_FALSE(child->removed()) << child->name();
    for (const char* name : {"a", "a1", "a2", "b", "c", "c1", "d", "t", "t1"}) {
        const bool gone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
        EXPECT_EQ(Leaver::destroyed()[name], gone ? 1 : 0) << name;
    }
    // The template is untouched and still copies whole.
    GameObject& copy = world.spawn(*world.templateRoot("t"));
    copy.setName("copy");
    EXPECT_EQ(childNames(copy), std::vector<std::string>{"t1"});
    std::vector<std::string> withCopy = c.left;
    withCopy.insert(withCopy.end(), {"copy", "t1"});
    run(world, 2);
    EXPECT_EQ(names(world), withCopy);
    EXPECT_EQ(names(world.findObjectsOfType<Leaver>()), withCopy);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalTest, testing::ValuesIn(kRemovalCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

void collectTree(const GameObject& o, std::vector<std::string>& out) {
    out.push_back(o.name());
    for (const GameObject* child : o.children()) collectTree(*child, out);
}

// A long run of objects coming and going, as a level's coins and effects do: many at once, so
// the world's lists close up their gaps now and then. After every frame the world lists exactly
// what a plain list kept beside it holds, in creation order, and finds each by name; every third
// frame it answers for each class (the one every object has, one on every third, the active
// ones only) what a walk over the objects finds.
TEST(Removal, ManyComingAndGoingKeepTheListsInOrder) {
    World world;
    makeTemplate(world);
    std::vector<std::string> model;   // names in creation order
    std::vector<Ref<GameObject>> refs;
    int made = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // Make a few, some as children of an earlier root still there, and a copy of the template.
        for (int k = 0; k < 12; ++k) {
            GameObject* parent = (k % 3 == 0 && !model.empty()) ? world.findPath(model[model.size() / 2]) : nullptr;
            const std::string name = "o" + std::to_string(made++);
            GameObject& o = make(world, name, parent);
            if (made % 3 == 0) o.addComponent<Probe>();
            if (made % 5 == 0) o.setActive(false);
            refs.push_back(o.self());
            model.push_back(name);
        }
        GameObject& copy = world.spawn(*world.templateRoot("t"));
        copy.setName("o" + std::to_string(made++));
        copy.child(0)->setName("o" + std::to_string(made++));
        model.push_back(copy.name());
        model.push_back(copy.child(0)->name());
        // Remove most of those there, every other one, some twice, roots with their children;
        // turn a few back on.
        std::vector<std::string> going;
        for (std::size_t i = frame % 2; i < model.size(); i += 2) {
            GameObject* o = world.findPath(model[i]);
            if (!o) continue;   // not a root
            if (std::find(going.begin(), going.end(), model[i]) != going.end()) continue;
            world.remove(*o);
            if (i % 4 == 1) world.remove(*o);
            collectTree(*o, going);
        }
        for (std::size_t i = 1; i < model.size(); i += 3)
            if (GameObject* o = world.findPath(model[i]); o && !o->activeSelf()) o->setActive(true);
        run(world, 1);
        std::erase_if(model, [&](const std::string& n) { return std::find(going.begin(), going.end(), n) != going.end(); });
        ASSERT_EQ(names(world), model) << "frame " << frame;
        for (const std::string& name : going) ASSERT_EQ(world.find(name), nullptr) << name;
        for (const GameObject* root : world.roots())
            for (const GameObject* child : root->children()) ASSERT_FALSE(child->removed()) << child->name();
        // Asked every third frame, so that the lists meet many removals between two answers.
        if (frame % 3 != 2) continue;
        for (bool inactive : {false, true}) {
            ASSERT_EQ(world.findObjectsOfType<Leaver>(inactive), scan<Leaver>(world, inactive)) << "frame " << frame;
            ASSERT_EQ(world.findObjectsOfType<Probe>(inactive), scan<Probe>(world, inactive)) << "frame " << frame;
        }
        ASSERT_EQ(names(world.findObjectsOfType<Leaver>(true)), model) << "frame " << frame;
    }
    for (const Ref<GameObject>& r : refs) {
        const bool there = r && std::find(model.begin(), model.end(), r->name()) != model.end();
        EXPECT_EQ(bool(r), there);
    }
}

} // namespace
} // namespace glyph::test
