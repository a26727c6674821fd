#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"

namespace glyph {
namespace {

// Moves a transform along its parent's z to z.
void setZ(Transform& t, float z) { t.setLocalPosition({t.localPosition().x, t.localPosition().y, z}); }

// Everything the probes saw, in order, as "event object" ("fixed sign", "enter runner", ...).
std::vector<std::string> gJournal;

// A behaviour that counts its object's trigger entries, remembers who it met, and can nudge its
// object along each physics step or switch it off when it is entered.
class TriggerProbe : public Behaviour {
public:
    int entries = 0;
    std::vector<std::string> others;      // object names of the colliders met, in order
    std::vector<Collider*> otherColliders;
    glm::vec3 stepMove{0};                // moved by this much in each fixedUpdate
    bool deactivateOnEntry = false;

    void fixedUpdate() override {
        note("fixed");
        transform().setLocalPosition(transform().localPosition() + stepMove);
    }
    void update() override { note("update"); }
    void onTriggerEnter(Collider& other) override {
        ++entries;
        others.push_back(other.gameObject().name());
        otherColliders.push_back(&other);
        note("enter");
        if (deactivateOnEntry) gameObject().setActive(false);
    }
    static void reflect(Reflect<TriggerProbe>& r) {
        r.field("entries", &TriggerProbe::entries)
            .field("stepMove", &TriggerProbe::stepMove)
            .field("deactivateOnEntry", &TriggerProbe::deactivateOnEntry);
    }

private:
    void note(const char* event) { gJournal.push_back(std::string(event) + " " + gameObject().name()); }
};
GLYPH_COMPONENT(TriggerProbe);

constexpr float kTolerance = 2e-3f;
constexpr float kStep = Time::fixedDeltaTime;
const glm::vec3 kForward{0, 0, 1};

constexpr auto kCaseName = [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
};
template <class Case>
    requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// A small world built in code; each frame is exactly one physics step.
struct Level {
    World world;

    Level() { gJournal.clear(); }

    void run(int steps = 1) {
        for (int i = 0; i < steps; ++i) world.frame(kStep);
    }
    void runSeconds(float seconds) { run(static_cast<int>(seconds / kStep + 0.5f)); }

    GameObject& object(const std::string& name, glm::vec3 position, GameObject* parent = nullptr) {
        GameObject& o = world.createObject(name, parent);
        o.transform().setLocalPosition(position);
        return o;
    }
    GameObject& box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1), bool trigger = false,
                    int layer = 0, GameObject* parent = nullptr) {
        GameObject& o = object(name, position, parent);
        o.setLayer(layer);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return o;
    }
    // A runner-sized capsule: radius 0.5, height 2, its origin at the middle.
    static CapsuleCollider& capsule(GameObject& o) {
        auto& c = o.addComponent<CapsuleCollider>();
        c.setRadius(0.5f);
        c.setHeight(2);
        return c;
    }
    static Rigidbody& body(GameObject& o, bool gravity = true, bool kinematic = false) {
        auto& b = o.addComponent<Rigidbody>();
        b.useGravity = gravity;
        b.isKinematic = kinematic;
        return b;
    }
    // The ground: a slab whose top is at y = 0.
    GameObject& floor() { return box("floor", {0, -0.5f, 0}, {10, 1, 10}, false, 9); }

    std::optional<RaycastHit> ray(glm::vec3 origin, glm::vec3 direction, float maxDistance = 100) {
        return Physics::of(world).raycast(origin, direction, maxDistance);
    }
};

// ---- ray casts through components ----

struct RayCase {
    const char* name;
    std::function<void(Level&)> build;
    std::function<void(Level&)> afterStep;   // changes made after the last physics step
    float maxDistance;
    const char* expected;                    // object name, or nullptr for no hit
    float distance = 0;
};

void nearAndFar(Level& l) {
    l.box("far", {0, 0, 10});
    l.box("near", {0, 0, 5});
}
GameObject& nearBox(Level& l) { return *l.world.findPath("near"); }
// `links` empty objects, each the child of the one before, all at the origin; returns the last.
GameObject& chain(Level& l, int links) {
    GameObject* parent = nullptr;
    for (int i = 0; i < links; ++i) parent = &l.object("link", {0, 0, 0}, parent);
    return *parent;
}
void nothing(Level&) {}

const RayCase kRayCases[] = {
    {"the nearest of two", nearAndFar, nothing, 100, "near", 4.5f},
    {"a box beyond the length is missed", [](Level& l) { l.box("near", {0, 0, 5}); }, nothing, 4.4f, nullptr},
    {"layer 2 is passed through",
     [](Level& l) {
         l.box("far", {0, 0, 10});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 2);
     },
     nothing, 100, "far", 9.5f},
    {"triggers are hit",
     [](Level& l) {
         l.box("far", {0, 0, 10});
         l.box("sign", {0, 0, 5}, glm::vec3(1), true);
     },
     nothing, 100, "sign", 4.5f},
    {"an inactive object is passed through",
     [](Level& l) {
         nearAndFar(l);
         nearBox(l).setActive(false);
     },
     nothing, 100, "far", 9.5f},
    {"a collider under an inactive parent is passed through",
     [](Level& l) {
         l.box("far", {0, 0, 10});
         GameObject& parent = l.object("obstacle", {0, 0, 0});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &parent);
         parent.setActive(false);
     },
     nothing, 100, "far", 9.5f},
    {"a disabled collider is passed through",
     [](Level& l) {
         nearAndFar(l);
         nearBox(l).getComponent<Collider>()->setEnabled(false);
     },
     nothing, 100, "far", 9.5f},
    {"a sphere takes its parent's scale",
     [](Level& l) {
         GameObject& parent = l.object("obstacle", {0, 0, 0});
         parent.transform().setLocalScale(glm::vec3(2));
         l.object("ball", {0, 0, 5}, &parent).addComponent<SphereCollider>().setRadius(0.5f);
     },
     nothing, 100, "ball", 9},
    {"a capsule laid along the ray",
     [](Level& l) {
         GameObject& log = l.object("log", {0, 0, 10});
         log.transform().setEulerAngles({90, 0, 0});
         Level::capsule(log).setHeight(4);
     },
     nothing, 100, "log", 8},
    {"the collider centre turns with its object",
     [](Level& l) {
         GameObject& o = l.box("turned", {0, 0, 5});
         o.transform().setEulerAngles({0, 180, 0});
         o.getComponent<BoxCollider>()->setCenter({0, 0, 2});
     },
     nothing, 100, "turned", 2.5f},
    {"an object moved after the step is seen where it is now", nearAndFar,
     [](Level& l) { setZ(nearBox(l).transform(), 3); }, 100, "near", 2.5f},
    {"a collider moved with its parent",
     [](Level& l) {
         GameObject& parent = l.object("obstacle", {0, 0, 0});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &parent);
     },
     [](Level& l) { setZ(l.world.findPath("obstacle")->transform(), 10); }, 100, "near", 14.5f},
    {"a collider grown after the step", nearAndFar,
     [](Level& l) { nearBox(l).getComponent<BoxCollider>()->setSize(glm::vec3(3)); }, 100, "near", 3.5f},
    {"an object put on layer 2 after the step", nearAndFar, [](Level& l) { nearBox(l).setLayer(2); }, 100, "far",
     9.5f},
    {"a collider disabled after the step", nearAndFar,
     [](Level& l) { nearBox(l).getComponent<Collider>()->setEnabled(false); }, 100, "far", 9.5f},
    {"a collider enabled again",
     [](Level& l) {
         nearAndFar(l);
         nearBox(l).getComponent<Collider>()->setEnabled(false);
     },
     [](Level& l) { nearBox(l).getComponent<Collider>()->setEnabled(true); }, 100, "near", 4.5f},
    {"a collider re-parented after the step under an object further back",
     [](Level& l) {
         nearAndFar(l);
         l.object("holder", {0, 0, -3});
     },
     [](Level& l) { nearBox(l).transform().setParent(&l.world.findPath("holder")->transform(), false); }, 100, "near",
     1.5f},
    {"a collider whose parent grew after the step",
     [](Level& l) {
         GameObject& parent = l.object("obstacle", {0, 0, 0});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &parent);
     },
     [](Level& l) { l.world.findPath("obstacle")->transform().setLocalScale(glm::vec3(2)); }, 100, "near", 9},
    {"a collider whose parent was switched on after the step",
     [](Level& l) {
         l.box("far", {0, 0, 10});
         GameObject& parent = l.object("obstacle", {0, 0, 0});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &parent);
         parent.setActive(false);
     },
     [](Level& l) { l.world.findPath("obstacle")->setActive(true); }, 100, "near", 4.5f},
    {"a collider moved after thousands of other objects moved",
     [](Level& l) {
         nearAndFar(l);
         GameObject& crowd = l.object("crowd", {0, 0, 0});
         for (int i = 0; i < 5000; ++i) l.object("one", {0, 50, 0}, &crowd);
     },
     [](Level& l) {
         for (GameObject* one : l.world.findPath("crowd")->children()) one->transform().setLocalPosition({0, 60, 0});
         setZ(nearBox(l).transform(), 3);
     },
     100, "near", 2.5f},
    // Chains up to six transforms long are remembered link by link; longer ones are worked out
    // every time. Either way a move of the root carries the collider along.
    {"a collider six links below a moved root",
     [](Level& l) { l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &chain(l, 5)); },
     [](Level& l) { setZ(l.world.findPath("link")->transform(), 4); }, 100, "near", 8.5f},
    {"a collider seven links below a moved root",
     [](Level& l) { l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &chain(l, 6)); },
     [](Level& l) { setZ(l.world.findPath("link")->transform(), 4); }, 100, "near", 8.5f},
    {"a collider whose middle link turned",
     [](Level& l) { l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &chain(l, 5)); },
     [](Level& l) { l.world.findPath("link/link/link")->transform().setEulerAngles({0, 180, 0}); }, 100, nullptr},
    // However a collider comes to stand below a transform, a later move of that transform carries
    // it along (the physics passes over the subtrees it holds no collider in).
    {"a collider re-parented under an object that then moved", [](Level& l) {
         l.box("near", {0, 0, 5});
         l.object("holder", {0, 0, 0});
     },
     [](Level& l) {
         nearBox(l).transform().setParent(&l.world.findPath("holder")->transform());
         l.run();
         setZ(l.world.findPath("holder")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a collider re-parented and its new parent moved before a step", [](Level& l) {
         l.box("near", {0, 0, 5});
         l.object("holder", {0, 0, 0});
     },
     [](Level& l) {
         nearBox(l).transform().setParent(&l.world.findPath("holder")->transform());
         setZ(l.world.findPath("holder")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a collider added to the child of an object that then moved",
     [](Level& l) { l.object("near", {0, 0, 5}, &l.object("obstacle", {0, 0, 0})); },
     [](Level& l) {
         l.world.findPath("obstacle/near")->addComponent<BoxCollider>();
         l.run();
         setZ(l.world.findPath("obstacle")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a collider switched off and on again under an object that then moved",
     [](Level& l) { l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &l.object("obstacle", {0, 0, 0})); },
     [](Level& l) {
         l.world.findPath("obstacle/near")->getComponent<Collider>()->setEnabled(false);
         l.run();
         l.world.findPath("obstacle/near")->getComponent<Collider>()->setEnabled(true);
         l.run();
         setZ(l.world.findPath("obstacle")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a collider whose object was switched on under an object that then moved",
     [](Level& l) {
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &l.object("obstacle", {0, 0, 0}));
         l.world.findPath("obstacle/near")->setActive(false);
     },
     [](Level& l) {
         l.world.findPath("obstacle/near")->setActive(true);
         l.run();
         setZ(l.world.findPath("obstacle")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a collider whose grandparent was re-parented under an object that then moved",
     [](Level& l) {
         GameObject& grandparent = l.object("grandparent", {0, 0, 0});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &l.object("parent", {0, 0, 0}, &grandparent));
         l.object("holder", {0, 0, 0});
     },
     [](Level& l) {
         GameObject& grandparent = *l.world.findPath("grandparent");
         grandparent.transform().setParent(&l.world.findPath("holder")->transform());
         setZ(grandparent.transform(), 30);   // the old place moving says nothing of the new
         l.run();
         setZ(grandparent.transform(), 0);
         l.run();
         setZ(l.world.findPath("holder")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a collider whose sibling with a collider was removed, under an object that then moved",
     [](Level& l) {
         GameObject& obstacle = l.object("obstacle", {0, 0, 0});
         l.box("near", {0, 0, 5}, glm::vec3(1), false, 0, &obstacle);
         l.box("sibling", {0, 0, 30}, glm::vec3(1), false, 0, &obstacle);
     },
     [](Level& l) {
         l.world.remove(*l.world.findPath("obstacle/sibling"));
         l.world.remove(*l.world.findPath("obstacle/sibling")->getComponent<Collider>());
         l.run();
         setZ(l.world.findPath("obstacle")->transform(), 4);
     },
     100, "near", 8.5f},
    {"a removed object is gone", nearAndFar,
     [](Level& l) {
         l.world.remove(nearBox(l));
         l.run();
     },
     100, "far", 9.5f},
    {"a removed collider is gone", nearAndFar,
     [](Level& l) {
         l.world.remove(*nearBox(l).getComponent<Collider>());
         l.run();
     },
     100, "far", 9.5f},
};

class ComponentRaycastTest : public testing::TestWithParam<RayCase> {};

TEST_P(ComponentRaycastTest, HitsTheNearestLiveCollider) {
    const RayCase& c = GetParam();
    Level level;
    c.build(level);
    level.run();
    c.afterStep(level);

    const glm::vec3 origin{0, 0, 0};
    std::optional<RaycastHit> hit = level.ray(origin, kForward, c.maxDistance);

    if (!c.expected) {
        EXPECT_FALSE(hit.has_value()) << "hit " << hit->object().name();
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object().name(), c.expected);
    EXPECT_EQ(&hit->transform(), &hit->object().transform());
    EXPECT_NEAR(hit->distance, c.distance, kTolerance);
    EXPECT_NEAR(hit->point.z, c.distance, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComponentRaycastTest, testing::ValuesIn(kRayCases), kCaseName);

// Each transform counts the colliders the physics holds at or below it, through everything that
// adds, drops or moves them. Under "root": a (box) holding b (box), and c (box); "holder" stands
// apart. Each case changes the tree and says what the two roots count a frame later.
struct ColliderCountCase {
    const char* name;
    std::function<void(Level&)> change;
    int root, holder;
};

const ColliderCountCase kColliderCountCases[] = {
    {"as built", nothing, 3, 0},
    {"a collider switched off", [](Level& l) { l.world.findPath("root/c")->getComponent<Collider>()->setEnabled(false); },
     2, 0},
    {"an object switched off with its child", [](Level& l) { l.world.findPath("root/a")->setActive(false); }, 1, 0},
    {"switched off and on again",
     [](Level& l) {
         l.world.findPath("root/a")->setActive(false);
         l.run();
         l.world.findPath("root/a")->setActive(true);
     },
     3, 0},
    {"a subtree moved to another parent",
     [](Level& l) { l.world.findPath("root/a")->transform().setParent(&l.world.findPath("holder")->transform()); }, 1, 2},
    {"a collider removed", [](Level& l) { l.world.remove(*l.world.findPath("root/c")->getComponent<Collider>()); }, 2, 0},
    {"an object removed with its child", [](Level& l) { l.world.remove(*l.world.findPath("root/a")); }, 1, 0},
    {"a child removed with its parent in the same frame",
     [](Level& l) {
         l.world.remove(*l.world.findPath("root/a/b"));
         l.world.remove(*l.world.findPath("root/a"));
     },
     1, 0},
    {"a collider added", [](Level& l) { l.world.findPath("root")->addComponent<SphereCollider>(); }, 4, 0},
};

class ColliderCountTest : public testing::TestWithParam<ColliderCountCase> {};

TEST_P(ColliderCountTest, FollowsTheTree) {
    const ColliderCountCase& c = GetParam();
    Level level;
    GameObject& root = level.object("root", {0, 0, 0});
    GameObject& a = level.box("a", {0, 0, 5}, glm::vec3(1), false, 0, &root);
    level.box("b", {0, 0, 5}, glm::vec3(1), false, 0, &a);
    level.box("c", {0, 0, 9}, glm::vec3(1), false, 0, &root);
    GameObject& holder = level.object("holder", {0, 0, 0});
    level.run();

    c.change(level);
    level.run();
    EXPECT_EQ(root.transform().collidersBelow(), c.root);
    EXPECT_EQ(holder.transform().collidersBelow(), c.holder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColliderCountTest, testing::ValuesIn(kColliderCountCases), kCaseName);

// A long row of posts whose colliders leave in every way, many at a time and a few at a time,
// some coming back, while the others stay: after each frame a ray at each post's place hits it
// exactly when it is there, and a runner passing along the row enters exactly those there.
TEST(Physics, ARowOfCollidersLeavingAndComingBackIsSeenPostByPost) {
    Level level;
    constexpr int kPosts = 240;
    std::vector<GameObject*> posts;
    for (int i = 0; i < kPosts; ++i) {
        posts.push_back(&level.box("post " + std::to_string(i), {3.f * static_cast<float>(i), 0, 5}, glm::vec3(1), true));
        posts.back()->addComponent<TriggerProbe>();
    }
    std::vector<bool> there(kPosts, true);
    const auto check = [&](const char* when) {
        for (int i = 0; i < kPosts; ++i) {
            const std::optional<RaycastHit> hit = level.ray({3.f * static_cast<float>(i), 0, 0}, kForward, 10);
            ASSERT_EQ(hit.has_value(), bool(there[static_cast<std::size_t>(i)])) << when << ": post " << i;
            if (hit) {
                EXPECT_EQ(hit->object().name(), "post " + std::to_string(i)) << when;
            }
        }
    };
    level.run();
    check("as built");
    for (int round = 0; round < 6; ++round) {
        // Most go in one frame in the first rounds, a few in the later ones.
        const int every = round < 3 ? 2 : 7;
        for (int i = round % every; i < kPosts; i += every) {
            const auto k = static_cast<std::size_t>(i);
            if (posts[k]->removed() || !there[k]) continue;
            switch (i % 3) {
            case 0: posts[k]->getComponent<Collider>()->setEnabled(false); break;
            case 1: posts[k]->setActive(false); break;
            default: level.world.remove(*posts[k]->getComponent<Collider>()); break;
            }
            there[k] = false;
        }
        level.run();
        check("after leaving");
        // Those switched off come back.
        for (int i = 0; i < kPosts; i += 5) {
            const auto k = static_cast<std::size_t>(i);
            GameObject& p = *posts[k];
            Collider* c = p.getComponent<Collider>();
            if (!c || there[k]) continue;
            c->setEnabled(true);
            p.setActive(true);
            there[k] = true;
        }
        level.run();
        check("after coming back");
    }
    // A runner along the row enters what is there.
    GameObject& runner = level.object("runner", {-3, 0, 5});
    Level::capsule(runner).setRadius(0.2f);
    Level::body(runner, false, true);
    for (int step = 0; step <= kPosts * 3; ++step) {
        runner.transform().setLocalPosition({static_cast<float>(step), 0, 5});
        level.run();
    }
    for (int i = 0; i < kPosts; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(posts[k]->getComponent<TriggerProbe>()->entries, there[k] ? 1 : 0) << "post " << i;
    }
}

TEST(Physics, OneSystemPerWorldAndCollidersLeaveWithTheirObjects) {
    Level level;
    Physics& physics = Physics::of(level.world);
    EXPECT_EQ(&Physics::of(level.world), &physics);
    EXPECT_EQ(level.world.system<Physics>(), &physics);

    GameObject& obstacle = level.object("obstacle", {0, 0, 0});
    for (int i = 0; i < 3; ++i) level.box("part", {0, 0, float(i)}, glm::vec3(1), i == 1, 0, &obstacle);
    GameObject& keep = level.box("keep", {5, 0, 0});
    level.run();
    EXPECT_EQ(physics.collisionWorld().size(), 4u);
    EXPECT_NE(keep.getComponent<Collider>()->id(), 0u);

    level.world.remove(obstacle);
    level.run();
    EXPECT_EQ(physics.collisionWorld().size(), 1u) << "the removed subtree's colliders left";

    keep.setActive(false);
    EXPECT_EQ(keep.getComponent<Collider>()->id(), 0u);
    EXPECT_EQ(physics.collisionWorld().size(), 0u);
    keep.setActive(true);
    EXPECT_NE(keep.getComponent<Collider>()->id(), 0u);
    EXPECT_EQ(physics.collisionWorld().size(), 1u);
}

// ---- trigger entries ----

// A sign board (a trigger at z = 0) and a runner (a capsule with a body) coming up to it.
struct SignAndRunner {
    Level level;
    GameObject& sign = level.box("sign", {0, 0, 0}, {2, 2, 0.2f}, true);
    GameObject& runner = level.object("runner", {0, 0, -3});
    TriggerProbe& signProbe = sign.addComponent<TriggerProbe>();
    TriggerProbe& runnerProbe;
    CapsuleCollider& runnerCollider = Level::capsule(runner);

    SignAndRunner(bool withBody = true) : runnerProbe(runner.addComponent<TriggerProbe>()) {
        if (withBody) Level::body(runner, false, true);
    }
    // Runs the runner along +z from where it is to z, a quarter unit per step.
    void runTo(float z) {
        Transform& t = runner.transform();
        const float step = z > t.localPosition().z ? 0.25f : -0.25f;
        while ((z - t.localPosition().z) * step > 0) {
            t.setLocalPosition(t.localPosition() + glm::vec3(0, 0, step));
            level.run();
        }
    }
};

TEST(TriggerEntry, OncePerOverlapOnBothObjects) {
    SignAndRunner s;
    s.runTo(0);
    s.level.run(20);   // standing in the sign
    s.runTo(3);

    EXPECT_EQ(s.signProbe.entries, 1);
    EXPECT_EQ(s.runnerProbe.entries, 1);
    EXPECT_EQ(s.signProbe.otherColliders, std::vector<Collider*>{&s.runnerCollider});
    EXPECT_EQ(s.runnerProbe.otherColliders, std::vector<Collider*>{s.sign.getComponent<Collider>()});

    s.runTo(-3);
    EXPECT_EQ(s.signProbe.entries, 2) << "leaving and coming back enters again";
    EXPECT_EQ(s.runnerProbe.entries, 2);
}

TEST(TriggerEntry, ArrivesInThePhysicsStepAfterTheFixedUpdates) {
    SignAndRunner s;
    setZ(s.runner.transform(), -0.9f);
    s.runnerProbe.stepMove = {0, 0, 0.5f};   // into the sign during the first step

    s.level.run();

    const std::vector<std::string> expected{"fixed sign",   "fixed runner", "enter sign",
                                            "enter runner", "update sign",  "update runner"};
    EXPECT_EQ(gJournal, expected);
}

// Which colliders take part: each case changes the sign-and-runner scene before the runner runs
// through the sign, and says how many entries each side gets.
struct EntryCase {
    const char* name;
    std::function<void(SignAndRunner&)> change;
    int entries;
    bool withBody = true;
};

const EntryCase kEntryCases[] = {
    {"a body on a parent counts",
     [](SignAndRunner& s) {
         GameObject& rig = s.level.object("rig", {0, 0, 0});
         Level::body(rig, false, true);
         s.runner.transform().setParent(&rig.transform());
     },
     1, false},
    {"a body added later counts",
     [](SignAndRunner& s) {
         s.level.run();
         Level::body(s.runner, false, true);
     },
     1, false},
    {"no body, no entry", [](SignAndRunner&) {}, 0, false},
    {"a solid sign is no trigger", [](SignAndRunner& s) { s.sign.getComponent<Collider>()->setTrigger(false); }, 0},
    {"an inactive sign", [](SignAndRunner& s) { s.sign.setActive(false); }, 0},
    {"a disabled sign collider", [](SignAndRunner& s) { s.sign.getComponent<Collider>()->setEnabled(false); }, 0},
    {"a disabled runner collider", [](SignAndRunner& s) { s.runnerCollider.setEnabled(false); }, 0},
    {"a runner that is a trigger itself", [](SignAndRunner& s) { s.runnerCollider.setTrigger(true); }, 1},
    {"two triggers with bodies meet once",
     [](SignAndRunner& s) {
         s.runnerCollider.setTrigger(true);
         Level::body(s.sign, false, true);
     },
     1},
    {"a disabled probe still hears of it", [](SignAndRunner& s) { s.signProbe.setEnabled(false); }, 1},
};

class TriggerEntryCase : public testing::TestWithParam<EntryCase> {};

TEST_P(TriggerEntryCase, ReachesBothSides) {
    const EntryCase& c = GetParam();
    SignAndRunner s(c.withBody);
    c.change(s);
    s.runTo(3);
    EXPECT_EQ(s.signProbe.entries, c.entries);
    EXPECT_EQ(s.runnerProbe.entries, c.entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerEntryCase, testing::ValuesIn(kEntryCases), kCaseName);

TEST(TriggerEntry, SeveralAtOnceComeInTheOrderTheTriggersWereMade) {
    Level level;
    // Made from the far end back, so neither position nor name order matches the making order.
    for (const char* name : {"c", "a", "b"}) {
        GameObject& sign = level.box(name, {0, 0, 0}, glm::vec3(2), true);
        sign.addComponent<TriggerProbe>().deactivateOnEntry = true;   // handlers upsetting the lists
    }
    GameObject& runner = level.object("runner", {0, 0, -5});
    Level::capsule(runner);
    Level::body(runner, false, true);
    auto& probe = runner.addComponent<TriggerProbe>();
    level.run();

    setZ(runner.transform(), 0);
    level.run(3);

    EXPECT_EQ(probe.others, (std::vector<std::string>{"c", "a", "b"}));
    for (const char* name : {"c", "a", "b"}) {
        GameObject* sign = level.world.findPath(name);
        EXPECT_EQ(sign->getComponent<TriggerProbe>()->entries, 1) << name;
        EXPECT_FALSE(sign->activeSelf()) << name;
    }
}

// A post that stood far off the runner's path for a long while (long enough for the collision
// world to file it with what never moves) is changed, then the runner runs through where the
// path crosses a ray cast across it: the change counts at once, for trigger entries and rays.
struct StillCase {
    const char* name;
    std::function<void(GameObject& post)> change;
    const char* rayHits;   // nullptr: nothing
    int entries;
    bool startsInactive = false;
};

const StillCase kStillCases[] = {
    {"left where it stood", [](GameObject&) {}, nullptr, 0},
    {"moved into the path as a trigger",
     [](GameObject& p) {
         p.transform().setLocalPosition({0, 0, 0});
         p.getComponent<BoxCollider>()->setTrigger(true);
     },
     "post", 1},
    {"moved into the path on layer 2",
     [](GameObject& p) {
         p.transform().setLocalPosition({0, 0, 0});
         p.getComponent<BoxCollider>()->setTrigger(true);
         p.setLayer(2);
     },
     nullptr, 1},
    {"grown until it reaches the path",
     [](GameObject& p) {
         p.getComponent<BoxCollider>()->setSize({1, 1, 101});
         p.getComponent<BoxCollider>()->setTrigger(true);
     },
     "post", 1},
    {"switched on where the path is", [](GameObject& p) {
         p.transform().setLocalPosition({0, 0, 0});
         p.getComponent<BoxCollider>()->setTrigger(true);
         p.setActive(true);
     },
     "post", 1, true},
    {"a solid moved into the path", [](GameObject& p) { p.transform().setLocalPosition({0, 0, 0}); }, "post", 0},
};

class StillColliderTest : public testing::TestWithParam<StillCase> {};

TEST_P(StillColliderTest, ChangesCountAtOnce) {
    const StillCase& c = GetParam();
    SignAndRunner s;
    s.level.world.remove(s.sign);
    GameObject& post = s.level.box("post", {0, 0, 50});
    auto& postProbe = post.addComponent<TriggerProbe>();
    if (c.startsInactive) post.setActive(false);
    s.level.runSeconds(10);

    c.change(post);
    s.runTo(3);
    EXPECT_EQ(postProbe.entries, c.entries);
    EXPECT_EQ(s.runnerProbe.entries, c.entries);
    const std::optional<RaycastHit> hit = s.level.ray({-10, 0, 0}, {1, 0, 0}, 20);
    if (!c.rayHits) {
        EXPECT_FALSE(hit.has_value()) << "hit " << hit->object().name();
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object().name(), c.rayHits);
    EXPECT_NEAR(hit->distance, 9.5f, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, StillColliderTest, testing::ValuesIn(kStillCases), kCaseName);

// ---- bodies ----

// How a body comes to rest: each case puts a collider on a body dropped from y = 5 onto a floor
// whose top is at y = 0, and says where the body's origin ends up.
struct FallCase {
    const char* name;
    std::function<void(Level&, GameObject& body)> shape;
    float restY;
};

const FallCase kFallCases[] = {
    {"a capsule on the body", [](Level&, GameObject& b) { Level::capsule(b); }, 1},
    {"a capsule on a child of the body",
     [](Level& l, GameObject& b) { Level::capsule(l.object("model", {0, 2, 0}, &b)); }, -1},
    {"a sphere with a centre offset",
     [](Level&, GameObject& b) { b.addComponent<SphereCollider>().setCenter({0, 0.5f, 0}); }, 0},
    {"a scaled box",
     [](Level&, GameObject& b) {
         b.addComponent<BoxCollider>();
         b.transform().setLocalScale(glm::vec3(2));
     },
     1},
    {"a trigger on the body does not hold it up",
     [](Level& l, GameObject& b) {
         Level::capsule(b);
         l.box("halo", {0, -1.5f, 0}, {3, 1, 3}, true, 0, &b);
     },
     1},
};

class BodyFallTest : public testing::TestWithParam<FallCase> {};

TEST_P(BodyFallTest, FallsAndRestsOnTheFloor) {
    const FallCase& c = GetParam();
    Level level;
    level.floor();
    GameObject& runner = level.object("runner", {0, 5, 0});
    Rigidbody& body = Level::body(runner);
    c.shape(level, runner);

    level.run(10);
    // Each step adds -g*dt to the velocity, then moves by velocity*dt.
    EXPECT_NEAR(runner.transform().position().y, 5 - Physics::kGravity * kStep * kStep * 55, 1e-4f);

    level.runSeconds(2);
    EXPECT_NEAR(runner.transform().position().y, c.restY, kTolerance);
    EXPECT_EQ(body.velocity, glm::vec3(0)) << "landing stops the fall";

    const float landed = runner.transform().position().y;
    level.runSeconds(2);
    EXPECT_NEAR(runner.transform().position().y, landed, 1e-4f) << "it stays put, not sinking";
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyFallTest, testing::ValuesIn(kFallCases), kCaseName);

TEST(Body, KinematicOrGravityOffDoesNotFall) {
    struct Case {
        bool gravity, kinematic;
    };
    for (Case c : {Case{true, true}, Case{false, false}, Case{false, true}}) {
        Level level;
        GameObject& runner = level.object("runner", {0, 5, 0});
        Level::capsule(runner);
        Rigidbody& body = Level::body(runner, c.gravity, c.kinematic);
        level.runSeconds(1);
        EXPECT_EQ(runner.transform().position(), glm::vec3(0, 5, 0)) << c.gravity << c.kinematic;
        EXPECT_EQ(body.velocity, glm::vec3(0)) << c.gravity << c.kinematic;
    }
}

TEST(Body, FallsThroughTriggersAndEntersThem) {
    Level level;
    level.floor();
    auto& gateProbe = level.box("gate", {0, 3, 0}, {4, 1, 4}, true).addComponent<TriggerProbe>();
    GameObject& runner = level.object("runner", {0, 6, 0});
    Level::capsule(runner);
    Level::body(runner);

    level.runSeconds(2);
    EXPECT_NEAR(runner.transform().position().y, 1, kTolerance);
    EXPECT_EQ(gateProbe.entries, 1);
    EXPECT_EQ(gateProbe.others, std::vector<std::string>{"runner"});
}

TEST(Body, SlidesAlongTheFloorWithItsVelocity) {
    Level level;
    level.box("floor", {0, -0.5f, 0}, {10, 1, 40});
    GameObject& runner = level.object("runner", {0, 1.5f, 0});
    Level::capsule(runner);
    Rigidbody& body = Level::body(runner);
    body.velocity = {0, 0, 5};

    level.runSeconds(2);
    EXPECT_NEAR(runner.transform().position().y, 1, kTolerance);
    EXPECT_NEAR(runner.transform().position().z, 10, kTolerance) << "landing keeps the run going";
    EXPECT_EQ(body.velocity, glm::vec3(0, 0, 5));
}

TEST(Body, StopsAgainstAWall) {
    Level level;
    level.box("wall", {0, 0, 3}, {4, 4, 1});
    GameObject& runner = level.object("runner", {0, 0, 0});
    Level::capsule(runner);
    Rigidbody& body = Level::body(runner, true, false);
    body.velocity = {0, 0, 10};

    level.run(30);
    // The wall's face is at z = 2.5 and the capsule's radius 0.5; it keeps falling beside it.
    EXPECT_NEAR(runner.transform().position().z, 2, kTolerance);
    EXPECT_EQ(body.velocity.z, 0);
    EXPECT_LT(runner.transform().position().y, -1);
}

// A body set down a little into a solid (by a track follower, say) is not held fast by it: it
// moves along the surface and away from it, just not further in.
TEST(Body, SunkIntoASolidStillMovesAlongAndAwayFromIt) {
    struct Case {
        const char* what;
        glm::vec3 start, velocity, end;
    };
    const Case cases[] = {
        {"a hair into the floor, running along it", {0, 0.999f, 0}, {0, 0, 5}, {0, 0.999f, 5}},
        {"deep in the floor, running along it", {0, 0.7f, 0}, {0, 0, 5}, {0, 0.7f, 5}},
        {"deep in the floor, running sideways", {0, 0.7f, 0}, {3, 0, 0}, {3, 0.7f, 0}},
        // 50 steps, each taking g*dt off the speed before moving: 10 - g*dt*dt*(1 + ... + 50) up.
        {"deep in the floor, leaping out of it", {0, 0.7f, 0}, {0, 10, 0},
         {0, 0.7f + 10 - Physics::kGravity * kStep * kStep * 1275, 0}},
        {"in the floor, pushing further in", {0, 0.7f, 0}, {0, -2, 0}, {0, 0.7f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        level.box("floor", {0, -0.5f, 0}, {20, 1, 40});
        GameObject& runner = level.object("runner", c.start);
        Level::capsule(runner);
        Rigidbody& body = Level::body(runner);
        body.velocity = c.velocity;
        level.runSeconds(1);
        const glm::vec3 at = runner.transform().position();
        EXPECT_NEAR(at.x, c.end.x, kTolerance);
        EXPECT_NEAR(at.y, c.end.y, kTolerance);
        EXPECT_NEAR(at.z, c.end.z, kTolerance);
    }
}

TEST(Body, FallsFromWhereverItWasPut) {
    // A track follower may set the position between steps; the fall goes on from there.
    Level level;
    GameObject& runner = level.object("runner", {0, 5, 0});
    Level::capsule(runner);
    Rigidbody& body = Level::body(runner);
    level.run(10);

    runner.transform().setLocalPosition({3, 20, 7});
    const float speed = body.velocity.y;
    level.run();
    const float dy = (speed - Physics::kGravity * kStep) * kStep;
    EXPECT_NEAR(runner.transform().position().y, 20 + dy, 1e-4f);
    EXPECT_EQ(runner.transform().position().x, 3);
    EXPECT_EQ(runner.transform().position().z, 7);
}

// The bodies that fall, and the colliders each carries, follow the scene as it changes: bodies
// coming and going (a runner removed and a new one made, as a race is started again), colliders
// put under a body or taken from it. Over a floor whose top is at y = 0, each case changes the
// scene a moment into the fall and says where the body it names is three seconds later: resting
// at a height, or (no value) fallen through for want of a solid collider.
struct BodyChangeCase {
    const char* name;
    std::function<GameObject&(Level&)> change;   // returns the body to watch
    std::optional<float> restY;
};

const BodyChangeCase kBodyChangeCases[] = {
    {"a body made after another was removed",
     [](Level& l) -> GameObject& {
         l.world.remove(*l.world.findPath("runner"));
         l.run();
         GameObject& o = l.object("new runner", {3, 5, 0});
         Level::capsule(o);
         Level::body(o);
         return o;
     },
     1},
    {"a collider put under a bare body carries it",
     [](Level& l) -> GameObject& {
         GameObject& bare = *l.world.findPath("bare");
         l.box("part", {0, 0, 0}).transform().setParent(&bare.transform(), false);
         return bare;
     },
     0.5f},
    {"a collider taken from its body leaves it bare",
     [](Level& l) -> GameObject& {
         l.world.findPath("runner/part")->transform().setParent(nullptr);
         return *l.world.findPath("runner");
     },
     std::nullopt},
};

class BodyChangeTest : public testing::TestWithParam<BodyChangeCase> {};

TEST_P(BodyChangeTest, BodiesAndWhatTheyCarryFollowTheScene) {
    const BodyChangeCase& c = GetParam();
    Level level;
    level.floor();
    GameObject& runner = level.object("runner", {0, 5, 0});
    Level::body(runner);
    level.box("part", {0, 0, 0}, glm::vec3(1), false, 0, &runner);
    Level::body(level.object("bare", {-3, 5, 0}));
    level.runSeconds(0.2f);

    GameObject& watched = c.change(level);
    level.runSeconds(3);
    const float y = watched.transform().position().y;
    if (c.restY) EXPECT_NEAR(y, *c.restY, kTolerance);
    else EXPECT_LT(y, -5) << "it falls on through the floor";
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyChangeTest, testing::ValuesIn(kBodyChangeCases), kCaseName);

// ---- from a scene file ----

TEST(PhysicsScene, ComponentsConfigureFromData) {
    World world;
    gJournal.clear();
    auto scenes = std::make_shared<BuildList>(GLYPH_SOURCE_DIR "/assets");
    world.setSceneSource(scenes);
    world.loadSceneNow(scenes->addFile(GLYPH_SOURCE_DIR "/tests/engine/physics/fixtures/physics_scene.json"));

    GameObject* runner = world.find("runner");
    ASSERT_NE(runner, nullptr);
    auto* capsule = runner->getComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->center(), glm::vec3(0, 0.9f, 0));
    EXPECT_EQ(capsule->radius(), 0.4f);
    EXPECT_EQ(capsule->height(), 1.8f);
    ASSERT_NE(runner->getComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(world.find("gate")->getComponent<BoxCollider>()->isTrigger());

    for (int i = 0; i < 100; ++i) world.frame(kStep);

    // The runner fell through the gate and stands with its feet on the ground.
    EXPECT_NEAR(runner->transform().position().y, 0, kTolerance);
    EXPECT_EQ(world.find("gate")->getComponent<TriggerProbe>()->entries, 1);
    EXPECT_EQ(runner->getComponent<TriggerProbe>()->others, std::vector<std::string>{"gate"});
    EXPECT_EQ(world.findPath("asleep")->getComponent<TriggerProbe>()->entries, 0);

    // Along +z past the runner: the disabled box and the layer 2 ball are passed through, and
    // the wall, turned a quarter about y, shows its 1-unit side.
    auto hit = Physics::of(world).raycast({0, 1, 1}, kForward, 50);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object().name(), "wall");
    EXPECT_NEAR(hit->distance, 8.5f, kTolerance);
}

} // namespace
} // namespace glyph
