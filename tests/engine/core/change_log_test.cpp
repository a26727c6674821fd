// The world's change log: every way of moving a transform lists it, once per look, for every
// reader; transforms that go away leave it; a reader left behind is told to look at everything.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace glyph {
namespace {

// Reads the world's log of moved transforms the way its users do, each reader holding a cursor of
// its own that a read brings up to date. A cursor of -1 marks a new reader, whose first read
// reports that the log cannot answer and that it must look at everything. The tests therefore read
// once to get level, move some objects, and compare the names in the next read. They cover the
// ways of moving, several readers, removed objects and a reader too far behind.
std::vector<std::string> read(World& world, long& cursor, bool* reached = nullptr) {
    std::vector<std::string> names;
    const bool ok = world.changesSince(cursor, [&](Transform& t) { names.push_back(t.gameObject().name()); });
    if (reached) *reached = ok;
    return names;
}

TEST(ChangeLog, EveryWayOfMovingATransformListsIt) {
    // The second argument is a holder that the re-parenting moves use as the new parent. Setting
    // the same position again is listed too: the log notes that a transform was set, not that its
    // value differs.
    const std::vector<std::pair<std::string, std::function<void(Transform&, Transform& other)>>> moves = {
        {"local position", [](Transform& t, Transform&) { t.setLocalPosition({1, 2, 3}); }},
        {"local rotation", [](Transform& t, Transform&) { t.setLocalRotation(glm::quat(glm::vec3(0, 1, 0))); }},
        {"local scale", [](Transform& t, Transform&) { t.setLocalScale(glm::vec3(2)); }},
        {"the same local position again", [](Transform& t, Transform&) { t.setLocalPosition(t.localPosition()); }},
        {"world position", [](Transform& t, Transform&) { t.setPosition({4, 0, 0}); }},
        {"world rotation", [](Transform& t, Transform&) { t.setRotation(glm::quat(glm::vec3(1, 0, 0))); }},
        {"euler angles", [](Transform& t, Transform&) { t.setEulerAngles({0, 90, 0}); }},
        {"local euler angles", [](Transform& t, Transform&) { t.setLocalEulerAngles({0, 45, 0}); }},
        {"translate", [](Transform& t, Transform&) { t.translate({0, 0, 1}); }},
        {"rotate locally", [](Transform& t, Transform&) { t.rotate({0, 10, 0}); }},
        {"rotate in the world", [](Transform& t, Transform&) { t.rotate({0, 10, 0}, true); }},
        {"look at", [](Transform& t, Transform&) { t.lookAt({5, 0, 5}); }},
        {"re-parent keeping the world pose", [](Transform& t, Transform& other) { t.setParent(&other); }},
        {"re-parent keeping the local pose", [](Transform& t, Transform& other) { t.setParent(&other, false); }},
        {"to the root", [](Transform& t, Transform&) { t.setParent(nullptr); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        World world;
        GameObject& holder = world.createObject("holder");
        // Away from the origin, so that moving under the holder with the local pose kept really
        // shifts the object in the world.
        holder.transform().setLocalPosition({0, 0, 7});
        GameObject& parent = world.createObject("parent");
        // Starts under a parent so that the move to the root is a real change of parent.
        GameObject& moved = world.createObject("moved", &parent);
        long cursor = -1;
        bool reached = true;
        read(world, cursor, &reached);
        EXPECT_FALSE(reached);   // a new reader looks at everything first
        EXPECT_TRUE(read(world, cursor, &reached).empty());
        EXPECT_TRUE(reached);
        move(moved.transform(), holder.transform());
        // One entry exactly, however many values the move sets, and none for the old parent or the
        // holder.
        EXPECT_EQ(read(world, cursor), std::vector<std::string>{"moved"});
        EXPECT_TRUE(read(world, cursor).empty());
    }
}

TEST(ChangeLog, EachReaderSeesATransformOnceAfterEachChange) {
    World world;
    GameObject& a = world.createObject("a");
    GameObject& b = world.createObject("b");
    long first = -1, second = -1;
    read(world, first);
    read(world, second);
    a.transform().setLocalPosition({1, 0, 0});
    b.transform().setLocalPosition({1, 0, 0});
    // Nobody has looked since a was first set, so this second change adds no entry and a keeps its
    // place before b.
    a.transform().setLocalPosition({2, 0, 0});
    EXPECT_EQ(read(world, first), (std::vector<std::string>{"a", "b"}));
    // Set again after the first reader looked: the first sees it again, the second only once.
    a.transform().setLocalPosition({3, 0, 0});
    EXPECT_EQ(read(world, first), std::vector<std::string>{"a"});
    // The order is now b, a: the first reader's look made the later change to a count anew, after
    // b, and the older entry of a is no longer given to the second reader.
    EXPECT_EQ(read(world, second), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(read(world, first).empty());
    EXPECT_TRUE(read(world, second).empty());
}

TEST(ChangeLog, ATransformThatGoesAwayLeavesTheLog) {
    World world;
    GameObject& kept = world.createObject("kept");
    GameObject& gone = world.createObject("gone");
    GameObject& child = world.createObject("child", &gone);
    long cursor = -1;
    read(world, cursor);
    gone.transform().setLocalPosition({1, 0, 0});
    child.transform().setLocalPosition({1, 0, 0});
    kept.transform().setLocalPosition({1, 0, 0});
    // All three are in the log by now. Removal waits for the end of the frame and takes the child
    // along, so the frame below must run before the read.
    world.remove(gone);
    world.frame(0.02);
    // A leftover entry would hand the callback a transform whose object is gone. The change to
    // kept is still there, as running a frame does not use up what a reader has yet to see.
    EXPECT_EQ(read(world, cursor), std::vector<std::string>{"kept"});
}

TEST(ChangeLog, AReaderLeftFarBehindIsToldToLookAtEverything) {
    World world;
    GameObject& a = world.createObject("a");
    std::vector<GameObject*> many;
    // Three rounds of 5000 moves make 15000 changes, more than the log keeps for a reader that
    // never looks in between, while one round at a time stays within reach.
    for (int i = 0; i < 5000; ++i) many.push_back(&world.createObject("o" + std::to_string(i)));
    long keepsUp = -1, behind = -1;
    read(world, keepsUp);
    read(world, behind);
    bool reached = false;
    for (int round = 0; round < 3; ++round) {
        for (GameObject* o : many) o->transform().setLocalPosition({static_cast<float>(round), 0, 0});
        // Round 0 sets the position the objects already have, and is expected to list them all the
        // same.
        EXPECT_EQ(read(world, keepsUp, &reached).size(), many.size());
        EXPECT_TRUE(reached);
    }
    read(world, behind, &reached);
    EXPECT_FALSE(reached);
    a.transform().setLocalPosition({1, 0, 0});
    // The refused read still brought the cursor up to date, so the reader can follow the log again
    // from there and sees just the one new change.
    EXPECT_EQ(read(world, behind, &reached), std::vector<std::string>{"a"});
    EXPECT_TRUE(reached);
}

TEST(ChangeLog, AnObjectHeldPastItsWorldGoesQuietly) {
    std::shared_ptr<GameObject> held;
    {
        World world;
        GameObject& o = world.createObject("held");
        o.transform().setLocalPosition({1, 0, 0});
        // Shared ownership keeps the object alive when the world is destroyed at the end of this
        // block, though its transform was in that world's log.
        held = o.shared_from_this();
    }
    held.reset();   // under the sanitizers: no look into the world that went
    // There is nothing to compare: the test passes by getting here without a fault.
    SUCCEED();
}

} // namespace
} // namespace glyph
