// The render list the game builds keeps each mesh's pose, bounds and the tracks under its shadow
// from frame to frame; it must be the same list, mesh for mesh and shadow for shadow in the same
// order, as a walk that works everything out afresh. Both walk the same world after each change.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "backend/sdl/scene_adapter.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track.h"
#include "window_fixture.h"

namespace glyph::sdl {
namespace {

// Column 3 of the model matrix is its translation, so two draws that differ only in turn, size or
// colour read the same here. The index that difference() puts in front still tells which entry to
// look at.
std::string describe(const MeshDraw& d) {
    std::ostringstream out;
    out << d.mesh << " at (" << d.model[3].x << ", " << d.model[3].y << ", " << d.model[3].z << ")";
    return out.str();
}

// Both walks over the same world, each with libraries of its own.
class Walks {
public:
    // Both adapters see the same state of the world, as nothing runs between the two calls. A
    // change made between two calls is what the kept walk has to notice by itself.
    void fill(World& world) {
        kept_.fill(world, keptList_);
        plain_.fill(world, plainList_);
    }

    // The first difference between the two lists, or "" when they are the same.
    std::string difference() const {
        // Entries are compared before counts, so a missing or extra mesh is reported where the
        // order first parts. With A, B, C kept and A, C afresh the answer is "mesh 1", B against
        // C; the counts are reported only when one list is the beginning of the other.
        const RenderList &k = keptList_, &p = plainList_;
        for (std::size_t i = 0; i < std::min(k.meshes.size(), p.meshes.size()); ++i) {
            const MeshDraw &a = k.meshes[i], &b = p.meshes[i];
            // The comparison is exact, with no tolerance for rounding: a kept pose has to equal
            // the fresh one to the last bit, not just lie close to it.
            if (a.mesh != b.mesh || a.model != b.model || a.color != b.color || a.emission != b.emission)
                return "mesh " + std::to_string(i) + ": kept " + describe(a) + ", afresh " + describe(b);
        }
        if (k.meshes.size() != p.meshes.size())
            return std::to_string(k.meshes.size()) + " meshes kept, " + std::to_string(p.meshes.size()) + " afresh";
        // Reached only when the meshes agree in number and content, so a shadow message means that
        // the shadows alone differ.
        for (std::size_t i = 0; i < std::min(k.shadows.size(), p.shadows.size()); ++i)
            if (k.shadows[i].position != p.shadows[i].position || k.shadows[i].radius != p.shadows[i].radius)
                return "shadow " + std::to_string(i);
        if (k.shadows.size() != p.shadows.size())
            return std::to_string(k.shadows.size()) + " shadows kept, " + std::to_string(p.shadows.size()) + " afresh";
        return "";
    }

    // The kept list stands for both once difference() has returned "", which is how the sweep and
    // the race use it.
    const RenderList& list() const { return keptList_; }

private:
    // The libraries stand before the adapters because members are made in the order they are
    // declared, and the adapters' initialisers take the libraries. Moving them below would hand
    // over objects not yet made.
    MeshLibrary keptMeshes_, plainMeshes_;
    PictureLibrary keptPictures_, plainPictures_;
    SceneAdapter kept_{keptMeshes_, keptPictures_, SceneAdapter::Walk::kept};
    SceneAdapter plain_{plainMeshes_, plainPictures_, SceneAdapter::Walk::plain};
    RenderList keptList_, plainList_;
};

// Looks only at the translation of each mesh, so it tells that some mesh stands at this world
// position, not which one. An empty list gives false.
bool lists(const RenderList& list, glm::vec3 position) {
    for (const MeshDraw& d : list.meshes)
        if (glm::distance(glm::vec3(d.model[3]), position) < 1e-4f) return true;
    return false;
}

// One change to the fixture scene, made between two frames.
struct Change {
    const char* name;
    // Gets nothing but the world and looks its objects up each time it runs, because an earlier
    // change in the story may have moved them to another path or removed them.
    std::function<void(World&)> make;
};

// The path is followed without a check, so it must hold at that moment: once the red box hangs
// under the ball, only "blue ball/red box" leads to it.
Transform& at(World& w, const char* path) { return w.findPath(path)->transform(); }
// Searches by name, which spares the deep chain story a path through seven links.
Transform& box(World& w) { return w.find("red box")->transform(); }   // wherever it hangs

// A solid step of ground (layer 9) under the red box's usual place.
void addStep(World& w) {
    // The step gets a collider but no MeshRenderer, so it adds no mesh of its own to the lists. It
    // can show up only through the shadow of something above it.
    GameObject& step = w.createObject("step");
    step.setLayer(9);
    step.transform().setLocalPosition({-2.6f, 0.5f, 4});
    step.addComponent<BoxCollider>().setSize({3, 1, 3});
}

// Each case is a story of changes; after every change (and the frame that follows) the kept walk
// gives the list the fresh walk gives.
struct Story {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and must be unique among the stories.
    const char* name;
    std::vector<Change> changes;
    // GoogleTest finds this by argument lookup and prints the story's name; without it a failing
    // test would show the raw bytes of the struct.
    friend void PrintTo(const Story& s, std::ostream* out) { *out << s.name; }
};

// Each story is a test of its own with a freshly opened session, so what one story moves or
// removes does not reach the next.
class KeptWalkTest : public ::testing::TestWithParam<Story> {};

TEST_P(KeptWalkTest, GivesTheListAWalkAfreshGives) {
    // The session owns the world that the reference below points to, and is declared before the
    // walks so that it outlives them.
    std::unique_ptr<GameSession> session = test::openFixture();
    World& world = session->world();
    Walks walks;
    // Gives the kept walk a first list to keep things from. Without it the first change would be
    // met by an adapter that has nothing to reuse, and would test little.
    walks.fill(world);
    ASSERT_EQ(walks.difference(), "") << "before any change";
    for (const Change& change : GetParam().changes) {
        // The changes pile up in one world. ASSERT stops the story at the first difference, since
        // the lists after it would start from a state already known to differ.
        change.make(world);
        walks.fill(world);   // at once, before a frame has run
        ASSERT_EQ(walks.difference(), "") << "after " << change.name;
        // A frame lets the session do its own work on the world, so the second comparison covers a
        // state that the first, taken straight after the change, did not have.
        session->frame(1.0 / 60);
        walks.fill(world);
        ASSERT_EQ(walks.difference(), "") << "a frame after " << change.name;
        // Long enough for what stands still to be filed in the grid's cells.
        for (long fill = 0; fill <= SceneAdapter::kSettleFrames; ++fill) {
            // No frame runs in this loop, so the world stands still while kSettleFrames + 1
            // further lists are made. The next change then meets meshes that have settled, not
            // ones that were moved a moment ago.
            walks.fill(world);
            ASSERT_EQ(walks.difference(), "") << fill + 2 << " lists after " << change.name;
        }
    }
}

// The view camera turned to look back down the course (behind where it stands), or ahead again.
void lookBack(World& w) { at(w, "view").setLocalRotation(glm::quat(glm::radians(glm::vec3(12, 180, 0)))); }
// Sets the whole rotation, not a turn from the present one, so it works from whatever way the
// camera was facing. Both directions share the pitch of 12 degrees and differ only in the yaw.
void lookAhead(World& w) { at(w, "view").setLocalRotation(glm::quat(glm::radians(glm::vec3(12, 0, 0)))); }
// Neither the path nor the component is checked, so the object must exist and carry a MeshRenderer
// when a change calls this. Turning the renderer off does not stand in the way, as the stories
// turn it on again through the same call.
MeshRenderer& meshOf(World& w, const char* path) { return *w.findPath(path)->getComponent<MeshRenderer>(); }

// The order inside a story matters: each change starts from what the earlier ones left, so one put
// in the middle alters all the steps after it. A test asks only that the two walks agree, not that
// a change had the effect its name tells, so "a mesh nobody made" passes whatever both walks do
// with it, as long as it is the same.
INSTANTIATE_TEST_SUITE_P(
    Adapter, KeptWalkTest,
    ::testing::Values(
        Story{"moves_into_and_out_of_view",
              {{"behind the camera", [](World& w) { at(w, "red box").setLocalPosition({0, 1, -20}); }},
               {"into view", [](World& w) { at(w, "red box").setLocalPosition({-1, 1, 6}); }},
               {"off the side", [](World& w) { at(w, "red box").setLocalPosition({-60, 1, 10}); }},
               {"above the view over ground in view", [](World& w) { at(w, "red box").setLocalPosition({-3.2f, 14, 2}); }},
               {"turned away", [](World& w) { at(w, "red box").setLocalRotation(glm::quat(glm::radians(glm::vec3(0, 90, 0)))); }},
               {"grown", [](World& w) { at(w, "red box").setLocalScale(glm::vec3(30)); }}}},
        Story{"turned_off_and_on",
              {{"renderer off", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setEnabled(false); }},
               {"renderer on", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setEnabled(true); }},
               {"object off", [](World& w) { w.findPath("blue ball")->setActive(false); }},
               {"moved while off", [](World& w) { at(w, "blue ball").setLocalPosition({0, 1, 3}); }},
               {"object on", [](World& w) { w.findPath("blue ball")->setActive(true); }},
               {"no shadow", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setCastShadow(false); }},
               {"shadow again", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setCastShadow(true); }}}},
        Story{"removed_and_copied",
              {{"a copy in view", [](World& w) { w.spawn(*w.findPath("red box"), {1, 1, 8}, glm::quat(1, 0, 0, 0)); }},
               {"the original removed", [](World& w) { w.remove(*w.findPath("red box")); }},
               {"another copy where the original stood",
                [](World& w) { w.spawn(*w.findPath("blue ball"), {-2.6f, 2, 4}, glm::quat(1, 0, 0, 0)); }}}},
        Story{"re_parented",
              {{"under the ball", [](World& w) { at(w, "red box").setParent(&at(w, "blue ball"), false); }},
               {"the ball moves", [](World& w) { at(w, "blue ball").setLocalPosition({-4, 3, 12}); }},
               {"the ball shrinks", [](World& w) { at(w, "blue ball").setLocalScale(glm::vec3(0.2f)); }},
               {"back to the root", [](World& w) { at(w, "blue ball/red box").setParent(nullptr, true); }},
               {"the ball moves again", [](World& w) { at(w, "blue ball").setLocalPosition({40, 3, 12}); }}}},
        Story{"another_mesh",
              {{"a sphere", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setMesh("sphere"); }},
               {"a mesh nobody made", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setMesh("no such"); }},
               {"a box again", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->setMesh("box"); }},
               {"a new colour", [](World& w) { w.findPath("red box")->getComponent<MeshRenderer>()->materials[0].color = {0, 1, 0, 1}; }}}},
        Story{"the_ground_changes",
              {{"over the track", [](World& w) { at(w, "red box").setLocalPosition({0, 0.6f, 30}); }},
               {"the track rises", [](World& w) {
                    // The box stays at (0, 0.6, 30) while the track under it changes. A shadow
                    // kept because its caster did not move would now be out of date.
                    Track& track = *w.findPath("Track")->getComponent<Track>();
                    track.points = {{0, 0.4f, -6}, {0, 0.4f, 40}};
                    // Follows the new points directly, before any list is made. The next change
                    // writes the width with no rebuild() after it, so the kept walk meets both
                    // ways of altering a track.
                    track.rebuild();
                }},
               {"the track narrows", [](World& w) { w.findPath("Track")->getComponent<Track>()->width = 0.5f; }},
               {"over the plane", [](World& w) { at(w, "red box").setLocalPosition({-3.2f, 3, 12}); }},
               {"the plane rises", [](World& w) { at(w, "ground").setLocalPosition({0, 1, 10}); }},
               {"the plane is no ground", [](World& w) { w.findPath("ground")->setLayer(0); }},
               {"a solid step below", [](World& w) {
                    // The box goes to x -2.6, z 4, the very spot where addStep() puts the step.
                    // From here on the box stands still, and the changes that follow move, switch,
                    // resize or relayer the step alone.
                    at(w, "red box").setLocalPosition({-2.6f, 2, 4});
                    addStep(w);
                }},
               {"the step sinks", [](World& w) { at(w, "step").setLocalPosition({-2.6f, -0.2f, 4}); }},
               {"the step is off", [](World& w) { w.findPath("step")->setActive(false); }},
               {"the step is on again under the still box", [](World& w) { w.findPath("step")->setActive(true); }},
               {"the step grows under it", [](World& w) { at(w, "step").setLocalScale({1, 2.5f, 1}); }},
               {"the step's collider made lower", [](World& w) { w.findPath("step")->getComponent<BoxCollider>()->setSize({3, 0.4f, 3}); }},
               {"the step on another layer", [](World& w) { w.findPath("step")->setLayer(0); }}}},
        // The track's nearest point is looked for anew only as a caster moves: over the track's
        // pieces, across the seams between them, past its ends, and on a track made longer.
        Story{"a_caster_moves_along_the_track",
              {{"over the track", [](World& w) { at(w, "red box").setLocalPosition({0.3f, 0.6f, 5}); }},
               {"before a seam of its pieces", [](World& w) { at(w, "red box").setLocalPosition({0.3f, 0.6f, 9.9f}); }},
               {"after it", [](World& w) { at(w, "red box").setLocalPosition({0.3f, 0.6f, 10.1f}); }},
               {"by the next seam", [](World& w) { at(w, "red box").setLocalPosition({-0.4f, 0.6f, 26}); }},
               {"at the far end", [](World& w) { at(w, "red box").setLocalPosition({0, 0.6f, 39.9f}); }},
               {"just past it", [](World& w) { at(w, "red box").setLocalPosition({0, 0.6f, 40.2f}); }},
               {"just before the start", [](World& w) { at(w, "red box").setLocalPosition({0, 0.6f, -6.1f}); }},
               {"the track made far longer under it", [](World& w) {
                    // The box is still at z -6.1, a little before the start, when the track is
                    // replaced under it. Whatever was found on the old pieces must not be carried
                    // over to the new ones.
                    Track& track = *w.findPath("Track")->getComponent<Track>();
                    // The track now runs from z -6 to z 400 with a point at 200, so the next
                    // places of the box, z 250.1 and z 262, lie along its second stretch.
                    track.points = {{0, 0.4f, -6}, {0, 0.3f, 200}, {0, 0.5f, 400}};
                    track.rebuild();
                }},
               {"far along the longer track", [](World& w) { at(w, "red box").setLocalPosition({0.5f, 0.9f, 250.1f}); }},
               {"the camera looks along it from above", [](World& w) {
                    // Both move before the next list: the camera to z 240 and the box to z 262,
                    // which is 22 units further along the course.
                    at(w, "view").setLocalPosition({0, 6, 240});
                    at(w, "red box").setLocalPosition({0.5f, 0.9f, 262});
                }}}},
        Story{"world_setters_and_deep_chains",
              {{"under a chain seven deep", [](World& w) {
                    // Null makes the first link a root object; after that each link is the parent
                    // of the next.
                    GameObject* link = nullptr;
                    for (int i = 0; i < 7; ++i) {
                        link = &w.createObject("link", link);
                        // With 1 unit of z for each link the seventh stands at z 7. All seven
                        // share one name, so "link" is the root and "link/link/link" the third.
                        link->transform().setLocalPosition({0, 0, 1});
                    }
                    // With false the box keeps its local pose and takes on the chain's, so it
                    // jumps 7 units along z. Any link that moves later has to reach it through all
                    // the levels between.
                    box(w).setParent(&link->transform(), false);
                }},
               {"the chain's root moves", [](World& w) { at(w, "link").setLocalPosition({1, 0, 2}); }},
               {"a middle link turns", [](World& w) { at(w, "link/link/link").setEulerAngles({0, 20, 0}); }},
               {"the root grows", [](World& w) { at(w, "link").setLocalScale(glm::vec3(1.5f)); }},
               {"put by its world position", [](World& w) { box(w).setPosition({-1, 1, 6}); }},
               {"turned by its world rotation", [](World& w) { box(w).setRotation(glm::quat(glm::radians(glm::vec3(0, 45, 0)))); }},
               {"moved and turned in place", [](World& w) {
                    // Two relative changes fall between the same two lists, so the kept walk has
                    // to show their sum and not just the first or the last.
                    box(w).translate({0, 0, 2});
                    box(w).rotate({10, 0, 0}, true);
                }},
               {"turned to face a point", [](World& w) { box(w).lookAt({5, 1, 20}); }},
               {"back to the root keeping its world scale", [](World& w) { box(w).setParent(nullptr, true); }},
               {"the chain's root moves away", [](World& w) { at(w, "link").setLocalPosition({50, 0, 2}); }}}},
        // A transform moved with another one above it in one frame is looked at with that one,
        // and meshes filed side by side in one cell keep their order as some move and go.
        Story{"moved_with_what_they_hang_from",
              {{"three copies side by side in one cell", [](World& w) {
                    // The copies stand at x 1, 2 and 3 with the same y and z. They are named
                    // because the later changes find them by path.
                    for (int i = 1; i <= 3; ++i)
                        w.spawn(*w.findPath("red box"), {static_cast<float>(i), 1, 8}, glm::quat(1, 0, 0, 0)).setName("copy " + std::to_string(i));
                }},
               {"the second hung under the first, both moved", [](World& w) {
                    // With true the copy keeps its world pose as it is hung. Its path changes at
                    // once, which is why the last of these three lines has to say "copy 1/copy 2".
                    at(w, "copy 2").setParent(&at(w, "copy 1"), true);
                    at(w, "copy 1").setLocalPosition({1, 1, 9});
                    at(w, "copy 1/copy 2").setLocalPosition({1.5f, 0, 0});
                }},
               {"the first moved and the second turned", [](World& w) {
                    // The child changes twice over, by its own turn and by its parent's move. Its
                    // world pose has to be worked out from the parent's new pose; taken from the
                    // old one it would lag behind.
                    at(w, "copy 1").setLocalPosition({0, 1, 10});
                    at(w, "copy 1/copy 2").setLocalRotation(glm::quat(glm::radians(glm::vec3(0, 30, 0))));
                }},
               {"the second off as the first moves", [](World& w) {
                    // The child is switched off before its parent moves, so it is carried along
                    // while it is not listed. Its old pose must not come back when it is turned
                    // on.
                    w.findPath("copy 1/copy 2")->setActive(false);
                    at(w, "copy 1").setLocalPosition({-1, 1, 9});
                }},
               {"the second on again, moved, as the first grows", [](World& w) {
                    w.findPath("copy 1/copy 2")->setActive(true);
                    // Local y 2 under a parent scaled to 1.5 in the next line is 3 in the world.
                    // With copy 1 at (-1, 1, 9) the child ends up at (-1, 4, 9), though its own
                    // position was set before the parent grew.
                    at(w, "copy 1/copy 2").setLocalPosition({0, 2, 0});
                    at(w, "copy 1").setLocalScale(glm::vec3(1.5f));
                }},
               {"the third removed as the original moves within the cell", [](World& w) {
                    // Lists are compared index by index, so filling the gap with the last mesh of
                    // the cell would show as a difference: the ones that remain have to keep their
                    // order.
                    w.remove(*w.findPath("copy 3"));
                    at(w, "red box").setLocalPosition({-2, 1, 7});
                }},
               {"the first removed with the second below it", [](World& w) { w.remove(*w.findPath("copy 1")); }}}},
        Story{"made_while_running",
              {{"a mesh added to an object left at the origin", [](World& w) {
                    // The transform is never written, so no move announces this object. The walk
                    // has to pick it up from the new component alone.
                    w.createObject("made").addComponent<MeshRenderer>().setMesh("box");
                }},
               {"the red box removed", [](World& w) { w.remove(*w.findPath("red box")); }},
               {"another object with a mesh, in view", [](World& w) {
                    // Made right after the red box is removed, so nothing kept for the box may be
                    // taken for this object. Here the mesh comes first and the position after it,
                    // both before the next list.
                    GameObject& o = w.createObject("made again");
                    o.addComponent<MeshRenderer>().setMesh("sphere");
                    o.transform().setLocalPosition({1, 1, 7});
                }},
               {"a mesh added to the ball", [](World& w) { w.findPath("blue ball")->addComponent<MeshRenderer>().setMesh("box"); }}}},
        // What changes where the camera does not look must show when it looks there.
        Story{"moved_between_cells",
              {{"far behind the camera", [](World& w) { at(w, "red box").setLocalPosition({0, 1, -90}); }},
               {"further back, a cell on", [](World& w) { at(w, "red box").setLocalPosition({30, 1, -130}); }},
               {"the camera looks back", lookBack},
               {"across cells in view", [](World& w) { at(w, "red box").setLocalPosition({-40, 1, -60}); }},
               {"the camera looks ahead", lookAhead},
               {"back into view, in the cell of the ground", [](World& w) { at(w, "red box").setLocalPosition({-1, 1, 6}); }},
               {"the camera moves far ahead", [](World& w) { at(w, "view").setLocalPosition({0, 3, 300}); }},
               {"the camera comes back", [](World& w) { at(w, "view").setLocalPosition({0, 3, -8}); }},
               {"the ground moves to the box's cell and the box away", [](World& w) {
                    // The camera is looking ahead from z -8 while both go to z -100, the box 3
                    // above the ground's height and 2 to its side. The next change looks back, and
                    // the shadow must then fit the new ground.
                    at(w, "ground").setLocalPosition({20, 0, -100});
                    at(w, "red box").setLocalPosition({22, 3, -100});
                }},
               {"the camera looks back at both", lookBack},
               {"in front of the trail camera, far off the course", [](World& w) { at(w, "red box").setLocalPosition({500, 0, 2}); }},
               {"just beyond the trail camera's reach", [](World& w) { at(w, "red box").setLocalPosition({500, 0, 21}); }},
               {"back within it", [](World& w) { at(w, "red box").setLocalPosition({501, 0.5f, 18}); }}}},
        // Cells lie in regions of cells, looked into only when a camera sees the region's box:
        // meshes filed far off, in the same region and in others, as cells empty and fill.
        Story{"filed_in_far_regions",
              {{"far behind, off to the side in another region", [](World& w) { at(w, "red box").setLocalPosition({180, 1, -605}); }},
               {"the camera goes back and looks back, not at it", [](World& w) {
                    // From here the box at (180, 1, -605) is 45 units further back but 180 to the
                    // side, about 76 degrees off the line of view. The copy spawned next is 80
                    // units straight back and only 3 aside.
                    at(w, "view").setLocalPosition({0, 3, -560});
                    lookBack(w);
                }},
               {"a copy in view, in another cell of the box's region",
                [](World& w) { w.spawn(*w.findPath("red box"), {3, 1, -640}, glm::quat(1, 0, 0, 0)).setName("far copy"); }},
               {"the box into view, to a third cell of the region, its own left empty",
                [](World& w) { at(w, "red box").setLocalPosition({6, 1, -665}); }},
               {"the copy removed", [](World& w) { w.remove(*w.findPath("far copy")); }},
               {"the box to a region of its own, off to the side", [](World& w) { at(w, "red box").setLocalPosition({-300, 1, -640}); }},
               {"the camera turns to it", [](World& w) { at(w, "view").setLocalRotation(glm::quat(glm::radians(glm::vec3(5, 255, 0)))); }},
               {"the camera comes home", [](World& w) {
                    // The box is left behind at (-300, 1, -640). Position and rotation are both
                    // put back, since the camera was last turned to a yaw of 255 degrees.
                    at(w, "view").setLocalPosition({0, 3, -8});
                    lookAhead(w);
                }}}},
        Story{"changed_out_of_view",
              {{"behind the camera", [](World& w) { at(w, "red box").setLocalPosition({-2, 2, -60}); }},
               {"renderer off out of view", [](World& w) { meshOf(w, "red box").setEnabled(false); }},
               {"the camera looks back at nothing", lookBack},
               {"the camera looks ahead", lookAhead},
               {"renderer on out of view", [](World& w) { meshOf(w, "red box").setEnabled(true); }},
               {"a new colour and a glow out of view", [](World& w) {
                    // Materials are written in place, with no call on the renderer such as
                    // setMesh() or setCastShadow() to tell of it. The kept walk must still show
                    // the new values when the camera looks back.
                    meshOf(w, "red box").materials[0].color = {0, 1, 0, 1};
                    meshOf(w, "red box").materials.push_back(Material{{0.2f, 0.4f, 1, 1}, {}});
                }},
               {"a sphere out of view", [](World& w) { meshOf(w, "red box").setMesh("sphere"); }},
               {"no shadow out of view", [](World& w) { meshOf(w, "red box").setCastShadow(false); }},
               {"the camera looks back at it", lookBack},
               {"the camera looks ahead again", lookAhead},
               {"shadow again and turned off with its object", [](World& w) {
                    // The renderer itself stays enabled and only its object goes off, so turning
                    // the object on later is enough to bring back the mesh and its shadow setting.
                    meshOf(w, "red box").setCastShadow(true);
                    w.findPath("red box")->setActive(false);
                }},
               {"the camera looks back at nothing again", lookBack},
               {"its object turned on in view", [](World& w) { w.findPath("red box")->setActive(true); }},
               {"the camera looks ahead at last", lookAhead},
               {"removed out of view", [](World& w) { w.remove(*w.findPath("red box")); }},
               {"the camera looks back where it was", lookBack}}},
        Story{"made_out_of_view",
              {{"an object with a mesh behind the camera", [](World& w) {
                    // Here the object is placed before it gets its mesh, the other way round from
                    // "made again", so the component arrives on a transform that has already
                    // moved.
                    GameObject& o = w.createObject("made behind");
                    o.transform().setLocalPosition({1, 1, -50});
                    o.addComponent<MeshRenderer>().setMesh("sphere");
                }},
               {"a copy of the ball behind it", [](World& w) { w.spawn(*w.findPath("blue ball"), {-3, 1, -70}, glm::quat(1, 0, 0, 0)); }},
               {"a parent above both turned off", [](World& w) {
                    // The holder is made at the origin, and true keeps the sphere where it is in
                    // the world. Turning the holder off hides the sphere without touching the
                    // sphere's own switch, so turning the holder on again is enough to show it.
                    GameObject& parent = w.createObject("holder");
                    at(w, "made behind").setParent(&parent.transform(), true);
                    parent.setActive(false);
                }},
               {"the camera looks back", lookBack},
               {"the parent turned on in view", [](World& w) { w.findPath("holder")->setActive(true); }},
               {"the camera looks ahead", lookAhead},
               {"the parent moved out of view's reach", [](World& w) { at(w, "holder").setLocalPosition({0, 0, -2000}); }},
               {"the camera looks back", lookBack}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The red box swept through the space around the view, high and low, small and large, over the
// plane, the track, a solid step and nothing: wherever it stands, the box and its shadow are
// listed or not as a walk afresh lists them (shadows just off the edges of the view too).
TEST(KeptWalkSweepTest, WhereverACasterStandsItsShadowIsListedAsAfresh) {
    std::unique_ptr<GameSession> session = test::openFixture();
    World& world = session->world();
    // Added before the walks are made, so the step is already there for their first lists and
    // stays unchanged for the whole sweep.
    addStep(world);
    session->frame(1.0 / 60);
    Walks walks;
    // Looked up once and held throughout, which works because the sweep removes nothing. The box
    // also stays at the root, so its local position is its world position.
    Transform& box = at(world, "red box");
    // Two empty lists are equal too, so these totals are kept to show that the sweep had something
    // to compare.
    int listed = 0, shadows = 0;
    // Two sizes, 5 heights, 25 places in x and 21 in z make 5250 places. Steps of 2 and 4 are
    // exact in floating point, so the ends at 24 and 64 are reached.
    for (float scale : {1.2f, 4.0f})   // the widest shadow there is, too
        for (float y : {0.6f, 3.0f, 14.0f, 29.0f, 45.0f})
            for (float x = -24; x <= 24; x += 2)
                for (float z = -16; z <= 64; z += 4) {
                    box.setLocalPosition({x, y, z});
                    box.setLocalScale(glm::vec3(scale));
                    // One pair of walks serves the whole sweep with no frame between places, so
                    // anything left over from the last place, 4 units away or at the far end of a
                    // row, would show here.
                    walks.fill(world);
                    ASSERT_EQ(walks.difference(), "") << "with the box at " << x << ", " << y << ", " << z << " of size " << scale;
                    listed += lists(walks.list(), box.localPosition());
                    // Adds all the shadows in the list, not just the box's, so the total tells
                    // only that shadows were compared.
                    shadows += static_cast<int>(walks.list().shadows.size());
                }
    EXPECT_GT(listed, 0) << "the sweep passes through the view";
    EXPECT_GT(shadows, 0);
}

// Level 1 as shipped, raced by the bot for 15 seconds: runners run and jump, obstacles come and
// go, the camera follows; every frame's list is the same both ways.
TEST(KeptWalkRaceTest, ARaceOfLevelOneListsTheSameEveryFrame) {
    Log::Capture quiet;   // the race's log lines are not what this looks at
    RunOptions options;
    options.headless = true;
    options.scene = GLYPH_SOURCE_DIR "/assets/scenes/level1.json";
    options.prefs = ":memory:";
    options.assets = GLYPH_SOURCE_DIR "/assets";
    options.fps = 60;
    // The same seed and the same time step are given on each run, so that a difference at some
    // frame can be looked for again at that frame.
    options.seed = 7;
    options.autoplay = true;
    GameSession session(options);
    // Made after the session and so destroyed before it. The first list comes only after the first
    // frame, unlike in the stories.
    Walks walks;
    std::size_t most = 0;
    // 900 frames of 1/60 second are the 15 seconds of the race.
    for (int frame = 0; frame < 900; ++frame) {
        session.frame(1.0 / 60);
        // One list a frame, with no extra lists for things to settle in as in the stories. The
        // world is asked for anew each time rather than held from an earlier frame.
        walks.fill(session.world());
        ASSERT_EQ(walks.difference(), "") << "frame " << frame;
        // Keeps the largest count of any frame, so a frame with little in view does not fail the
        // check below.
        most = std::max(most, walks.list().meshes.size());
    }
    EXPECT_GT(most, 100u) << "the level is in view";
}

} // namespace
} // namespace glyph::sdl
