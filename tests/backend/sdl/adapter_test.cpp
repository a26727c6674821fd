// The scene adapter on the fixture scene: what the render list holds for each kind of component.
// No window needed: these look at the list, the window test looks at pixels.
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "backend/sdl/scene_adapter.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/render/components.h"
#include "engine/track/track.h"
#include "engine/ui/button.h"
#include "game/opponents/zipline.h"
#include "window_fixture.h"

namespace glyph::sdl {
namespace {

using test::openFixture;
using test::screenBounds;

// Opens the fixture scene and runs the adapter on it without a window. GoogleTest builds a new
// fixture object for every test, so scene changes, library contents and the list never carry over
// from one test to the next. A test changes the scene, calls fill() and then looks things up in
// the list.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { session_ = openFixture(); }

    World& world() { return session_->world(); }
    // The path must name an object of the scene, because the result is dereferenced without a
    // check.
    GameObject& object(const std::string& path) { return *world().findPath(path); }

    // Refills one and the same list. A reference to the list therefore shows the newest fill,
    // while pointers into it, such as those from meshAt() and text(), must be looked up again
    // after each call.
    RenderList& fill(const UiFeedback& feedback = {}) {
        adapter_.fill(world(), list_, feedback);
        return list_;
    }

    // Finds a mesh by its place: column 3 of a model matrix is the translation. Track ribbons are
    // passed over because they carry an identity matrix, which would make them match a search at
    // the origin. Gives the first match, or null.
    const MeshDraw* meshAt(glm::vec3 position) {
        for (const MeshDraw& d : list_.meshes)
            if (glm::distance(glm::vec3(d.model[3]), position) < 1e-4f && d.mesh.rfind("track:", 0) != 0) return &d;
        return nullptr;
    }

    // Compares the whole string, so "Ada" does not find a field that currently shows "Ada|".
    const UiText* text(const std::string& shown) const {
        for (const UiItem& item : list_.ui.items)
            if (auto* t = std::get_if<UiText>(&item); t && t->text == shown) return t;
        return nullptr;
    }

    // Collects the panels lying wholly inside the bounds, in draw order, so index 0 is the one
    // drawn first. The bounds are two corners (x, y and z, w), not a corner and a size. Texts are
    // a different item type and are left out, even when they lie inside.
    std::vector<const glyph::UiPanel*> rectsWithin(glm::vec4 bounds) const {
        std::vector<const glyph::UiPanel*> found;
        for (const UiItem& item : list_.ui.items) {
            auto* r = std::get_if<glyph::UiPanel>(&item);
            // The hundredth of a pixel on each side absorbs rounding, so a panel that fills the
            // bounds exactly still counts.
            if (r && r->rect.x >= bounds.x - 0.01f && r->rect.y >= bounds.y - 0.01f &&
                r->rect.x + r->rect.width <= bounds.z + 0.01f && r->rect.y + r->rect.height <= bounds.w + 0.01f)
                found.push_back(r);
        }
        return found;
    }

    std::unique_ptr<GameSession> session_;
    MeshLibrary meshes_;
    PictureLibrary pictures_;
    // The adapter is built from the two libraries, so they have to stay declared above it: members
    // are constructed in declaration order.
    SceneAdapter adapter_{meshes_, pictures_};
    RenderList list_;
};

// The bounds hold two corners while the rectangle holds a size. A rectangle at 40, 100 that is 200
// wide and 50 high matches the bounds (40, 100, 240, 150).
void expectRect(const PixelRect& r, glm::vec4 bounds) {
    EXPECT_NEAR(r.x, bounds.x, 0.01f);
    EXPECT_NEAR(r.y, bounds.y, 0.01f);
    EXPECT_NEAR(r.x + r.width, bounds.z, 0.01f);
    EXPECT_NEAR(r.y + r.height, bounds.w, 0.01f);
}

// Where a point lands on the screen, -1 ... 1, for a camera at `eye` turned by `turn`.
glm::vec2 project(glm::vec3 eye, glm::quat turn, float fieldOfView, float aspect, glm::vec3 point) {
    // Undoing the camera's turn puts the point in camera space, where z is the distance straight
    // ahead. The point must not lie level with the eye, as z is divided by below.
    const glm::vec3 local = glm::inverse(turn) * (point - eye);
    // Half the view's height at distance 1. With a 90 degree field of view it is 1, so a point 2
    // ahead and 1 up lands at 0.5.
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    return {local.x / (local.z * t * aspect), local.y / (local.z * t)};
}

// --- cameras ---------------------------------------------------------------------------------

struct CameraCase {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture anything; they reach the
    // scene through their argument.
    void (*change)(World&);
    const char* view;
    std::vector<std::string> overlays;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
    // messages instead of its raw bytes.
    friend void PrintTo(const CameraCase& c, std::ostream* out) { *out << c.name; }
};

void addCamera(World& w, const char* name, float depth, bool overlay) {
    Camera& c = w.createObject(name).addComponent<Camera>();
    c.depth = depth;
    c.clearDepthOnly = overlay;
}

// Takes the parameter interface rather than TestWithParam, since AdapterTest already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class CameraChoiceTest : public AdapterTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraChoiceTest, TheViewIsTheTopCameraThatClears) {
    const CameraCase& c = GetParam();
    c.change(world());
    const CameraLayers layers = SceneAdapter::cameraLayers(world());
    // Asserted rather than expected, because the next line dereferences the view.
    ASSERT_NE(layers.view, nullptr);
    EXPECT_EQ(layers.view->gameObject().name(), c.view);
    std::vector<std::string> overlays;
    // Names are gathered in the order the adapter gives, so the comparison checks the drawing
    // order of the overlays as well as which ones are chosen.
    for (const Camera* o : layers.overlays) overlays.push_back(o->gameObject().name());
    EXPECT_EQ(overlays, c.overlays);
}

// A camera that clears wipes what was drawn beneath it, so the menu camera at depth 5 also removes
// the trail camera from the overlays. A clearing camera at depth 0 takes over the view but leaves
// that overlay on top. The hud camera clears depth alone, so it joins the overlays, ahead of the
// trail camera.
INSTANTIATE_TEST_SUITE_P(
    Adapter, CameraChoiceTest,
    ::testing::Values(
        CameraCase{"as_loaded", [](World&) {}, "view", {"trail camera"}},
        CameraCase{"view_disabled", [](World& w) { w.findPath("view")->getComponent<Camera>()->setEnabled(false); }, "below",
                   {"trail camera"}},
        CameraCase{"view_inactive", [](World& w) { w.findPath("view")->setActive(false); }, "below", {"trail camera"}},
        CameraCase{"higher_camera_hides_all_below", [](World& w) { addCamera(w, "menu", 5, false); }, "menu", {}},
        CameraCase{"tie_goes_to_the_later", [](World& w) { addCamera(w, "twin", 0, false); }, "twin", {"trail camera"}},
        CameraCase{"overlays_in_depth_order", [](World& w) { addCamera(w, "hud camera", 1, true); }, "view",
                   {"hud camera", "trail camera"}},
        CameraCase{"lone_overlay_is_the_view",
                   [](World& w) {
                       // With both clearing cameras switched off, the overlay is promoted to the
                       // view, and it must not be listed a second time as an overlay.
                       w.findPath("view")->setActive(false);
                       w.findPath("below")->setActive(false);
                   },
                   "trail camera", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterTest, FillsTheViewCameraAndTheSun) {
    RenderList& list = fill();
    const Transform& view = object("view").transform();
    EXPECT_LT(glm::distance(list.camera.position, view.position()), 1e-5f);
    EXPECT_LT(std::abs(glm::dot(list.camera.rotation, view.rotation())) - 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(list.camera.fieldOfView, 60.0f);
    EXPECT_NEAR(list.camera.skyTop.b, 0.95f * 0.9f, 1e-4f) << "the sky overhead is the camera's background";
    EXPECT_EQ(list.lighting.fogColor, list.camera.skyHorizon) << "far things fade into the horizon";

    // A light shines along its own z axis, so turning +z by the sun's rotation gives the expected
    // direction.
    const glm::vec3 sunDirection = object("sun").transform().rotation() * glm::vec3(0, 0, 1);
    EXPECT_LT(glm::distance(list.lighting.sunDirection, sunDirection), 1e-5f);
    // A default-built Lighting supplies the expected colour, so this check follows the default if
    // that is ever retuned.
    EXPECT_EQ(list.lighting.sunColor, Lighting{}.sunColor) << "a white light of intensity 1 is the usual sun";
    object("sun").getComponent<Light>()->intensity = 0.5f;
    // The list is a snapshot, so the new intensity shows after another fill; half the intensity
    // must give half the colour.
    EXPECT_LT(glm::distance(fill().lighting.sunColor, Lighting{}.sunColor * 0.5f), 1e-5f);
}

// The trail camera looks at a spot 500 units to the side with its own field of view, yet its line
// has to appear over the picture of the view camera. The test takes the quad the adapter made,
// finds its two ends, and checks that the view camera sees them exactly where the trail camera
// sees the original line.
TEST_F(AdapterTest, AnOverlayCameraDrawsOnTheSamePixelsInFrontOfTheWorld) {
    RenderList& list = fill();
    EXPECT_TRUE(list.lines.empty()) << "the trail is drawn as quads facing the camera";
    ASSERT_EQ(list.sprites.size(), 2u);
    // Sprite 0 is the scene's visible sign; the trail's quad comes after it.
    const SpriteDraw& piece = list.sprites[1];
    EXPECT_EQ(piece.picture, "") << "a plain colour";
    EXPECT_EQ(piece.color, glm::vec4(1));

    // Column 3 of the model is the quad's centre and column 0 its long axis.
    const glm::vec3 middle(piece.model[3]), along(piece.model[0]);
    // The quad reaches half a width past each end of the line, so one full width comes off its
    // long side to get the distance between the ends.
    const float width = piece.size.y, length = piece.size.x - width;
    const glm::vec3 ends[] = {middle - along * (length * 0.5f), middle + along * (length * 0.5f)};
    // The line's two ends in the world, as the next test finds them when the overlay is off.
    const glm::vec3 seenAt[] = {{499.5f, 0.5f, 0}, {500.5f, -0.5f, 0}};
    const float aspect = 1080.0f / 1920.0f;
    const glm::vec3 forward = list.camera.rotation * glm::vec3(0, 0, 1);
    for (std::size_t i = 0; i < 2; ++i) {
        // The trail camera stands 10 units in front of the line and is not turned: glm's
        // quaternion constructor takes w first, so (1, 0, 0, 0) is the identity.
        glm::vec2 byTrailCamera = project({500, 0, -10}, glm::quat(1, 0, 0, 0), 40, aspect, seenAt[i]);
        glm::vec2 byView = project(list.camera.position, list.camera.rotation, list.camera.fieldOfView, aspect, ends[i]);
        EXPECT_LT(glm::distance(byTrailCamera, byView), 1e-4f) << "end " << i;
        const float depth = glm::dot(ends[i] - list.camera.position, forward);
        // Nearer than the near plane the quad would be clipped away; much farther out, world
        // objects could cover it.
        EXPECT_GT(depth, list.camera.nearPlane);
        EXPECT_LT(depth, 1.0f) << "in front of everything in the world";
    }
    // The width shrinks with the distance, so it keeps its size on the screen; the quad faces the eye.
    const float depth = glm::dot(middle - list.camera.position, forward);
    // The same width covers less of a 60 degree view than of a 40 degree one, so it has to grow by
    // the ratio of the half-angle tangents: 0.577 / 0.364, about 1.59.
    const float widen = std::tan(glm::radians(30.0f)) / std::tan(glm::radians(20.0f));
    // The line is 0.2 wide seen from 10 units away. Moved to a depth of 0.5, it would need 0.2 *
    // 0.05 * 1.59, about 0.016, to look equally thick.
    EXPECT_NEAR(width, 0.2f * depth / 10.0f * widen, 1e-4f);
    // Column 2 is the quad's normal. The absolute value lets either side of the quad face the eye.
    EXPECT_NEAR(std::abs(glm::dot(glm::vec3(piece.model[2]), glm::normalize(list.camera.position - middle))), 1.0f, 1e-4f);
}

TEST_F(AdapterTest, WithoutTheOverlayTheLineStaysWhereItIs) {
    object("trail camera").setActive(false);
    // at() throws on an empty list, which fails the test instead of reading past the end.
    const LineDraw& line = fill().lines.at(0);
    EXPECT_EQ(line.points[0], glm::vec3(499.5f, 0.5f, 0));
    EXPECT_FLOAT_EQ(line.width, 0.2f);
}

// --- meshes, tracks, shadows -------------------------------------------------------------------

TEST_F(AdapterTest, DrawsShownMeshesWithTheirWorldPoseAndMaterial) {
    RenderList& list = fill();
    EXPECT_EQ(list.meshes.size(), 4u) << "ground, track, box and ball; the switched-off ones are left out";
    const MeshDraw* box = meshAt({-2.6f, 2.0f, 4.0f});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mesh, "box");
    EXPECT_EQ(box->model, object("red box").transform().localToWorld());
    EXPECT_EQ(box->color, glm::vec4(0.9f, 0.12f, 0.1f, 1.0f));
    const MeshDraw* ball = meshAt({2.6f, 0.8f, 7.0f});
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->emission, glm::vec3(0.1f, 0.3f, 1.0f));

    {
        // Moves the box in the scene alone. The list keeps the old pose until the next fill, so
        // the first lookup at the new height has to fail and the second has to succeed.
        Transform& box = object("red box").transform();
        box.setLocalPosition({box.localPosition().x, 3.0f, box.localPosition().z});
    }
    EXPECT_EQ(meshAt({-2.6f, 3.0f, 4.0f}), nullptr) << "not yet filled";
    fill();
    EXPECT_NE(meshAt({-2.6f, 3.0f, 4.0f}), nullptr);
}

TEST_F(AdapterTest, ASecondMaterialGlowsOverTheFirst) {
    MeshRenderer& box = *object("red box").getComponent<MeshRenderer>();
    // The second material has a black emission of its own, so the glow expected below can come
    // only from its colour.
    box.materials.push_back(Material{colors::green, colors::black});
    // The comma operator runs the fill before the lookup, so the pointer belongs to the fresh
    // list.
    const MeshDraw* draw = (fill(), meshAt({-2.6f, 2.0f, 4.0f}));
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->color, glm::vec4(0.9f, 0.12f, 0.1f, 1.0f)) << "the first material still colours it";
    EXPECT_EQ(draw->emission, glm::vec3(0, 0.5f, 0));
    box.materials[1].color = colors::black;   // back at rest
    EXPECT_EQ((fill(), meshAt({-2.6f, 2.0f, 4.0f}))->emission, glm::vec3(0));
}

TEST_F(AdapterTest, TheTrackDrawsItsRibbon) {
    RenderList& list = fill();
    const std::string name = SceneAdapter::trackMeshName(object("Track"));
    // meshAt() relies on this "track:" prefix to pass over ribbons.
    EXPECT_EQ(name, "track:Track");
    const MeshDraw* track = nullptr;
    for (const MeshDraw& d : list.meshes)
        if (d.mesh == name) track = &d;
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->model, glm::mat4(1.0f)) << "the path is in world space already";
    EXPECT_EQ(track->color, glm::vec4(0.95f, 0.5f, 0.2f, 1.0f));

    const MeshLibrary::Entry* ribbon = meshes_.find(name);
    ASSERT_NE(ribbon, nullptr);
    EXPECT_TRUE(ribbon->data.empty()) << "the library keeps the way to build it, not its vertices";
    MeshData ribbonMesh;
    // The call to mesh() builds the ribbon into ribbonMesh, and boundsMax() then reads that
    // result. The order matters: the first declarator is finished before the second one starts.
    const glm::vec3 low = ribbon->mesh(ribbonMesh).boundsMin(), high = ribbonMesh.boundsMax();
    // The bounds give a ribbon 3.2 wide, centred on x = 0, running from z = -6 to z = 40.
    EXPECT_NEAR(low.x, -1.6f, 1e-3f);
    EXPECT_NEAR(high.x, 1.6f, 1e-3f);
    EXPECT_NEAR(low.z, -6.0f, 1e-3f);
    EXPECT_NEAR(high.z, 40.0f, 1e-3f);
    EXPECT_NEAR(high.y, 0.04f, 1e-3f) << "the top at the path's height, the lines just above it";

    // Copied as a number, because the entry itself may change with later fills and would then be
    // compared with itself.
    const std::uint64_t built = ribbon->version;
    fill();
    EXPECT_EQ(meshes_.find(name)->version, built) << "an unchanged track is not rebuilt";
    Track& path = *object("Track").getComponent<Track>();
    // Building the path again through unchanged points must not count as a change: the version
    // follows what the ribbon looks like, not how often rebuild() was called.
    path.rebuild();
    fill();
    fill();
    EXPECT_EQ(meshes_.find(name)->version, built) << "nor one whose path is built again through the same points";
    // A moved point takes effect through rebuild(), whereas the width further down is picked up by
    // the next fill without one.
    path.points.back().z = 60;
    path.rebuild();
    fill();
    const std::uint64_t longer = meshes_.find(name)->version;
    EXPECT_GT(longer, built);
    EXPECT_NEAR(meshes_.find(name)->mesh(ribbonMesh).boundsMax().z, 60.0f, 1e-3f);
    path.width = 5;
    fill();
    EXPECT_GT(meshes_.find(name)->version, longer) << "a wider track";
    // Half of the new width of 5.
    EXPECT_NEAR(meshes_.find(name)->mesh(ribbonMesh).boundsMax().x, 2.5f, 0.2f);
}

struct ShadowCase {
    const char* name;
    glm::vec3 boxAt;
    // Height of the surface expected to catch the shadow; without a value, no shadow may be drawn
    // at all.
    std::optional<float> groundY;
    friend void PrintTo(const ShadowCase& c, std::ostream* out) { *out << c.name; }
};

class ShadowTest : public AdapterTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowTest, FallsOnTheHighestGroundBelow) {
    const ShadowCase& c = GetParam();
    object("red box").transform().setLocalPosition(c.boxAt);
    RenderList& list = fill();
    if (!c.groundY) {
        EXPECT_TRUE(list.shadows.empty());
        return;
    }
    ASSERT_EQ(list.shadows.size(), 1u);
    // The shadow lies straight below the box, keeping its x and z and taking its height from the
    // surface.
    EXPECT_LT(glm::distance(list.shadows[0].position, glm::vec3(c.boxAt.x, *c.groundY, c.boxAt.z)), 1e-3f);
    EXPECT_NEAR(list.shadows[0].radius, 1.2f, 1e-4f) << "as wide as the caster";
}

// The ribbon reaches 1.6 to either side, so a box at x = -3.2 is beside it and shades the ground
// at 0, while one at x = 0 shades the track at 0.02. At z = 35 the track carries on where the
// ground has ended. The search goes downward and has a limit: a box at y = -1 finds nothing above
// itself, and one at y = 40 is too far up.
INSTANTIATE_TEST_SUITE_P(Adapter, ShadowTest,
                         ::testing::Values(ShadowCase{"on_the_ground", {-3.2f, 0.6f, 2}, 0.0f},
                                           ShadowCase{"on_the_track_over_the_ground", {0, 0.6f, 2}, 0.02f},
                                           ShadowCase{"on_the_track_past_the_ground", {0, 0.6f, 35}, 0.02f},
                                           ShadowCase{"nothing_below", {100, 0.6f, 2}, std::nullopt},
                                           ShadowCase{"under_the_ground", {-3.2f, -1, 2}, std::nullopt},
                                           ShadowCase{"too_high_above", {-3.2f, 40, 2}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only what the view camera (at 0, 3, -8, looking down 12 degrees along +z, 60 degrees high on a
// portrait screen) can see is listed: each case puts the red box (a 1.2 cube casting a shadow)
// somewhere and says whether the box and its shadow are in the list.
struct InViewCase {
    const char* name;
    glm::vec3 boxAt;
    float scale;
    // Two separate expectations, because the box and its shadow are tested against the view
    // independently.
    bool box, shadow;
    friend void PrintTo(const InViewCase& c, std::ostream* out) { *out << c.name; }
};

class InViewTest : public AdapterTest, public ::testing::WithParamInterface<InViewCase> {};

TEST_P(InViewTest, OnlyWhatTheViewCameraCanSeeIsListed) {
    const InViewCase& c = GetParam();
    GameObject& box = object("red box");
    box.transform().setLocalPosition(c.boxAt);
    box.transform().setLocalScale(glm::vec3(c.scale));
    RenderList& list = fill();
    EXPECT_EQ(meshAt(c.boxAt) != nullptr, c.box);
    EXPECT_EQ(list.shadows.size(), c.shadow ? 1u : 0u);
    // Guards against a fill that passes the cases expecting nothing simply by dropping everything.
    EXPECT_NE(meshAt(object("blue ball").transform().position()), nullptr) << "what is in view stays";
}

// The big cube tests the extent and not just the centre. Its centre at x = -9.5 is outside the
// view, but its inner face is at x = -5.5, and at its far side, z = 14, the view reaches about 7
// to each side. In the last case the box floats above the picture while the ground under it is in
// sight, so the shadow must survive without its caster.
INSTANTIATE_TEST_SUITE_P(
    Adapter, InViewTest,
    ::testing::Values(InViewCase{"in_front", {-2.6f, 2, 4}, 1.2f, true, true},
                      InViewCase{"behind_the_camera", {0, 1, -20}, 1.2f, false, false},
                      InViewCase{"between_the_camera_and_its_near_plane", {0, 3, -7.85f}, 0.1f, false, false},
                      InViewCase{"beyond_the_far_clip", {0, 1, 1100}, 1.2f, false, false},
                      InViewCase{"far_off_to_the_side", {-60, 1, 10}, 1.2f, false, false},
                      InViewCase{"centre_off_the_side_but_a_corner_in_view", {-9.5f, 1, 10}, 8.0f, true, true},
                      InViewCase{"above_the_view_over_ground_in_view", {-3.2f, 14, 2}, 1.2f, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterTest, AShadowShrinksWithHeight) {
    // The same spot gives the full 1.2 when the box is 0.6 up, as ShadowTest checks; at 6.5 half
    // of it is left.
    object("red box").transform().setLocalPosition({-3.2f, 6.5f, 2});
    const ShadowDraw shadow = fill().shadows.at(0);
    EXPECT_NEAR(shadow.radius, 1.2f * 0.5f, 1e-4f);
}

// --- sprites, particles ------------------------------------------------------------------------

TEST_F(AdapterTest, ShownSpritesShowTheirPicturesAndSignsTheirShapes) {
    // This first fill happens with the trail still on. The reference stays good for the second
    // fill, which the checks below look at.
    RenderList& list = fill();
    object("trail camera").setActive(false);   // its trail would add a quad
    fill();
    ASSERT_EQ(list.sprites.size(), 1u) << "the hidden sign is left out";
    EXPECT_EQ(list.sprites[0].picture, "V");
    EXPECT_EQ(list.sprites[0].size, glm::vec2(1.6f));
    EXPECT_EQ(list.sprites[0].model, object("sign").transform().localToWorld());
    EXPECT_TRUE(pictures_.contains("V")) << "a sign's picture is drawn the first time it shows";
    EXPECT_FALSE(pictures_.contains("M"));

    // Showing the hidden sign is what brings its picture into the library, so pictures no one has
    // seen cost nothing.
    object("hidden sign").getComponent<SpriteRenderer>()->setEnabled(true);
    EXPECT_EQ(fill().sprites.size(), 2u);
    EXPECT_TRUE(pictures_.contains("M"));
    // The version would rise if the picture were drawn again, so an equal number after another
    // fill shows the library's copy was reused.
    const std::uint64_t drawn = pictures_.find("M")->version;
    fill();
    EXPECT_EQ(pictures_.find("M")->version, drawn) << "drawn once";
    // The name matches no sign shape, so the adapter has nothing to draw for it and must not add
    // an entry.
    object("sign").getComponent<SpriteRenderer>()->picture = "no sign";
    fill();
    EXPECT_FALSE(pictures_.contains("no sign")) << "other pictures are the game's to add";
    // Sets the picture through the field path, as text data would, and then expects the adapter to
    // draw the sign for a UI image just as for a sprite.
    ASSERT_EQ(FieldPath::parse("UI/Locked/Image.picture", nullptr)->write(world(), Json("W")), "");
    fill();
    EXPECT_TRUE(pictures_.contains("W")) << "on a UI image too";
}

TEST_F(AdapterTest, ParticlesFadeOverTheirLifeAndFollowALocalEmitter) {
    GameObject& emitter = world().createObject("sparks");
    emitter.transform().setLocalPosition({1, 2, 3});
    ParticleSystem& system = emitter.addComponent<ParticleSystem>();
    // In local space a particle's position is an offset from its emitter: (0, 1, 0) at an emitter
    // on (1, 2, 3) must show up at (1, 3, 3).
    system.worldSpace = false;
    system.particles().clear();
    Particle young, old;
    young.position = {0, 1, 0};
    young.age = 0;
    // Half of its life is over, yet 0.75 of the alpha remains, so the fade does not simply follow
    // the share of life left.
    old.age = 0.5f;
    old.lifetime = 1;
    system.particles() = {young, old};

    RenderList& list = fill();
    ASSERT_EQ(list.particles.size(), 2u);
    EXPECT_EQ(list.particles[0].position, glm::vec3(1, 3, 3));
    EXPECT_FLOAT_EQ(list.particles[0].color.a, 1.0f);
    EXPECT_FLOAT_EQ(list.particles[1].color.a, 0.75f);
}

// A zipline cable runs through the segments of one line in the order their prevHook links give,
// with a short overhang past each end; a segment alone draws none.
struct CableSegment {
    const char* name;
    const char* hook;       // the hook it carries ("": none)
    const char* prevHook;   // the hook it lets go of ("": none)
};

// Segment names are single letters because a cable is written as its names joined together: "abc"
// is one cable through a, b and c.
struct CableCase {
    const char* name;
    std::vector<CableSegment> segments;   // made in this order
    std::vector<std::string> cables;      // each cable's segments, in order along it
    friend void PrintTo(const CableCase& c, std::ostream* out) { *out << c.name; }
};

class CableTest : public AdapterTest, public ::testing::WithParamInterface<CableCase> {};

TEST_P(CableTest, RunsThroughTheSegmentsOfEachLineInTurn) {
    const CableCase& c = GetParam();
    std::map<std::string, std::shared_ptr<GameObject>> hooks;
    // The same name gives the same object each time, which is what links two segments: one's Hook
    // and the next one's prevHook must be the identical object. An empty name gives no hook.
    const auto hook = [&](const std::string& name) {
        if (name.empty()) return std::shared_ptr<GameObject>();
        auto& made = hooks[name];
        if (!made) made = world().createObject("hook " + name).shared_from_this();
        return made;
    };
    // The drawn line carries points but no names, so each segment is given its own place and
    // recognised by it afterwards.
    std::map<std::string, std::string> byPlace;   // each segment's name by where it stands
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
        const CableSegment& segment = c.segments[i];
        GameObject& object = world().createObject(segment.name);
        // Segment 0 stands at (0, 4, 10), segment 1 at (2, 5, 13) and so on. No two share a place,
        // and whole numbers print the same text when read back from the line.
        const glm::vec3 at(2.0f * static_cast<float>(i), 4.0f + static_cast<float>(i), 10.0f + 3.0f * static_cast<float>(i));
        object.transform().setLocalPosition(at);
        auto& line = object.addComponent<game::zipline>();
        line.Hook = hook(segment.hook);
        line.prevHook = hook(segment.prevHook);
        std::ostringstream place;
        place << at.x << " " << at.y << " " << at.z;
        byPlace[place.str()] = segment.name;
    }
    RenderList& list = fill();
    std::vector<std::string> cables;
    for (const LineDraw& line : list.lines) {
        // Cables are told from other lines by their colour, so changing it in the adapter means
        // changing it here too.
        if (line.color != glm::vec4(0.16f, 0.17f, 0.2f, 1.0f)) continue;   // not a cable
        ASSERT_GE(line.points.size(), 4u) << "two segments and the overhangs";
        std::string through;
        // Skips the first and last points, which are overhangs and belong to no segment.
        for (std::size_t i = 1; i + 1 < line.points.size(); ++i) {
            std::ostringstream place;
            place << line.points[i].x << " " << line.points[i].y << " " << line.points[i].z;
            const auto found = byPlace.find(place.str());
            // A point that matches no segment becomes "?", so a misplaced one shows up in the
            // comparison instead of vanishing.
            through += found == byPlace.end() ? std::string("?") : found->second;
        }
        // Each overhang carries on the way of the end piece, 0.9 m past its end.
        const glm::vec3 first = line.points[1], second = line.points[2];
        // For segments at (0, 4, 10) and (2, 5, 13) the outward direction is (-2, -1, -3) over its
        // length 3.74, so the cable starts near (-0.48, 3.76, 9.28).
        EXPECT_LT(glm::distance(line.points.front(), first + glm::normalize(first - second) * 0.9f), 1e-5f) << through;
        const glm::vec3 last = line.points[line.points.size() - 2], before = line.points[line.points.size() - 3];
        EXPECT_LT(glm::distance(line.points.back(), last + glm::normalize(last - before) * 0.9f), 1e-5f) << through;
        cables.push_back(through);
    }
    EXPECT_EQ(cables, c.cables);
}

// A line starts at a segment with none before it, which is why a ring draws nothing. Hook 9 is
// carried by no segment, so b stays alone. Where two segments let go of hook 1, the later one, c,
// follows a; b still has a before it, so it starts no line, and d behind it gets no cable either.
// Two missing hooks are not a match: a and b stay unlinked in the no-hook case. Cables come in the
// order in which their first segments were made.
INSTANTIATE_TEST_SUITE_P(
    Adapter, CableTest,
    ::testing::Values(
        CableCase{"a_line_of_three", {{"a", "1", ""}, {"b", "2", "1"}, {"c", "3", "2"}}, {"abc"}},
        CableCase{"made_out_of_order", {{"c", "3", "2"}, {"a", "1", ""}, {"b", "2", "1"}}, {"abc"}},
        CableCase{"two_lines_in_the_order_of_their_first_segments",
                  {{"c", "3", ""}, {"a", "1", ""}, {"d", "4", "3"}, {"b", "2", "1"}}, {"cd", "ab"}},
        CableCase{"a_segment_alone_draws_none", {{"a", "1", ""}, {"b", "2", "9"}}, {}},
        CableCase{"letting_go_of_its_own_hook_is_no_link", {{"a", "1", ""}, {"b", "2", "2"}, {"c", "3", "1"}}, {"ac"}},
        CableCase{"of_two_carrying_one_hook_the_later_leads_on",
                  {{"a", "1", ""}, {"b", "1", ""}, {"c", "2", "1"}}, {"bc"}},
        CableCase{"of_two_letting_go_of_one_hook_the_later_follows",
                  {{"a", "1", ""}, {"b", "2", "1"}, {"c", "3", "1"}, {"d", "4", "2"}}, {"ac"}},
        CableCase{"no_hook_ends_the_line", {{"a", "", ""}, {"b", "2", ""}, {"c", "3", "2"}}, {"bc"}},
        CableCase{"a_ring_has_no_first_segment", {{"a", "1", "3"}, {"b", "2", "1"}, {"c", "3", "2"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- UI ----------------------------------------------------------------------------------------

TEST_F(AdapterTest, LaysTheUiOutOnTheScreenInDrawOrder) {
    RenderList& list = fill();
    EXPECT_EQ(list.ui.width, 1080.0f);
    EXPECT_EQ(list.ui.height, 1920.0f);

    const UiText* title = text("GLYPHRUN");
    ASSERT_NE(title, nullptr);
    // The expected place comes from the scene's own layout rather than from fixed numbers, so
    // moving the title in the fixture does not break this.
    expectRect(title->rect, screenBounds(*session_, "UI/title"));
    EXPECT_FLOAT_EQ(title->size, 150.0f);
    EXPECT_TRUE(title->bold);
    EXPECT_EQ(title->align, TextAlign::Centre);
    EXPECT_EQ(title->color, glm::vec4(1, 0.88f, 0.3f, 1));
    ASSERT_NE(text("left"), nullptr);
    EXPECT_EQ(text("left")->align, TextAlign::Left);

    // The button: its image, then its label on top.
    const glm::vec4 play = screenBounds(*session_, "UI/Play");
    auto images = rectsWithin(play);
    // One panel, since the button's label is a text and rectsWithin() passes over texts.
    ASSERT_EQ(images.size(), 1u);
    expectRect(images[0]->rect, play);
    EXPECT_FLOAT_EQ(images[0]->cornerRadius, 48.0f);
    EXPECT_EQ(images[0]->color, glm::vec4(0.24f, 0.81f, 0.35f, 1));
    ASSERT_NE(text("PLAY"), nullptr);

    // The meter: background, then a quarter of it filled from the left.
    const glm::vec4 meter = screenBounds(*session_, "UI/meter");
    auto bars = rectsWithin(meter);
    ASSERT_EQ(bars.size(), 2u);
    expectRect(bars[0]->rect, meter);
    EXPECT_EQ(bars[0]->color, glm::vec4(1, 1, 1, 0.5f));
    // A quarter of a meter 800 wide.
    EXPECT_NEAR(bars[1]->rect.width, 200.0f, 0.01f);
    EXPECT_NEAR(bars[1]->rect.x, meter.x, 0.01f);

    // Order: the canvas with the higher sort order last; nothing of the closed panel.
    const auto* last = std::get_if<UiText>(&list.ui.items.back());
    // The pointer is null when the last item is something other than a text, so this also checks
    // its type.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, "GREAT!");
    for (const UiItem& item : list.ui.items)
        if (auto* r = std::get_if<glyph::UiPanel>(&item)) {
            // The closed panel is recognised by its colour, which nothing else on the screen may
            // share.
            EXPECT_NE(r->color, glm::vec4(0, 0, 0, 0.8f));
        }
}

TEST_F(AdapterTest, TheCanvasKeepsItsAspectOnAnyScreen) {
    struct Case {
        glm::ivec2 screen;
        float scale;
        glm::vec2 offset;
    };
    // The scale is the smaller of width / 1080 and height / 1920, and the spare room is split
    // evenly. At 1920 x 1080 it is 0.5625: the canvas is 607.5 wide and begins at x = 656.25. At
    // 1080 x 2400 it is 1, leaving 240 below and above.
    const Case cases[] = {{{540, 960}, 0.5f, {0, 0}}, {{1920, 1080}, 1080.0f / 1920.0f, {(1920 - 1080 * 1080.0f / 1920.0f) / 2, 0}},
                          {{1080, 2400}, 1.0f, {0, 240}}};
    for (const Case& c : cases) {
        // Replaces the screen size in the running world; the next fill has to lay the UI out anew.
        world().service<Screen>() = Screen{c.screen.x, c.screen.y};
        fill();
        const UiText* title = text("GLYPHRUN");
        ASSERT_NE(title, nullptr);
        EXPECT_FLOAT_EQ(title->size, 150.0f * c.scale) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(title->rect.x, c.offset.x + 40.0f * c.scale, 0.01f) << c.screen.x << "x" << c.screen.y;
        // The title starts at 40, 1628 on the canvas. On the wide screen that height becomes 1628
        // * 0.5625 = 915.75.
        EXPECT_NEAR(title->rect.y, c.offset.y + (0.9f * 1920 - 100) * c.scale, 0.01f) << c.screen.x << "x" << c.screen.y;
        // The list covers the whole screen, including the strips beside the canvas.
        EXPECT_EQ(list_.ui.width, static_cast<float>(c.screen.x));
    }
}

TEST_F(AdapterTest, APressedButtonAndItsLabelLookDarker) {
    Button* play = object("UI/Play").getComponent<Button>();
    UiFeedback feedback;
    // The press is passed in with the feedback and leaves the button component untouched, so
    // another fill without it would show the normal colours.
    feedback.pressed = play;
    fill(feedback);
    auto images = rectsWithin(screenBounds(*session_, "UI/Play"));
    ASSERT_EQ(images.size(), 1u);
    // The shade multiplies red, green and blue; alpha stays at 1, so the button gets darker and
    // not see-through.
    EXPECT_LT(glm::distance(images[0]->color, glm::vec4(glm::vec3(0.24f, 0.81f, 0.35f) * kPressedShade, 1)), 1e-5f);
    EXPECT_LT(glm::distance(text("PLAY")->color, glm::vec4(glm::vec3(kPressedShade), 1)), 1e-5f);
    EXPECT_EQ(text("GLYPHRUN")->color, glm::vec4(1, 0.88f, 0.3f, 1)) << "nothing else changes";
}

TEST_F(AdapterTest, AnInputFieldShowsItsPlaceholderTextAndCaret) {
    InputField& field = *object("UI/name").getComponent<InputField>();
    fill();
    const UiText* placeholder = text("Your name");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->align, TextAlign::Left);
    EXPECT_LT(placeholder->color.r, 0.6f);
    const glm::vec4 box = screenBounds(*session_, "UI/name");
    EXPECT_GT(placeholder->rect.x, box.x) << "kept off the field's edge";
    EXPECT_LT(placeholder->rect.x + placeholder->rect.width, box.z);

    UiFeedback editing;
    // The field being edited is named by its address, so other fields keep showing their
    // placeholders.
    editing.editing = &field;
    fill(editing);
    EXPECT_EQ(text("Your name"), nullptr) << "an edited field shows its caret, not the placeholder";
    // The field is still empty here, so the caret is the entire text.
    EXPECT_NE(text(kCaret), nullptr);

    field.text = "Ada";
    fill(editing);
    ASSERT_NE(text("Ada|"), nullptr);
    EXPECT_TRUE(text("Ada|")->keepEnd) << "while typing, the end of a long name stays in sight";
    // The dark half of the caret's blink: the field is still being edited, but its text stands
    // alone.
    editing.caretOn = false;
    fill(editing);
    EXPECT_NE(text("Ada"), nullptr);
    // Without feedback no field is being edited, so the caret goes and the typed text remains.
    fill();
    ASSERT_NE(text("Ada"), nullptr);
    EXPECT_FALSE(text("Ada")->keepEnd) << "a field not being typed into shows the start of its text";
    EXPECT_EQ(text("Ada")->color, glm::vec4(0.1f, 0.1f, 0.16f, 1));
}

} // namespace
} // namespace glyph::sdl
