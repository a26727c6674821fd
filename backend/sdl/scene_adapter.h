#pragma once
// From the live scene to a RenderList, once a frame: the view camera and the sun, every shown
// mesh, sprite, line and particle, blob shadows under the meshes that cast them, and the UI of
// every shown Canvas laid out on the game's screen (the world's Screen service).
//
//   MeshLibrary meshes; PictureLibrary pictures;
//   SceneAdapter adapter(meshes, pictures);
//   adapter.fill(world, list, feedback);           // also adds the track ribbons and sign pictures
//   renderer.draw(list, window.drawableSize());
//
// Cameras draw in the order of their depth, each active, enabled camera over the ones below it.
// A camera that clears the picture hides everything below, so the view is the highest-depth
// camera that is not `clearDepthOnly` (the later one on a tie). The `clearDepthOnly` cameras
// above it are overlays: what lies within an overlay's far clip in front of it is moved in front
// of the view camera so that it lands on the same pixels and over the world (the finger trail is
// drawn by such a camera, far off the course); its lines become flat quads facing the camera,
// which draw over the world's sprites. Without any camera the list keeps its camera.
//
// Generated meshes: every shown Track's ribbon is registered as "track:<object path>" and
// rebuilt when its path or widths change; a MeshRenderer whose mesh is "track" draws the ribbon
// of the Track on its own object. A sprite or UI image whose picture is a sign tag shows that
// sign's shape (sign_pictures.h), drawn into the picture library the first time the tag shows. Blob shadows
// lie on the highest ground below their caster: layer-9 colliders and planes, and the tracks.
//
// Only what the view camera can see goes into the list: a mesh, sprite or blob shadow wholly
// outside its view (behind it, beyond its far clip, off its sides) is left out, so a long level
// draws no more than the stretch in view. What an overlay camera moves in front of the view is
// always drawn.
//
// A long level costs little more than a short one: each mesh's world pose and bounds are kept
// from frame to frame and worked out again only when the world's change log lists a transform on
// its chain up to the root (or its mesh changed); a shadow caster keeps where the tracks lie
// below it while neither it nor the tracks moved, and the solid ground its ray met while neither
// it nor any solid ground moved (the collision world's change stamp for the ground's layer), and
// no ground is looked for under a caster whose shadow could not show. Meshes
// that stood still for a few frames are filed in a grid of cells across the ground, each cell with
// a box around all it holds (the meshes, the points they are drawn from and the ground their
// shadows could fall on); only the cells whose box the view camera or an overlay can see are
// looked into, so the meshes far off cost nothing. What moves, shows or hides, or changes mesh or
// shadow is listed in the change log and filed again. The list is the same as a walk that works
// everything out afresh (`Walk::plain`, which the tests compare against).
//
// The UI: see ui_pass.h for what is drawn and in which order.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/sdl/ui_pass.h"
#include "engine/render/mesh_library.h"
#include "engine/render/picture.h"
#include "engine/render/render_list.h"

namespace glyph {
class Camera;
class Component;
class GameObject;
class MeshRenderer;
class Track;
class Transform;
class World;
} // namespace glyph

namespace glyph::sdl {

struct CameraLayers {
    Camera* view = nullptr;
    std::vector<Camera*> overlays;   // drawn over the view, lowest depth first
};

class SceneAdapter {
public:
    // How the meshes are walked: keeping what did not change (the game's), or everything worked
    // out afresh each frame (the reference the kept walk must match).
    enum class Walk { kept, plain };

    SceneAdapter(MeshLibrary& meshes, PictureLibrary& pictures, Walk walk = Walk::kept);

    // A mesh that changed is looked at every frame until it has stood still for this many
    // frames (fills), and is then filed in its cell of the grid.
    static constexpr long kSettleFrames = 8;

    void fill(World& world, RenderList& list, const UiFeedback& feedback = {});

    static CameraLayers cameraLayers(World& world);
    static std::string trackMeshName(const GameObject& trackObject);

    // A mesh's bounding sphere in its own space, worked out once for each version of it.
    struct MeshBounds {
        std::uint64_t version = 0;
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
    };
    // Null for a mesh the library does not hold (the renderer names those).
    const MeshBounds* boundsOf(const std::string& mesh);

private:
    // A track as last seen: its path's points (and that path's serial, which spares comparing
    // them while the track keeps the same path) and its widths.
    struct TrackKey {
        std::vector<glm::vec3> points;
        std::uint64_t path = 0;
        float width = 0, laneWidth = 0;
        bool closed = false;
    };
    static TrackKey keyOf(const Track& track);
    // Whether the track is still as the key has it; a path built again with the same points
    // leaves its serial in the key.
    static bool sameAs(TrackKey& key, const Track& track);

    // What one mesh renderer's chain and mesh gave when last worked out.
    struct Kept {
        MeshRenderer* renderer = nullptr;
        std::weak_ptr<Component> life;   // runs out with the renderer
        std::pair<long, long> order;     // the world's calling order: the list's order
        std::size_t at = 0;              // its place in entries_
        std::vector<Kept*>* bucket = nullptr;   // the cell or list that holds it (none: hidden)
        std::int64_t cell = 0;           // the cell's key, when a cell holds it
        std::size_t slot = 0;            // its place in the bucket
        long changedAt = -1000000;       // the frame it last changed in
        long dirtyAt = -1;               // the frame it was last listed as changed in
        bool plane = false;              // a ground plane shadows fall on
        bool stale = true;   // a transform on its chain changed since: work it out again
        glm::mat4 model{1.0f};
        std::optional<glm::vec3> position, lossyScale;   // worked out when first asked for
        // The bounding sphere in the world, for `mesh` at `version`; no entry: not culled.
        std::string mesh;
        const MeshLibrary::Entry* entry = nullptr;
        const MeshBounds* bounds = nullptr;   // the mesh's own, in bounds_
        std::uint64_t version = 0;
        bool sphereKnown = false;
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
        // The highest track point below `trackAt`, for the tracks at `tracksVersion`.
        glm::vec3 trackAt{0.0f};
        long tracksVersion = -1;
        std::optional<float> trackFloor;
        // The solid ground a ray down from `solidAt` met, while the collision world's ground
        // stood at `solidStamp` (0: not looked for).
        glm::vec3 solidAt{0.0f};
        std::uint64_t solidStamp = 0;
        std::optional<float> solidFloor;
    };
    friend struct KeptWalk;

    void updateTracks(const std::vector<Track*>& shownTracks);
    void drawSignPicture(const std::string& name);   // when it names a sign not drawn yet
    void drawCharacterPicture(World& world, const std::string& name);   // "character/<model template>"
    void fillUi(World& world, RenderList& list, const UiFeedback& feedback);

    // A cell of the grid: the still meshes whose box's middle lies in it, and a box around all
    // of them (it grows as meshes come and is made afresh when the cell empties).
    struct Cell {
        std::vector<Kept*> items;
        glm::vec3 low{0.0f}, high{0.0f};
        std::int64_t region = 0;   // the key of the region that holds it
        std::size_t slot = 0;      // its place in the region's cells
    };
    // A square of cells (kRegionCells across), with a box around all of theirs: a camera looks
    // into the cells of a region only when it can see the region's box.
    struct Region {
        std::vector<Cell*> cells;
        glm::vec3 low{0.0f}, high{0.0f};
    };

    MeshLibrary& meshes_;
    PictureLibrary& pictures_;
    Walk walk_;
    std::vector<std::unique_ptr<Kept>> entries_;   // every renderer known, shown or not
    std::unordered_map<const MeshRenderer*, Kept*> keptAt_;
    std::unordered_map<std::int64_t, Cell> cells_;
    std::unordered_map<std::int64_t, Region> regions_;
    std::vector<Kept*> moving_;   // changed lately: looked at every frame
    std::vector<Kept*> unfiled_;  // no box to file by (a track's ribbon, a mesh not made, no size): every frame
    std::vector<Kept*> planes_;   // shown ground planes
    long frame_ = 0;              // frames filled
    std::size_t sweepAt_ = 0;     // where the look for renderers gone has got to in entries_
    std::uint64_t meshesVersion_ = 0;   // the mesh library's version the cells were filed at
    long changesOf_ = 0;          // the world whose change log changeCursor_ reads (its serial)
    long changeCursor_ = -1;
    std::vector<std::pair<const Track*, TrackKey>> groundTracks_;
    long tracksVersion_ = 0;   // grows whenever a track that shadows fall on changes
    std::unordered_map<std::string, TrackKey> tracks_;
    std::unordered_map<std::string, MeshBounds> bounds_;
    std::unordered_set<std::string> notSigns_;   // pictures named that are no sign's nor a board's
    static constexpr std::size_t kNotSignsKept = 256;
    // A transform's world matrix, worked out once in the frame it was asked for in.
    struct WorldPose {
        long frame = -1;
        glm::mat4 matrix{1.0f};
    };
    std::unordered_map<const Transform*, WorldPose> worldPoses_;
    struct Looked {
        std::pair<long, long> order;
        Kept* kept;
    };
    std::vector<Looked> looked_;   // the entries a frame looks at (kept for its room)
    // The entries of the cells a frame looked into, in calling order: kept while the next frame
    // looks into the same cells and no entry went into or out of a cell (filedVersion_ moves).
    std::vector<Looked> filedLooked_;
    std::vector<const Cell*> filedCells_;   // those cells, in the order they were looked into
    std::uint64_t filedVersion_ = 0;
    std::uint64_t filedLookedAt_ = ~std::uint64_t{0};   // filedVersion_ when filedLooked_ was made
    std::vector<const Cell*> cellsSeen_;    // a frame's cells to look into (kept for its room)
    std::vector<Looked> changing_;          // a frame's entries not in cells (kept for its room)
};

} // namespace glyph::sdl
