// World poses are kept between reads: however a transform's pose comes to change (its own set,
// one above it, a re-parenting, a removal, a copy), every world value read afterwards is the one
// worked out afresh from the local poses, to the last bit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "probe_helpers.h"

namespace glyph::test {
namespace {

// What the world values must be, from the local poses up the chain.
glm::mat4 freshMatrix(const Transform& t) {
    // A root's world matrix is its local one; below it the parent's product stands on the left, so
    // a > b > c gives (A * B) * C. Float products depend on their grouping, and the comparisons in
    // expectFresh are exact.
    return t.parent() ? freshMatrix(*t.parent()) * t.localMatrix() : t.localMatrix();
}
glm::quat freshRotation(const Transform& t) {
    // Rotations are multiplied as quaternions and not taken out of the matrix, where uneven scales
    // would distort them.
    return t.parent() ? freshRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

// Every world value of every live transform.
void readAll(World& world) {
    // The results are dropped on purpose: reading is what makes a transform work out its world
    // values, so that a later change has something old to replace.
    for (auto& o : world.objects()) {
        const Transform& t = o->transform();
        (void)t.localToWorld();
        (void)t.position();
        (void)t.rotation();
    }
}

void expectFresh(World& world, const std::string& what) {
    for (auto& o : world.objects()) {
        const Transform& t = o->transform();
        const glm::mat4 m = freshMatrix(t);
        const glm::quat r = freshRotation(t);
        EXPECT_EQ(t.localToWorld(), m) << what << ": " << o->path();
        // The expected position takes the local position through the parent's matrix, while a
        // root's is its local position with no arithmetic at all.
        EXPECT_EQ(t.position(), t.parent() ? glm::vec3(freshMatrix(*t.parent()) * glm::vec4(t.localPosition(), 1.f))
                                           : t.localPosition())
            << what << ": " << o->path();
        EXPECT_EQ(t.rotation(), r) << what << ": " << o->path();
        // Forward is local +z turned by the rotation alone, so scale does not lengthen it.
        EXPECT_EQ(t.forward(), r * glm::vec3(0, 0, 1)) << what << ": " << o->path();
        EXPECT_EQ(t.transformPoint({1, 2, 3}), glm::vec3(m * glm::vec4(1, 2, 3, 1))) << what << ": " << o->path();
    }
}

// Makes an object below parent, or a root when parent is null, and poses it through the local
// setters. Angles are in degrees.
GameObject& posed(World& world, const std::string& name, GameObject* parent, glm::vec3 at, glm::vec3 degrees,
                  glm::vec3 scale) {
    GameObject& o = world.createObject(name, parent);
    o.transform().setLocalPosition(at);
    o.transform().setLocalEulerAngles(degrees);
    o.transform().setLocalScale(scale);
    return o;
}

// The path is looked up at the moment of the call and must exist then; after a re-parenting the
// same object has another path.
Transform& at(World& world, const std::string& path) { return world.findPath(path)->transform(); }

struct PoseChange {
    const char* what;
    std::function<void(World&)> change;
};

// a > b > c, and d > e: every pose read, then one change, then every pose read again.
TEST(WorldPoses, EveryReadAfterAChangeIsWorkedOutAfresh) {
    const std::vector<PoseChange> changes = {
        {"the root moved", [](World& w) { at(w, "a").setLocalPosition({4, -1, 2}); }},
        {"the root scaled unevenly", [](World& w) { at(w, "a").setLocalScale({2, 0.5f, -1}); }},
        {"the middle turned", [](World& w) { at(w, "a/b").setLocalRotation(glm::quat(glm::radians(glm::vec3(10, 70, -5)))); }},
        {"the middle placed in the world", [](World& w) { at(w, "a/b").setPosition({1, 1, 1}); }},
        {"the middle turned in the world", [](World& w) { at(w, "a/b").setRotation(glm::quat(glm::radians(glm::vec3(0, 45, 0)))); }},
        {"the leaf turned about the world's axes", [](World& w) { at(w, "a/b/c").rotate({0, 30, 0}, true); }},
        {"the middle moved along its own axes", [](World& w) { at(w, "a/b").translate({0, 0, 3}); }},
        {"the middle looking at a point", [](World& w) { at(w, "a/b").lookAt({5, 0, 5}); }},
        {"the middle re-parented keeping its world pose", [](World& w) { at(w, "a/b").setParent(&at(w, "d")); }},
        {"the middle re-parented as it stands", [](World& w) { at(w, "a/b").setParent(&at(w, "d/e"), false); }},
        {"the middle made a root", [](World& w) { at(w, "a/b").setParent(nullptr); }},
        {"the leaf moved under the other tree", [](World& w) { at(w, "a/b/c").setParent(&at(w, "d/e"), false); }},
        {"a root moved under the other tree as it stands", [](World& w) { at(w, "d").setParent(&at(w, "a/b/c"), false); }},
        {"the root moved, a pose below read, then the root moved again", [](World& w) {
             // The read between the two moves refreshes b but not c, so the second move meets a
             // chain that is partly up to date and must still reach both.
             at(w, "a").setLocalPosition({0, 3, 0});
             (void)at(w, "a/b").position();
             at(w, "a").setLocalPosition({0, 6, 0});
         }},
        {"the leaf read, the middle set, the root read, the root set", [](World& w) {
             (void)at(w, "a/b/c").localToWorld();
             // Setting b leaves b and c out of date; reading the root refreshes neither, and then
             // the root changes as well.
             at(w, "a/b").setLocalPosition({1, 0, 0});
             (void)at(w, "a").localToWorld();
             at(w, "a").setLocalScale({3, 3, 3});
         }},
        {"an object made below the leaf", [](World& w) {
             posed(w, "f", w.findPath("a/b/c"), {0, 1, 0}, {0, 0, 90}, {1, 1, 1});
         }},
        {"a copy of the chain spawned under the other tree, then its root moved", [](World& w) {
             // The copy is read before its root moves, so its own descendants hold values which
             // that move must replace. Its new name tells it from the source in failure messages.
             GameObject& copy = w.spawn(*w.findPath("a"), w.findPath("d/e"));
             copy.setName("copy");
             readAll(w);
             copy.transform().setLocalPosition({-2, 0, 0});
         }},
        {"the root removed, its leaf moved out first", [](World& w) {
             // The leaf is still found by its old path after remove; the frame run last carries
             // the removal out, with c already safe under d.
             w.remove(*w.findPath("a"));
             at(w, "a/b/c").setParent(&at(w, "d"));
             run(w, 1);
         }},
    };
    for (const PoseChange& c : changes) {
        // A new world for each change, so that changes do not add up and the paths in the table
        // start out valid.
        World world;
        GameObject& a = posed(world, "a", nullptr, {1, 2, 3}, {0, 30, 0}, {2, 2, 2});
        // The uneven scale above a turned child shears c's world matrix, which a position, a
        // rotation and a scale together could not express.
        GameObject& b = posed(world, "b", &a, {0, 1, 5}, {15, 0, 40}, {1, 3, 1});
        posed(world, "c", &b, {2, 0, -1}, {-20, 10, 0}, {0.5f, 0.5f, 2});
        GameObject& d = posed(world, "d", nullptr, {-3, 0, 0}, {0, -90, 0}, {1, 1, 1});
        posed(world, "e", &d, {0, 0, 2}, {45, 0, 0}, {1, 2, 1});
        // Without this read nothing would have been worked out before the change, and an outdated
        // value could not show.
        readAll(world);
        c.change(world);
        expectFresh(world, c.what);
    }
}

} // namespace
} // namespace glyph::test
