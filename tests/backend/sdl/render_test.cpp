// The real renderer in a real window (under Xvfb when there is no screen), checked on screenshots.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "backend/sdl/renderer.h"
#include "backend/sdl/system_fonts.h"
#include "gl_stage.h"
#include "backend/sdl/virtual_display.h"
#include "backend/sdl/window.h"

namespace glyph::sdl {
namespace {

// Each colour is led by one channel, so the tests on lit surfaces can compare channels with each
// other or with loose bounds and need not know the exact shade the lighting gives.
const glm::vec4 red(0.9f, 0.15f, 0.12f, 1.0f), green(0.35f, 0.75f, 0.3f, 1.0f);

// Holds one window, its libraries and its renderer for a whole suite of tests, so whatever a test
// leaves set is there for the next one. Tests that change the scene scale, the sample count or the
// window's size therefore put them back. The parameterised suites below derive from this class,
// and each opens a stage of its own through SetUpTestSuite.
class RenderTest : public ::testing::Test {
protected:
    // Runs once per suite, before the first SetUp. The raw pointers only borrow from stage_, which
    // owns the objects. They are copied even when opening went wrong, so nothing may use them
    // until SetUp has checked the stage.
    static void SetUpTestSuite() {
        stage_ = GlStage::open();
        window_ = stage_->window.get();
        meshes_ = stage_->meshes.get();
        pictures_ = stage_->pictures.get();
        renderer_ = stage_->renderer.get();
    }
    // Closing the stage here lets the next suite built on this fixture open a fresh one. Meshes
    // and pictures added by one suite are therefore unknown to the next.
    static void TearDownTestSuite() {
        renderer_ = nullptr;
        window_ = nullptr;
        stage_.reset();
    }
    // The display is asked first: a machine with no X server skips the tests, while a stage that
    // fails on a working display is a real failure. Either way the test body does not run.
    void SetUp() override {
        if (!stage_->display->ready()) GTEST_SKIP() << "no X server: " << stage_->display->problem();
        ASSERT_TRUE(stage_->ready()) << stage_->problem;
    }

    Picture render(const RenderList& list) { return stage_->shoot(list); }

    // A camera at `from` looking at `to`; screen x follows +x when looking along +z.
    static CameraView lookAt(glm::vec3 from, glm::vec3 to) {
        CameraView camera;
        camera.position = from;
        // The left-handed look rotation turns +z towards the target. The two points must differ
        // and the view must not run straight up or down, since the direction is normalised and
        // then crossed with the up vector.
        camera.rotation = glm::quatLookAtLH(glm::normalize(to - from), glm::vec3(0, 1, 0));
        return camera;
    }

    // Gives the pixel where a world point lands, at the window's size of this moment. Rows count
    // from the bottom, as they do in a Picture, so the result can index a shot directly.
    glm::ivec2 project(const CameraView& camera, glm::vec3 point) const {
        return projectToWindow(camera, point, window_->drawableSize());
    }

    // The only owner among these. It is static because gtest makes a new fixture object for every
    // test, while the window has to last for the whole suite.
    static std::unique_ptr<GlStage> stage_;
    static Window* window_;
    static MeshLibrary* meshes_;
    static PictureLibrary* pictures_;
    static Renderer* renderer_;
};

std::unique_ptr<GlStage> RenderTest::stage_;
Window* RenderTest::window_ = nullptr;
MeshLibrary* RenderTest::meshes_ = nullptr;
PictureLibrary* RenderTest::pictures_ = nullptr;
Renderer* RenderTest::renderer_ = nullptr;

glm::vec3 rgb(const Picture& p, glm::ivec2 at) {
    return glm::vec3(p.pixel(at.x, at.y));
}

::testing::AssertionResult looksLike(glm::vec3 actual, glm::vec3 expected, float tolerance = 0.05f) {
    // Every channel must lie within the tolerance by itself, the limit included. The default 0.05
    // is about 12 of 255 steps, and the 0.02 used by stricter tests is 5. The result carries both
    // colours into the failure message and also works as a plain condition in the pixel counts
    // below.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

glm::mat4 placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    // The scale applies first and the move second, so a point p ends at position + scale * p and
    // the scale never stretches the position. Rotating the returned matrix turns the mesh about
    // its own centre.
    return glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
}

// Named after this process too: two test runs at once (two checkouts) must not read each other's.
std::string shotPath(const char* name) {
    return ::testing::TempDir() + "glyph_render_" + name + "_" + std::to_string(getpid()) + ".png";
}

// Four quadrants, so a flip on either axis shows.
Picture quadrants() {
    Picture p = Picture::filled(8, 8, glm::vec4(1.0f));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Row 0 is the bottom row, so red is lower left, green lower right, blue upper left
            // and white upper right. No two quadrants match, so a flip or a swap of the axes
            // changes at least one of them.
            glm::vec4 c = y < 4 ? (x < 4 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1))
                                : (x < 4 ? glm::vec4(0, 0, 1, 1) : glm::vec4(1, 1, 1, 1));
            for (int k = 0; k < 4; ++k) p.rgba[static_cast<std::size_t>((y * 8 + x) * 4 + k)] = static_cast<std::uint8_t>(c[k] * 255.0f);
        }
    }
    return p;
}

TEST_F(RenderTest, WindowHasAnOpenGlEs3ContextAndToggles) {
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the version begins with these words and accepts any ES 3 minor version.
    EXPECT_EQ(version.rfind("OpenGL ES 3.", 0), 0u) << version;
    glm::ivec2 size = window_->drawableSize();
    // This is exactly half the 1080 x 1920 canvas on both axes. One window pixel is two canvas
    // units, which is why the scans below step by 2.
    EXPECT_EQ(size, glm::ivec2(540, 960));

    // The events are made by hand and passed straight to the window, so the test needs neither
    // keyboard focus nor SDL's queue. The letter goes first, to show that another key is refused
    // and leaves the window as it was.
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    SDL_Event letter = f11;
    letter.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(window_->handleEvent(letter));
    EXPECT_FALSE(window_->fullscreen());
    EXPECT_TRUE(window_->handleEvent(f11));
    EXPECT_TRUE(window_->fullscreen());
    EXPECT_TRUE(window_->handleEvent(f11));
    EXPECT_FALSE(window_->fullscreen());
    EXPECT_EQ(window_->drawableSize(), size) << "leaving fullscreen gives the window its size back";
}

TEST_F(RenderTest, DrawsTheKnownScene) {
    Picture sign = Picture::filled(64, 64, glm::vec4(1.0f, 0.85f, 0.1f, 1.0f));
    const std::vector<glm::vec2> stroke{{14, 14}, {32, 50}, {50, 14}};
    drawPolyline(sign, stroke, 7.0f, glm::vec4(0.1f, 0.1f, 0.2f, 1.0f));
    pictures_->add("sign", sign);

    RenderList list;
    list.camera = lookAt({0.0f, 2.0f, -5.0f}, {0.0f, 0.5f, 0.0f});
    list.meshes.push_back({"plane", placed({0, 0, 0}, {4, 1, 4}), green});
    // The rotation is multiplied on after the placing, so the box turns about its own upright axis
    // and still stands with its centre half a unit above the ground.
    list.meshes.push_back({"box", glm::rotate(placed({0, 0.5f, 0}), 0.6f, glm::vec3(0, 1, 0)), red});
    list.shadows.push_back({{0, 0, 0}, 0.9f});
    glm::vec3 signAt(-1.0f, 1.6f, 1.0f);
    list.sprites.push_back({"sign", placed(signAt), glm::vec4(1.0f), glm::vec2(0.8f)});
    const PixelRect title{90, 1600, 900, 200}, button{240, 200, 600, 180};
    list.ui.items.push_back(UiText{"GLYPHRUN", title, 130, glm::vec4(1.0f), TextAlign::Centre, true});
    list.ui.items.push_back(UiPanel{button, glm::vec4(1.0f, 0.55f, 0.1f, 1.0f), "", 40});
    list.ui.items.push_back(UiText{"PLAY \u25B6", button, 80, glm::vec4(0.15f, 0.1f, 0.3f, 1.0f), TextAlign::Centre, true});

    Picture shot = render(list);
    ASSERT_TRUE(savePng(shot, shotPath("known_scene")));

    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < shot.rgba.size(); i += 4) {
        // Keeps the top five bits of each channel and packs them into one number, so shades that
        // barely differ count once: 200 and 207 both become 25. A cleared or single-coloured frame
        // gives far fewer than 40 values.
        colours.insert((shot.rgba[i] >> 3) << 10 | (shot.rgba[i + 1] >> 3) << 5 | (shot.rgba[i + 2] >> 3));
    }
    EXPECT_GT(colours.size(), 40u) << "the picture looks blank";

    glm::vec3 box = rgb(shot, project(list.camera, {0, 0.5f, 0}));
    EXPECT_GT(box.r, 0.5f);
    EXPECT_LT(box.g, 0.3f);
    glm::vec3 ground = rgb(shot, project(list.camera, {0.6f, 0, -2.5f}));
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);
    glm::ivec2 size = window_->drawableSize();
    // Five rows below the top edge and a tenth in from the left, where neither the ground nor the
    // interface reaches.
    glm::vec3 sky = rgb(shot, {size.x / 10, size.y - 5});
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(sky.b, 0.7f);
    // The sign is 0.8 wide, so 0.3 to the left and 0.3 up is three quarters of the way to its
    // edges. That is about pixel (8, 56) of the 64 x 64 picture, clear of the dark stroke.
    glm::vec3 sprite = rgb(shot, project(list.camera, signAt + glm::vec3(-0.3f, 0.3f, 0)));
    EXPECT_TRUE(looksLike(sprite, {1.0f, 0.85f, 0.1f}, 0.08f));

    // UI: 1080 x 1920 canvas on the window.
    glm::vec2 scale = glm::vec2(size) / glm::vec2(1080.0f, 1920.0f);
    // Maps a canvas point to its window pixel. At 540 x 960 the point 30 right of and 90 above the
    // button's corner, (270, 290), is read at pixel (135, 145), left of the centred words.
    auto ui = [&](float x, float y) { return rgb(shot, glm::ivec2(glm::vec2(x, y) * scale)); };
    EXPECT_TRUE(looksLike(ui(button.x + 30, button.y + 90), {1.0f, 0.55f, 0.1f}, 0.02f));
    // With a corner radius of 40 the arc's centre is at (40, 40) inside the panel. The point (2,
    // 2) is about 54 units from it and so outside the rounded corner, where the scene shows.
    EXPECT_FALSE(looksLike(ui(button.x + 2, button.y + 2), {1.0f, 0.55f, 0.1f}, 0.1f)) << "corners are rounded";
    int white = 0;
    for (float x = title.x; x < title.x + title.width; x += 2) {
        for (float y = title.y; y < title.y + title.height; y += 2) white += looksLike(ui(x, y), glm::vec3(1.0f), 0.03f) ? 1 : 0;
    }
    EXPECT_GT(white, 200) << "the title is missing";

    // The file on disk is the same picture, top row first.
    int w = 0, h = 0, channels = 0;
    unsigned char* loaded = stbi_load(shotPath("known_scene").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(w, shot.width);
    EXPECT_EQ(h, shot.height);
    const unsigned char* topLeft = loaded;
    // A Picture keeps its bottom row first and the PNG its top row, so the file's first row is
    // compared with the shot's last one. The offset is (height - 1) * width * 4 bytes.
    const std::uint8_t* topLeftShot = &shot.rgba[static_cast<std::size_t>(shot.height - 1) * static_cast<std::size_t>(shot.width) * 4];
    EXPECT_TRUE(std::equal(topLeft, topLeft + 4 * w, topLeftShot));
    stbi_image_free(loaded);
}

// Drawn at half the width and height, the world still fills the window the same way, stretched
// (the camera keeps the window's shape), and the UI on top is drawn as over a full-size world:
// its panel and its letters keep their colour, corners and blending.
TEST_F(RenderTest, AWorldDrawnSmallerIsStretchedUnderAFullSizeUi) {
    RenderList list;
    list.camera = lookAt({0.0f, 2.0f, -5.0f}, {0.0f, 0.5f, 0.0f});
    list.meshes.push_back({"plane", placed({0, 0, 0}, {4, 1, 4}), green});
    list.meshes.push_back({"box", glm::rotate(placed({0, 0.5f, 0}), 0.6f, glm::vec3(0, 1, 0)), red});
    list.shadows.push_back({{0, 0, 0}, 0.9f});
    const PixelRect title{90, 1600, 900, 200}, panel{240, 200, 600, 180};
    list.ui.items.push_back(UiText{"GLYPHRUN", title, 130, glm::vec4(1.0f), TextAlign::Centre, true});
    list.ui.items.push_back(UiPanel{panel, glm::vec4(1.0f, 0.55f, 0.1f, 1.0f), "", 40});

    const Picture full = render(list);
    EXPECT_EQ(renderer_->lastSceneSize(), window_->drawableSize());
    renderer_->setSceneScale(0.5f);
    const Picture half = render(list);
    // The size has to be read before the next render, which replaces it with the size of that
    // frame.
    const glm::ivec2 halfSize = renderer_->lastSceneSize();
    // Full size is restored before the assertion below, because a failed ASSERT leaves the test at
    // once and the renderer is shared with the tests that follow.
    renderer_->setSceneScale(1.0f);
    ASSERT_TRUE(savePng(half, shotPath("half_scale")));
    EXPECT_EQ(halfSize, window_->drawableSize() / 2);
    EXPECT_EQ(render(list).rgba, full.rgba) << "back at full size, the frame is as before";

    // The world: the same things in the same places, all over the window.
    const glm::ivec2 size = window_->drawableSize();
    // A point on the box and two on the ground, at different depths and sides, so a picture that
    // is shifted or fills only part of the window misses at least one. The wider tolerance allows
    // for the stretching.
    for (glm::vec3 at : {glm::vec3(0, 0.5f, 0), glm::vec3(0.6f, 0, -2.5f), glm::vec3(-3, 0, 3)}) {
        const glm::ivec2 p = project(list.camera, at);
        EXPECT_TRUE(looksLike(rgb(half, p), rgb(full, p), 0.08f)) << "at " << at.x << ", " << at.y << ", " << at.z;
    }
    EXPECT_TRUE(looksLike(rgb(half, {size.x - 5, size.y - 5}), rgb(full, {size.x - 5, size.y - 5}), 0.03f)) << "the sky's far corner";

    // The UI: where the full-size frame shows the panel or a letter's solid middle, so does this.
    const glm::vec2 toWindow = glm::vec2(size) / glm::vec2(1080.0f, 1920.0f);
    int solid = 0, same = 0;
    for (const PixelRect& r : {title, panel}) {
        for (float x = r.x; x < r.x + r.width; x += 2) {
            for (float y = r.y; y < r.y + r.height; y += 2) {
                const glm::ivec2 p(glm::vec2(x, y) * toWindow);
                const glm::vec3 want = rgb(full, p);
                // Only pixels that are fully white or fully the panel's colour are compared. Along
                // letter and corner edges the interface blends with the world behind it, and that
                // world differs a little between the two scales.
                if (!looksLike(want, glm::vec3(1.0f), 0.01f) && !looksLike(want, {1.0f, 0.55f, 0.1f}, 0.01f)) continue;
                ++solid;
                same += looksLike(rgb(half, p), want, 0.02f) ? 1 : 0;
            }
        }
    }
    // Without this, a frame with no interface at all would pass the next check as 0 == 0.
    EXPECT_GT(solid, 500);
    EXPECT_EQ(same, solid) << "the UI lost parts of itself over the smaller world";
}

// At exactly half the window's width and height each of the world's pixels covers two by two of
// the window's, none shifted or blended with its neighbours, however the scale came there.
TEST_F(RenderTest, AWorldDrawnAtHalfSizeCoversTwoByTwoPixelsEach) {
    // The list has no interface on purpose: it is drawn at the window's full size, so its edges
    // would split the two by two blocks counted below.
    RenderList list;
    list.camera = lookAt({0.0f, 2.0f, -5.0f}, {0.0f, 0.5f, 0.0f});
    list.meshes.push_back({"plane", placed({0, 0, 0}, {4, 1, 4}), green});
    list.meshes.push_back({"box", glm::rotate(placed({0, 0.5f, 0}), 0.6f, glm::vec3(0, 1, 0)), red});
    list.shadows.push_back({{0, 0, 0}, 0.9f});

    // Counts the two by two blocks, starting at even pixels, in which some pixel differs from the
    // lower left one. The comparison is exact, so even slight blending shows. An odd last row or
    // column is left out; a 540 x 960 shot has 129600 blocks.
    auto unevenBlocks = [](const Picture& p) {
        int uneven = 0;
        for (int y = 0; y + 1 < p.height; y += 2)
            for (int x = 0; x + 1 < p.width; x += 2) {
                const glm::vec4 c = p.pixel(x, y);
                uneven += p.pixel(x + 1, y) != c || p.pixel(x, y + 1) != c || p.pixel(x + 1, y + 1) != c;
            }
        return uneven;
    };
    struct Step {
        float scale;
        bool doubled;
    };
    // Half size is reached from the start, from a smaller reduction and from full size. Anything
    // kept from the previous scale, such as a buffer's size or its filtering, would show as uneven
    // blocks or as a picture unlike the first.
    const Step steps[] = {{0.5f, true}, {0.75f, false}, {0.5f, true}, {1.0f, false}, {0.5f, true}};
    std::vector<std::uint8_t> firstHalf;
    for (const Step& s : steps) {
        renderer_->setSceneScale(s.scale);
        const Picture shot = render(list);
        if (!s.doubled) continue;
        ASSERT_EQ(renderer_->lastSceneSize() * 2, window_->drawableSize());
        EXPECT_EQ(unevenBlocks(shot), 0) << "after scale " << s.scale;
        // The first shot at half size becomes the reference, so its own comparison passes
        // trivially and the later two are the ones that test something.
        if (firstHalf.empty()) firstHalf = shot.rgba;
        EXPECT_EQ(shot.rgba, firstHalf) << "half size drawn again";
    }
    renderer_->setSceneScale(1.0f);
    // Proves that the counter can find uneven blocks in this scene, so the zeros above mean
    // something.
    EXPECT_GT(unevenBlocks(render(list)), 100) << "at full size the edges are the window's own pixels";
}

// A red square tilted on the screen over a plain blue sky: every pixel is red or blue but along
// its edges, where a multisampled world mixes the two. Away from the edges the picture is the same
// with or without samples, at either scale: nothing shifted, stretched wrong or blurred.
TEST_F(RenderTest, MultisamplingSmoothsTheWorldsEdges) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // The cases below ask for four samples and expect exactly four. The skip comes before any
    // setting is changed, so there is nothing to put back.
    if (most < 4) GTEST_SKIP() << "the driver has " << most << " samples at most";
    RenderList list;
    list.camera = lookAt({0, 1, -3}, {0, 1, 0});
    // The same colour at the top and the horizon leaves no gradient. With the lights off and the
    // square black but for its red emission, each surface has one flat colour, so a mixed pixel
    // can come only from an edge.
    list.camera.skyTop = list.camera.skyHorizon = {0, 0, 1};
    list.lighting.sunColor = list.lighting.ambient = glm::vec3(0);
    // The turn of 0.45 radians makes all four edges run slantwise across the pixel grid. Upright
    // edges could fall between pixels and leave nothing to smooth.
    list.meshes.push_back({"quad", glm::rotate(placed({0, 1, 0}, glm::vec3(2)), 0.45f, glm::vec3(0, 0, 1)), glm::vec4(0, 0, 0, 1),
                           glm::vec3(1, 0, 0)});
    const Picture plain = render(list);
    enum Kind { Red, Blue, Mixed };
    // Red and blue must be almost pure, above 0.97 in one channel and below 0.03 in the other. A
    // pixel with one of four samples on the other side is about 0.75 and 0.25, well inside Mixed.
    auto kind = [](const Picture& p, int x, int y) {
        const glm::vec3 c = rgb(p, {x, y});
        if (c.r > 0.97f && c.b < 0.03f) return Red;
        if (c.b > 0.97f && c.r < 0.03f) return Blue;
        return Mixed;
    };
    // Pixels of the plain picture with nothing but their own colour two pixels around.
    std::vector<glm::ivec2> inner;
    // Looks at every third pixel and keeps those whose five by five surroundings are all of one
    // kind. The loops start at 2 and stop 2 short, so the surroundings stay inside the picture.
    // The margin matters at half size, where one world pixel covers two window pixels and an edge
    // may move slightly.
    for (int y = 2; y < plain.height - 2; y += 3)
        for (int x = 2; x < plain.width - 2; x += 3) {
            bool alone = true;
            for (int dy = -2; dy <= 2 && alone; ++dy)
                for (int dx = -2; dx <= 2 && alone; ++dx) alone = kind(plain, x + dx, y + dy) == kind(plain, x, y);
            if (alone) inner.emplace_back(x, y);
        }

    struct Case {
        const char* name;
        int samples;
        float scale;
        int drawnWith;   // sceneSamples() after the frame
    };
    // A count of 1 has to come out as 0, because a single sample smooths nothing, and 1000 has to
    // come down to the driver's limit. The half-size case checks that smoothing and stretching
    // work together.
    const Case cases[] = {
        {"none", 0, 1.0f, 0},
        {"one_is_none", 1, 1.0f, 0},
        {"four", 4, 1.0f, 4},
        {"four_at_half_size", 4, 0.5f, 4},
        {"more_than_the_driver_has", 1000, 1.0f, most},
    };
    for (const Case& c : cases) {
        renderer_->setSceneSamples(c.samples);
        renderer_->setSceneScale(c.scale);
        const Picture shot = render(list);
        EXPECT_EQ(renderer_->sceneSamples(), c.drawnWith) << c.name;
        EXPECT_EQ(renderer_->lastSceneSize(), glm::ivec2(glm::vec2(window_->drawableSize()) * c.scale)) << c.name;
        int mixed = 0, red = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                mixed += kind(shot, x, y) == Mixed;
                red += kind(shot, x, y) == Red;
            }
        // The square covers at least 50000 of the window's 518400 pixels. This catches an empty
        // frame, which would also have no mixed pixels.
        EXPECT_GT(red, 50000) << c.name;
        if (c.drawnWith > 1) {
            EXPECT_GT(mixed, 800) << c.name << ": the square's edges";
        } else if (c.scale == 1.0f) {
            // One sample per pixel can only hit or miss the square, so at full size each pixel is
            // wholly red or wholly blue.
            EXPECT_EQ(mixed, 0) << c.name;
        }
        int moved = 0;
        for (glm::ivec2 p : inner) moved += kind(shot, p.x, p.y) != kind(plain, p.x, p.y);
        EXPECT_EQ(moved, 0) << c.name << " of " << inner.size();
    }
    // The loop uses only EXPECT, which records a failure and carries on, so these lines are
    // reached and the shared renderer goes back to its plain state.
    renderer_->setSceneSamples(0);
    renderer_->setSceneScale(1.0f);
}

// The quad faces -z, so a camera at z = -3 sees its front and one at z = 3 its back. A scale of
// (-2, 2, 2) has a negative determinant, which reverses the order of the corners on screen. The
// mirrored cases fail if culling does not allow for that.
struct FacingCase {
    const char* name;
    glm::vec3 cameraAt;
    glm::vec3 scale;
    bool seen;
    friend void PrintTo(const FacingCase& c, std::ostream* out) { *out << c.name; }
};

class FacingTest : public RenderTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(FacingTest, BackFacesAreCulledAndMirroredModelsStayVisible) {
    const FacingCase& c = GetParam();
    RenderList list;
    list.camera = lookAt(c.cameraAt, {0, 1, 0});
    // Red is both the surface colour and the emission, so a visible quad is full red under
    // whatever light the list starts with. When it is culled, the sky shows at the centre instead.
    list.meshes.push_back({"quad", placed({0, 1, 0}, c.scale), glm::vec4(1, 0, 0, 1), glm::vec3(1, 0, 0)});
    Picture shot = render(list);
    glm::vec3 centre = rgb(shot, project(list.camera, {0, 1, 0}));
    EXPECT_EQ(looksLike(centre, {1, 0, 0}), c.seen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Render, FacingTest,
                         ::testing::Values(FacingCase{"front", {0, 1, -3}, glm::vec3(2), true},
                                           FacingCase{"behind", {0, 1, 3}, glm::vec3(2), false},
                                           FacingCase{"mirrored_front", {0, 1, -3}, {-2, 2, 2}, true},
                                           FacingCase{"mirrored_behind", {0, 1, 3}, {-2, 2, 2}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected colour is the surface colour times the light falling on the face, plus the
// emission, then blended towards the fog colour by distance. sunDirection is the way the light
// travels, so (0, 0, 1) lights the face that looks towards -z.
struct ShadingCase {
    const char* name;
    glm::vec4 color;
    glm::vec3 emission;
    glm::vec3 sunDirection, sunColor, ambient;
    float distance;  // of the box's near face from the camera
    float fogStart, fogEnd;
    glm::vec3 expected;
    friend void PrintTo(const ShadingCase& c, std::ostream* out) { *out << c.name; }
};

class ShadingTest : public RenderTest, public ::testing::WithParamInterface<ShadingCase> {};

TEST_P(ShadingTest, SunAmbientEmissionAndFog) {
    const ShadingCase& c = GetParam();
    RenderList list;
    // The box is one unit wide and centred on z = 0, so its near face is at z = -0.5. For a
    // distance of 10 the camera stands at z = -10.5, exactly 10 from the face.
    list.camera = lookAt({0, 1, -c.distance - 0.5f}, {0, 1, 0});
    list.lighting.sunDirection = c.sunDirection;
    list.lighting.sunColor = c.sunColor;
    list.lighting.ambient = c.ambient;
    list.lighting.fogStart = c.fogStart;
    list.lighting.fogEnd = c.fogEnd;
    list.lighting.fogColor = {0.2f, 0.6f, 0.9f};
    list.meshes.push_back({"box", placed({0, 1, 0}), c.color, c.emission});
    Picture shot = render(list);
    EXPECT_TRUE(looksLike(rgb(shot, project(list.camera, {0, 1, -0.5f})), c.expected, 0.02f)) << c.name;
}

// The ambient case expects 0.4 from 0.5, as a side face takes 0.8 of the ambient light. Half way
// into the fog, at 10 of 20 units, white and (0.2, 0.6, 0.9) average to (0.6, 0.8, 0.95). Cases
// with fog from 60 to 200 stand 3 units away and get none.
INSTANTIATE_TEST_SUITE_P(
    Render, ShadingTest,
    ::testing::Values(
        // The face towards the camera points along -z.
        ShadingCase{"sun_on_the_face", glm::vec4(1), {}, {0, 0, 1}, glm::vec3(0.6f), glm::vec3(0), 3, 60, 200, glm::vec3(0.6f)},
        ShadingCase{"sun_behind_the_box", glm::vec4(1), {}, {0, 0, -1}, glm::vec3(1), glm::vec3(0), 3, 60, 200, glm::vec3(0)},
        ShadingCase{"ambient_on_a_side_face", glm::vec4(1), {}, {0, -1, 0}, glm::vec3(1), glm::vec3(0.5f), 3, 60, 200,
                    glm::vec3(0.4f)},
        ShadingCase{"colour_times_light", {1, 0.5f, 0, 1}, {}, {0, 0, 1}, glm::vec3(0.8f), glm::vec3(0), 3, 60, 200,
                    {0.8f, 0.4f, 0}},
        ShadingCase{"emission_glows_in_the_dark", {0, 0, 0, 1}, {0, 1, 0}, {0, 0, 1}, glm::vec3(1), glm::vec3(0), 3, 60, 200,
                    {0, 1, 0}},
        ShadingCase{"far_past_the_fog", glm::vec4(1), {}, {0, 0, 1}, glm::vec3(1), glm::vec3(0), 40, 0, 10,
                    {0.2f, 0.6f, 0.9f}},
        ShadingCase{"half_way_into_the_fog", glm::vec4(1), {}, {0, 0, 1}, glm::vec3(1), glm::vec3(0), 10, 0, 20,
                    {0.6f, 0.8f, 0.95f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WorldQuadCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases cannot capture anything; they work
    // only on the list they are given.
    void (*fill)(RenderList&);
    glm::vec3 expected;  // at the screen centre
    friend void PrintTo(const WorldQuadCase& c, std::ostream* out) { *out << c.name; }
};

class WorldQuadTest : public RenderTest, public ::testing::WithParamInterface<WorldQuadCase> {};

TEST_P(WorldQuadTest, ParticlesLinesAndShadowsShowUp) {
    const WorldQuadCase& c = GetParam();
    RenderList list;
    list.camera = lookAt({0, 3, -3}, {0, 0, 0});
    // Keeps fog out of the picture, so the floor, about 4.2 units away, shows its plain 0.5 grey
    // and the blends below can be worked out from it.
    list.lighting.fogEnd = 0.0f;
    // Black with a grey emission, so neither sun nor ambient light changes it.
    list.meshes.push_back({"plane", glm::mat4(1.0f), glm::vec4(0, 0, 0, 1), glm::vec3(0.5f)});  // flat grey floor
    c.fill(list);
    Picture shot = render(list);
    EXPECT_TRUE(looksLike(rgb(shot, project(list.camera, {0, 0, 0})), c.expected, 0.03f)) << c.name;
}

// The half-clear particle mixes magenta and grey equally: 0.5 * 1 + 0.5 * 0.5 = 0.75 for red and
// blue, 0.5 * 0.5 = 0.25 for green. The bent line has its middle point at the centre, so a gap at
// the joint would show the floor. The shadow leaves 0.62 of the floor's light, giving 0.31.
INSTANTIATE_TEST_SUITE_P(
    Render, WorldQuadTest,
    ::testing::Values(
        WorldQuadCase{"floor_alone", [](RenderList&) {}, glm::vec3(0.5f)},
        WorldQuadCase{"particle", [](RenderList& l) { l.particles.push_back({{0, 0.1f, 0}, 1.0f, {1, 0, 1, 1}}); }, {1, 0, 1}},
        WorldQuadCase{"half_clear_particle", [](RenderList& l) { l.particles.push_back({{0, 0.1f, 0}, 1.0f, {1, 0, 1, 0.5f}}); },
                      {0.75f, 0.25f, 0.75f}},
        WorldQuadCase{"line", [](RenderList& l) { l.lines.push_back({{{-3, 0.05f, 0}, {3, 0.05f, 0}}, 0.3f, {0, 1, 1, 1}}); }, {0, 1, 1}},
        WorldQuadCase{"bent_line", [](RenderList& l) { l.lines.push_back({{{-3, 0.05f, -2}, {0, 0.05f, 0}, {3, 0.05f, -2}}, 0.3f, {0, 1, 1, 1}}); },
                      {0, 1, 1}},
        WorldQuadCase{"blob_shadow", [](RenderList& l) { l.shadows.push_back({{0, 0, 0}, 1.0f}); }, glm::vec3(0.5f * 0.62f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, PicturesStayUprightOnSpritesAndUi) {
    // Kept as pixels, or as the way to draw it (drawn for its upload and let go): the same picture.
    auto draws = std::make_shared<int>(0);
    pictures_->add("quadrants", quadrants());
    // The counter is shared with the library's copy of the function, which can outlive this test,
    // so a reference to a local variable would not do.
    pictures_->add("drawn quadrants", [draws] {
        ++*draws;
        return quadrants();
    });
    Picture first;
    for (const char* name : {"quadrants", "drawn quadrants"}) {
        SCOPED_TRACE(name);
        RenderList list;
        list.camera = lookAt({0, 1, -3}, {0, 1, 0});
        list.sprites.push_back({name, placed({0, 1, 0}), glm::vec4(1.0f), glm::vec2(2.0f)});
        const PixelRect rect{40, 40, 400, 400};
        list.ui.items.push_back(UiPanel{rect, glm::vec4(1.0f), name, 0});
        Picture shot = render(list);
        savePng(shot, shotPath("upright"));

        struct Quadrant {
            glm::vec2 at;  // -1 ... 1 across the picture
            glm::vec3 color;
        };
        // The quadrants' middles, with y upwards as in the picture's rows. The sprite is 2 units
        // wide, so these numbers are also the offsets in the world from its centre.
        const Quadrant expected[] = {{{-0.5f, -0.5f}, {1, 0, 0}}, {{0.5f, -0.5f}, {0, 1, 0}},
                                     {{-0.5f, 0.5f}, {0, 0, 1}}, {{0.5f, 0.5f}, {1, 1, 1}}};
        glm::vec2 scale = glm::vec2(window_->drawableSize()) / glm::vec2(1080.0f, 1920.0f);
        for (const Quadrant& q : expected) {
            glm::ivec2 onSprite = project(list.camera, glm::vec3(q.at, 0.0f) + glm::vec3(0, 1, 0));
            EXPECT_TRUE(looksLike(rgb(shot, onSprite), q.color)) << "sprite at " << q.at.x << ", " << q.at.y;
            // Turns -1 ... 1 into 0 ... 1 across the panel. For -0.5 that is 0.25, so canvas
            // position 40 + 0.25 * 400 = 140 and window pixel 70.
            glm::vec2 inRect = glm::vec2(rect.x, rect.y) + (q.at * 0.5f + 0.5f) * glm::vec2(rect.width, rect.height);
            EXPECT_TRUE(looksLike(rgb(shot, glm::ivec2(inRect * scale)), q.color)) << "UI at " << q.at.x << ", " << q.at.y;
        }
        if (first.empty()) first = std::move(shot);
        else EXPECT_EQ(shot.rgba, first.rgba) << "drawn for its upload, the picture is the one kept as pixels";
        // A second frame with the same picture. The count of 1 after the loop shows that the
        // upload was kept and the function was not called again.
        render(list);
    }
    EXPECT_EQ(*draws, 1) << "drawn once, for its upload, not at every frame it shows";
}

TEST_F(RenderTest, ReuploadsAMeshReplacedUnderItsName) {
    RenderList list;
    list.camera = lookAt({0, 1, -6}, {0, 1, 0});
    list.meshes.push_back({"thing", placed({0, 1, 0}), glm::vec4(0, 0, 0, 1), glm::vec3(1, 0, 0)});
    meshes_->add("thing", meshes::box());
    Picture before = render(list);
    MeshData moved;
    // The move is built into the vertices while the list keeps the same placement. The new mesh
    // covers x from -1.5 to -0.5, so the centre becomes empty only if the renderer notices the
    // data changed under the same name.
    moved.append(meshes::box(), placed({-1.0f, 0, 0}));
    meshes_->add("thing", moved);
    Picture after = render(list);

    glm::ivec2 centre = project(list.camera, {0, 1, 0}), left = project(list.camera, {-1.0f, 1, 0});
    EXPECT_TRUE(looksLike(rgb(before, centre), {1, 0, 0}));
    EXPECT_FALSE(looksLike(rgb(after, centre), {1, 0, 0}));
    EXPECT_TRUE(looksLike(rgb(after, left), {1, 0, 0}));
}

// A mesh added as the way to build it (a long track's) is built for its upload and let go: it
// draws as the same mesh kept as data, built once however many frames show it, and again only
// when it is replaced.
TEST_F(RenderTest, AMeshAddedAsTheWayToBuildItDrawsAsTheMeshKept) {
    MeshData shape;
    shape.append(meshes::box(), placed({-0.5f, 0, 0}));
    shape.append(meshes::sphere(), placed({0.7f, 0.3f, 0}));
    auto builds = std::make_shared<int>(0);
    meshes_->add("kept shape", shape);
    // The function holds its own copy of the shape, so it gives the same mesh whenever the
    // renderer asks for it.
    meshes_->add("built shape", [builds, shape] {
        ++*builds;
        return shape;
    });
    Picture first;
    for (const char* name : {"kept shape", "built shape"}) {
        RenderList list;
        list.camera = lookAt({0, 1, -4}, {0, 1, 0});
        list.meshes.push_back({name, placed({0, 1, 0}), glm::vec4(0, 0, 0, 1), glm::vec3(1, 0.5f, 0)});
        Picture shot = render(list);
        EXPECT_TRUE(looksLike(rgb(shot, project(list.camera, {-0.5f, 1, 0})), {1, 0.5f, 0})) << name;
        if (first.empty()) first = std::move(shot);
        else EXPECT_EQ(shot.rgba, first.rgba) << "built for its upload, the mesh is the one kept";
        render(list);
    }
    EXPECT_EQ(*builds, 1) << "built once, for its upload, not at every frame it shows";

    // Adding under a known name must drop the upload made from the old function. The next render
    // then builds once more, which brings the count to 2.
    meshes_->add("built shape", [builds] {
        ++*builds;
        return meshes::box();
    });
    RenderList list;
    list.camera = lookAt({0, 1, -4}, {0, 1, 0});
    list.meshes.push_back({"built shape", placed({0, 1, 0}), glm::vec4(0, 0, 0, 1), glm::vec3(1, 0.5f, 0)});
    const Picture replaced = render(list);
    EXPECT_EQ(*builds, 2);
    // The point is 0.9 right of and 0.3 above the mesh's centre, inside the old sphere at (0.7,
    // 0.3) but beyond the new box, which ends at 0.5.
    EXPECT_FALSE(looksLike(rgb(replaced, project(list.camera, {0.9f, 1.3f, 0})), {1, 0.5f, 0})) << "the sphere went";
}

TEST_F(RenderTest, SkipsUnknownMeshesAndNamesThem) {
    RenderList list;
    list.camera = lookAt({0, 1, -6}, {0, 1, 0});
    list.meshes.push_back({"no such mesh", placed({0, 1, 0})});
    list.meshes.push_back({"box", placed({1.0f, 1, 0}), glm::vec4(0, 0, 0, 1), glm::vec3(0, 0, 1)});
    list.sprites.push_back({"no such picture", placed({-1.0f, 1, 0}), glm::vec4(1, 1, 0, 1)});
    Picture shot = render(list);
    // These are the figures of the latest frame. A mesh that is not found is left out of the count
    // and only named, while a sprite without its picture is still drawn in its own colour.
    const FrameStats& stats = renderer_->lastFrame();
    EXPECT_EQ(stats.missingMeshes, std::vector<std::string>{"no such mesh"});
    EXPECT_EQ(stats.missingPictures, std::vector<std::string>{"no such picture"});
    EXPECT_EQ(stats.meshes, 1);
    EXPECT_TRUE(looksLike(rgb(shot, project(list.camera, {1.0f, 1, 0})), {0, 0, 1}));
    EXPECT_TRUE(looksLike(rgb(shot, project(list.camera, {-1.0f, 1, 0})), {1, 1, 0})) << "plain colour stands in";
}

struct ClipCase {
    const char* name;
    const char* text;
    bool wrap;
    TextAlign align;
    friend void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }
};

class TextClipTest : public RenderTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(TextClipTest, TextNeverLeavesItsRectangle) {
    const ClipCase& c = GetParam();
    RenderList list;
    // Blackens the whole canvas, so every lit pixel in the shot belongs to the text.
    list.ui.items.push_back(UiPanel{{0, 0, 1080, 1920}, glm::vec4(0, 0, 0, 1)});
    const PixelRect box{200, 900, 400, 120};
    list.ui.items.push_back(UiText{c.text, box, 90, glm::vec4(1.0f), c.align, false, c.wrap});
    Picture shot = render(list);
    savePng(shot, shotPath(c.name));

    glm::vec2 scale = glm::vec2(shot.width, shot.height) / glm::vec2(1080.0f, 1920.0f);
    glm::vec2 low = glm::vec2(box.x, box.y) * scale, high = glm::vec2(box.x + box.width, box.y + box.height) * scale;
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Just above 5 of 255, so even the faint edge of a letter counts as lit.
            bool lit = shot.pixel(x, y).r > 0.02f;
            // The box is widened to whole pixels, so one it covers only in part counts as inside.
            // Here it runs from (100, 450) to (300, 510) in the window.
            bool within = x >= std::floor(low.x) && x < std::ceil(high.x) && y >= std::floor(low.y) && y < std::ceil(high.y);
            (within ? inside : outside) += lit ? 1 : 0;
        }
    }
    // Text that was clipped away completely would leave nothing outside either, so some of it has
    // to show.
    EXPECT_GT(inside, 300) << c.name;
    EXPECT_EQ(outside, 0) << c.name;
}

// Text aligned left runs over on the right and text aligned right on the left, while the wrapped
// words run over at the top and bottom, so the four sides are all tried. The last case does it
// with letters of more than one byte.
INSTANTIATE_TEST_SUITE_P(
    Render, TextClipTest,
    ::testing::Values(ClipCase{"long_line", "A line far too long for its box", false, TextAlign::Left},
                      ClipCase{"long_line_right", "A line far too long for its box", false, TextAlign::Right},
                      ClipCase{"wrapped_overflow", "Wrapped words spill over the top and the bottom of the box", true,
                               TextAlign::Centre},
                      ClipCase{"utf8", "Größe ★ Ünïcødé ✓ ж", false, TextAlign::Centre}),
    [](const auto& info) { return std::string(info.param.name); });

// Letters the game's font lacks are drawn from an installed font that has them, not as the box
// a letter no font has: three Chinese letters leave three different marks where two such boxes
// leave the same one.
TEST_F(RenderTest, LettersTheGameFontLacksAreDrawnNotBoxed) {
    if (!systemFontWith(U'\u738B', true)) GTEST_SKIP() << "no installed font has Chinese letters";
    const char* letters[] = {"\u738B", "\u79C0", "\u82F1", "\u0378", "\u0379"};  // the last two are in no font
    constexpr int kCells = 5;
    RenderList list;
    list.ui.items.push_back(UiPanel{{0, 0, 1080, 1920}, glm::vec4(0, 0, 0, 1)});
    PixelRect cells[kCells];
    for (int i = 0; i < kCells; ++i) {
        // Five cells of 180, 200 apart, end at 1020 and so fit on the canvas. In the window they
        // start at 20 + 100 * i, whole pixels, so the same glyph lands on the same pixels of every
        // cell and can be compared one by one.
        cells[i] = PixelRect{40.0f + 200.0f * static_cast<float>(i), 900, 180, 180};
        list.ui.items.push_back(UiText{letters[i], cells[i], 150, glm::vec4(1.0f), TextAlign::Centre, true});
    }
    Picture shot = render(list);
    savePng(shot, shotPath("letters_from_an_installed_font"));

    const glm::vec2 scale = glm::vec2(shot.width, shot.height) / glm::vec2(1080.0f, 1920.0f);
    // 90 pixels at the usual window size, so a cell has 8100. The limits below are then 202 lit
    // pixels for a letter that was drawn, at most 40 different for equal boxes, and over 405
    // different for unlike marks.
    const int side = static_cast<int>(180 * scale.x);
    auto lit = [&](int cell, int x, int y) {
        const glm::vec2 at = glm::vec2(cells[cell].x, cells[cell].y) * scale;
        return shot.pixel(static_cast<int>(at.x) + x, static_cast<int>(at.y) + y).r > 0.5f;
    };
    auto ink = [&](int cell) {
        int n = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) n += lit(cell, x, y) ? 1 : 0;
        return n;
    };
    // Counts the places where two cells disagree, comparing each pixel with the one at the same
    // offset in the other cell.
    auto unlike = [&](int a, int b) {
        int n = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) n += lit(a, x, y) != lit(b, x, y) ? 1 : 0;
        return n;
    };
    for (int i = 0; i < kCells; ++i) EXPECT_GT(ink(i), side * side / 40) << letters[i];
    EXPECT_LT(unlike(3, 4), side * side / 200) << "two letters no font has: the same box";
    for (int a = 0; a < 3; ++a) {
        EXPECT_GT(unlike(a, 3), side * side / 20) << letters[a] << " is drawn as the box";
        for (int b = a + 1; b < 3; ++b) EXPECT_GT(unlike(a, b), side * side / 20) << letters[a] << " and " << letters[b];
    }
}

// A frame whose letters outgrow the glyph atlas draws them where the next frame, with every
// letter baked, does: the ones laid out before the atlas grew are laid out again.
TEST_F(RenderTest, LettersThatGrowTheAtlasDrawAsOnTheNextFrame) {
    auto utf8 = [](char32_t c) {   // two bytes: all letters here are below U+0800
        // The first byte carries the upper five bits and the second the lower six: U+0100 becomes
        // C4 80. Below U+0080 this would give a wrong two-byte form, but the ranges here start at
        // U+0100.
        return std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    };
    RenderList list;
    list.ui.width = 1080;
    list.ui.height = 1920;
    list.ui.items.push_back(UiPanel{{0, 0, 1080, 1920}, glm::vec4(0, 0, 0, 1)});
    int line = 0;
    for (char32_t from : {char32_t(0x100), char32_t(0x400), char32_t(0x440), char32_t(0x480), char32_t(0x4C0)}) {
        std::string letters;
        // A space after every sixteenth letter gives the wrapping a place to break the line. The
        // five ranges make 320 different letters.
        for (char32_t c = from; c < from + 0x40; ++c) letters += utf8(c) + ((c & 15) == 15 ? " " : "");
        list.ui.items.push_back(UiText{letters, PixelRect{20, 40.0f + 360.0f * static_cast<float>(line++), 1040, 340}, 40,
                                       glm::vec4(1.0f), TextAlign::Left, true, true});
    }
    // A renderer of its own, so its atlas starts empty whatever the other tests drew.
    std::unique_ptr<Renderer> fresh = std::make_unique<Renderer>(*meshes_, *pictures_);
    // The stage draws with the renderer it holds, so the new one is swapped in for two frames. The
    // suite's own stays alive in `fresh` meanwhile, which keeps renderer_ valid, and it goes back
    // before any assertion can leave the test.
    std::swap(stage_->renderer, fresh);
    const Picture growing = render(list);
    const Picture grown = render(list);
    std::swap(stage_->renderer, fresh);
    savePng(growing, shotPath("letters_growing_the_atlas"));
    ASSERT_EQ(growing.rgba.size(), grown.rgba.size());
    std::size_t lit = 0, unlike = 0;
    for (std::size_t i = 0; i < grown.rgba.size(); i += 4) {
        lit += grown.rgba[i] > 128 ? 1 : 0;
        // The text is white on black, so the red channel alone tells whether a pixel changed.
        unlike += growing.rgba[i] != grown.rgba[i] ? 1 : 0;
    }
    // At least one pixel in fifty, 10368 of 518400, must be bright. Two empty frames would
    // otherwise count as equal.
    EXPECT_GT(lit, grown.rgba.size() / 4 / 50) << "the letters are drawn";
    EXPECT_EQ(unlike, 0u) << "pixels that differ between the two frames";
}

TEST_F(RenderTest, UiCanvasStretchesOverTheWindow) {
    RenderList list;
    list.ui.width = 1080;
    list.ui.height = 1920;
    list.ui.items.push_back(UiPanel{{0, 0, 540, 1920}, glm::vec4(0, 1, 0, 1)});
    list.ui.items.push_back(UiPanel{{540, 960, 540, 960}, glm::vec4(0, 0, 1, 0.5f)});  // see-through, over the sky
    Picture shot = render(list);
    glm::ivec2 size = window_->drawableSize();
    EXPECT_TRUE(looksLike(rgb(shot, {size.x / 4, size.y / 2}), {0, 1, 0}));
    // The green panel ends at canvas x 540, window pixel 270, so 269 has to be green and 271 must
    // not be.
    EXPECT_TRUE(looksLike(rgb(shot, {size.x / 2 - 1, 1}), {0, 1, 0}));
    EXPECT_FALSE(looksLike(rgb(shot, {size.x / 2 + 1, 1}), {0, 1, 0}));
    // Pixel (405, 720) is canvas (810, 1440), in the middle of the half-clear blue panel. Blue
    // alone has no red, so the red found here comes from the sky behind it.
    glm::vec3 glass = rgb(shot, {size.x * 3 / 4, size.y * 3 / 4});
    EXPECT_GT(glass.b, 0.6f);
    EXPECT_GT(glass.r, 0.2f) << "the sky shows through";
}

} // namespace
} // namespace glyph::sdl

namespace glyph::sdl {
namespace {

// Waits (by event rounds, not by the clock) until the window reports the size it was given.
bool settleAt(Window& window, glm::ivec2 size) {
    // The rounds are limited, so a window manager that refuses the size makes the caller's
    // assertion fail rather than hang the run.
    for (int round = 0; round < 200 && window.drawableSize() != size; ++round) SDL_PumpEvents();
    return window.drawableSize() == size;
}

TEST_F(RenderTest, TheDrawingFollowsAResizedWindow) {
    RenderList list;
    list.ui.width = 1080;
    list.ui.height = 1920;
    list.ui.items.push_back(UiPanel{{540, 960, 540, 960}, glm::vec4(1, 0, 1, 1)});   // the top right quarter
    // A wide and a narrow shape stretch the canvas differently on each axis. The starting size
    // comes last, which leaves the shared window as the other tests expect it.
    for (glm::ivec2 size : {glm::ivec2(720, 540), glm::ivec2(300, 900), glm::ivec2(540, 960)}) {
        SDL_SetWindowSize(window_->handle(), size.x, size.y);
        ASSERT_TRUE(settleAt(*window_, size)) << size.x << " x " << size.y;
        render(list);   // the driver sizes the window's buffers anew once a frame is shown
        const Picture shot = render(list);
        ASSERT_EQ(glm::ivec2(shot.width, shot.height), size);
        EXPECT_TRUE(looksLike(rgb(shot, size - 2), {1, 0, 1})) << "the far corner, at " << size.x << " x " << size.y;
        // The panel's corner is at the middle of the window whatever its shape. At 720 x 540 that
        // is (360, 270), so (362, 272) is inside the panel and (358, 268) is outside.
        EXPECT_TRUE(looksLike(rgb(shot, size / 2 + 2), {1, 0, 1}));
        EXPECT_FALSE(looksLike(rgb(shot, size / 2 - 2), {1, 0, 1}));
    }
}

} // namespace
} // namespace glyph::sdl
