// The fixture scene through the scene adapter and the real renderer in a window (under Xvfb when
// there is no screen), checked on its screenshot; then the program itself in a window.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "backend/sdl/renderer.h"
#include "backend/sdl/scene_adapter.h"
#include "backend/sdl/sign_pictures.h"
#include "backend/sdl/virtual_display.h"
#include "backend/sdl/window.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "gl_stage.h"
#include "window_fixture.h"
#include "../session/program_helpers.h"

namespace glyph::sdl {
namespace {

class WindowSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        stage_ = GlStage::open();
        if (stage_->ready()) adapter_ = std::make_unique<SceneAdapter>(*stage_->meshes, *stage_->pictures);
    }
    static void TearDownTestSuite() {
        adapter_.reset();
        stage_.reset();
    }
    void SetUp() override {
        if (!stage_->display->ready()) GTEST_SKIP() << "no X server: " << stage_->display->problem();
        ASSERT_TRUE(stage_->ready()) << stage_->problem;
        session_ = test::openFixture();
    }

    Picture shoot(const UiFeedback& feedback = {}) {
        adapter_->fill(session_->world(), list_, feedback);
        return stage_->shoot(list_);
    }

    glm::ivec2 project(glm::vec3 point) const {
        return projectToWindow(list_.camera, point, stage_->window->drawableSize());
    }

    // An element's rectangle in window pixels.
    glm::vec4 onWindow(const std::string& path) const {
        const glm::vec2 scale = glm::vec2(stage_->window->drawableSize()) / glm::vec2(1080.0f, 1920.0f);
        const glm::vec4 b = test::screenBounds(*session_, path);
        return {b.x * scale.x, b.y * scale.y, b.z * scale.x, b.w * scale.y};
    }

    static std::unique_ptr<GlStage> stage_;
    static std::unique_ptr<SceneAdapter> adapter_;
    std::unique_ptr<GameSession> session_;
    RenderList list_;
};

std::unique_ptr<GlStage> WindowSceneTest::stage_;
std::unique_ptr<SceneAdapter> WindowSceneTest::adapter_;

glm::vec3 rgb(const Picture& p, glm::ivec2 at) { return glm::vec3(p.pixel(at.x, at.y)); }

int countWithin(const Picture& p, glm::vec4 box, bool (*test)(glm::vec3)) {
    int n = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.w); ++y)
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.z); ++x) n += test(rgb(p, {x, y})) ? 1 : 0;
    return n;
}

// Named by this process too: the suites of other checkouts may run these tests at the same time.
std::string scratchPath(const std::string& name) {
    return ::testing::TempDir() + "glyph_window_" + name + "_" + std::to_string(getpid());
}
std::string shotPath(const char* name) { return scratchPath(name) + ".png"; }

TEST_F(WindowSceneTest, TheFixtureSceneLooksAsBuilt) {
    const Picture shot = shoot();
    ASSERT_TRUE(savePng(shot, shotPath("scene")));
    EXPECT_TRUE(stage_->renderer->lastFrame().missingMeshes.empty());
    EXPECT_TRUE(stage_->renderer->lastFrame().missingPictures.empty());

    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < shot.rgba.size(); i += 4)
        colours.insert((shot.rgba[i] >> 3) << 10 | (shot.rgba[i + 1] >> 3) << 5 | (shot.rgba[i + 2] >> 3));
    EXPECT_GT(colours.size(), 60u) << "the picture looks blank";

    const glm::vec3 box = rgb(shot, project({-2.6f, 2.0f, 3.4f}));   // its front face
    EXPECT_GT(box.r, 0.45f);
    EXPECT_LT(box.g, 0.25f);
    const glm::vec3 ball = rgb(shot, project({2.6f, 0.8f, 6.3f}));
    EXPECT_GT(ball.b, 0.8f) << "it glows";
    EXPECT_LT(ball.r, 0.3f);
    const glm::vec3 ground = rgb(shot, project({-2.6f, 0.0f, 7.0f}));
    EXPECT_GT(ground.g, ground.r + 0.1f);
    EXPECT_GT(ground.g, ground.b + 0.1f);
    const glm::vec3 track = rgb(shot, project({-0.8f, 0.02f, 6.0f}));   // between the lane lines
    EXPECT_GT(track.r, track.g + 0.15f);
    EXPECT_GT(track.g, track.b);
    // The floating box's shadow darkens the ground below it.
    const glm::vec3 shaded = rgb(shot, project({-2.6f, 0.0f, 4.0f}));
    EXPECT_LT(shaded.g, ground.g * 0.8f);
    EXPECT_GT(shaded.g, ground.g * 0.4f) << "a soft shadow, not a hole";
}

TEST_F(WindowSceneTest, TheSignShowsTheDarkStrokeOfItsShape) {
    const Picture shot = shoot();
    // The V's outline on the sprite: 1.6 units square at (0.4, 1.9, 5), picture x along world x.
    const std::vector<glm::vec2> outline = signOutline("4 1 ", SignStyle{}.margin);
    auto onSprite = [](glm::vec2 uv) { return glm::vec3(0.4f + (uv.x - 0.5f) * 1.6f, 1.9f + (uv.y - 0.5f) * 1.6f, 5.0f); };
    for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
        const glm::vec3 stroke = rgb(shot, project(onSprite((outline[i] + outline[i + 1]) * 0.5f)));
        EXPECT_LT(std::max({stroke.r, stroke.g, stroke.b}), 0.25f) << "segment " << i;
    }
    const glm::vec3 card = rgb(shot, project(onSprite({0.5f, 0.78f})));   // above the V's point
    EXPECT_GT(std::min({card.r, card.g, card.b}), 0.85f);
}

TEST_F(WindowSceneTest, TextAndTheButtonShowOnTheUi) {
    const Picture shot = shoot();
    const glm::vec4 title = onWindow("UI/title");
    const int yellow = countWithin(shot, title, [](glm::vec3 c) { return c.r > 0.9f && c.g > 0.8f && c.b < 0.45f; });
    EXPECT_GT(yellow, 1500) << "the title's letters";

    const glm::vec4 play = onWindow("UI/Play");
    const glm::vec3 face = rgb(shot, glm::ivec2(play.x + 20, (play.y + play.w) * 0.5f));
    EXPECT_NEAR(face.r, 0.24f, 0.03f);
    EXPECT_NEAR(face.g, 0.81f, 0.03f);
    const int white = countWithin(shot, play, [](glm::vec3 c) { return glm::all(glm::greaterThan(c, glm::vec3(0.95f))); });
    EXPECT_GT(white, 400) << "the label";
    const glm::vec3 corner = rgb(shot, glm::ivec2(play.x + 1, play.y + 1));
    EXPECT_GT(glm::distance(corner, face), 0.1f) << "rounded corners";

    // The finger on it darkens it.
    UiFeedback feedback;
    feedback.pressed = session_->world().findPath("UI/Play")->getComponent<Button>();
    const Picture pressed = shoot(feedback);
    const glm::vec3 pressedFace = rgb(pressed, glm::ivec2(play.x + 20, (play.y + play.w) * 0.5f));
    EXPECT_NEAR(pressedFace.g, 0.81f * kPressedShade, 0.03f);
    ASSERT_TRUE(savePng(pressed, shotPath("pressed")));
}

TEST_F(WindowSceneTest, TheTrailCameraDrawsOverTheWorld) {
    const Picture shot = shoot();
    // The trail runs through the middle of the trail camera's view, so through the window's.
    const glm::ivec2 middle = stage_->window->drawableSize() / 2;
    EXPECT_GT(glm::min(rgb(shot, middle).r, rgb(shot, middle).b), 0.95f);
    session_->world().findPath("trail")->setActive(false);
    const Picture without = shoot();
    EXPECT_LT(rgb(without, middle).b, 0.9f);
}

// The window loads Mesa's driver ahead only where it is the one the window will use: where a
// graphics card maker's EGL is installed beside Mesa's, that one is tried first, and Mesa's
// driver (tens of megabytes) would be loaded for nothing.
TEST(DriverPreload, LoadsMesasDriverOnlyWhereMesaIsTheEglInUse) {
    struct Case {
        const char* vendors;   // as __EGL_VENDOR_LIBRARY_FILENAMES names them
        bool loads;
    };
    const Case cases[] = {
        {"/usr/share/glvnd/egl_vendor.d/50_mesa.json", true},
        {"/usr/share/glvnd/egl_vendor.d/10_nvidia.json:/usr/share/glvnd/egl_vendor.d/50_mesa.json", false},
        {"/etc/glvnd/egl_vendor.d/50_Mesa.json:/usr/share/glvnd/egl_vendor.d/51_mesa_extra.json", true},
        {"/opt/vendor/egl_vendor.d/20_other.json", false},
    };
    const char* driversBefore = std::getenv("LIBGL_DRIVERS_PATH");
    const std::string keptDrivers = driversBefore ? driversBefore : "";
    setenv("LIBGL_DRIVERS_PATH", "/opt/mesa/dri:/usr/lib/dri", 1);
    for (const Case& c : cases) {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", c.vendors, 1);
        EXPECT_EQ(DriverPreload::driverFile(), c.loads ? "/opt/mesa/dri/swrast_dri.so" : "") << c.vendors;
    }
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    if (driversBefore) setenv("LIBGL_DRIVERS_PATH", keptDrivers.c_str(), 1);
    else unsetenv("LIBGL_DRIVERS_PATH");
}

// --- the program -------------------------------------------------------------------------------

const std::string kProgram = GLYPH_BINARY_DIR "/app/glyphrun";

int run(const std::string& arguments) {
    const int status = std::system((kProgram + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new VirtualDisplay; }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (!display_->ready()) GTEST_SKIP() << "no X server: " << display_->problem();
    }
    static VirtualDisplay* display_;
};

VirtualDisplay* ProgramTest::display_ = nullptr;

TEST_F(ProgramTest, SavesScreenshotsOfTheWindowAtTheirTimes) {
    const std::string early = shotPath("program_early"), late = shotPath("program_late");
    std::filesystem::remove(early);
    std::filesystem::remove(late);
    const std::string scene = GLYPH_SOURCE_DIR "/tests/backend/sdl/fixtures/program_scene.json";
    ASSERT_EQ(run("--scene " + scene + " --prefs :memory: --screenshot " + late + " --at 0.6 --screenshot " + early +
                  " --at 0.2"),
              0);
    for (const std::string& file : {early, late}) {
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 3);
        ASSERT_NE(pixels, nullptr) << file;
        EXPECT_EQ(w, 540);
        EXPECT_EQ(h, 960);
        // The green button, low in the middle (the file's rows run top first).
        const unsigned char* p = pixels + (static_cast<std::size_t>(h - 1 - h * 15 / 100) * static_cast<std::size_t>(w) + static_cast<std::size_t>(w / 2 - 100)) * 3;
        EXPECT_NEAR(p[0], 61, 8) << file;
        EXPECT_NEAR(p[1], 207, 8) << file;
        stbi_image_free(pixels);
    }
}

// Fullscreen where no window manager runs: nobody gives the window the screen's size, and the
// picture must fill the window it really has (not a corner of a screen-sized frame).
TEST_F(ProgramTest, FullscreenWithoutAWindowManagerIsDrawnWhole) {
    const std::string shot = shotPath("program_fullscreen");
    std::filesystem::remove(shot);
    const std::string scene = GLYPH_SOURCE_DIR "/tests/backend/sdl/fixtures/program_scene.json";
    ASSERT_EQ(run("--fullscreen --scene " + scene + " --prefs :memory: --screenshot " + shot + " --at 0.3"), 0);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << shot;
    for (auto [x, y] : {std::pair{1, 1}, std::pair{w - 2, 1}, std::pair{1, h - 2}, std::pair{w - 2, h - 2}}) {
        const unsigned char* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
        EXPECT_GT(p[0] + p[1] + p[2], 30) << "the corner at " << x << ", " << y << " of " << w << "x" << h << " is black";
    }
    stbi_image_free(pixels);
}

// The game's own log lines: not the sound library's complaints on stderr, nor what only a window
// (its sound device, its screenshots) or the bot ("autoplay: draw V") writes.
std::string gameLog(const std::string& out) {
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        const bool game = line.rfind("[f ", 0) == 0;
        if (game && line.find("] sound: ") == std::string::npos && line.find("] screenshot ") == std::string::npos &&
            line.find("] autoplay: ") == std::string::npos)
            kept += line + "\n";
        at = end + 1;
    }
    return kept;
}

TEST_F(ProgramTest, ARaceRecordedInTheWindowReplaysHeadlessWithTheSameLog) {
    const std::string replay = scratchPath("race") + ".txt";
    const std::string level = GLYPH_SOURCE_DIR "/assets/scenes/level1.json";
    const test::ProgramRun played = test::glyphrun("--scene " + level + " --prefs :memory: --seed 7 --autoplay --autoplay-skip-bonus --seconds 9 --record " + replay);
    ASSERT_EQ(played.code, 0) << played.out;
    // The bot played through the pointer: the race went live and the player reached a board.
    ASSERT_NE(played.out.find("] Live"), std::string::npos) << played.out;
    ASSERT_NE(played.out.find("] Called!!"), std::string::npos) << played.out;

    const test::ProgramRun replayed = test::glyphrun("--headless --input " + replay);
    ASSERT_EQ(replayed.code, 0) << replayed.out;
    EXPECT_EQ(gameLog(replayed.out), gameLog(played.out));
}

// The program opens the sound mixer's library itself, with the sound device and not before
// main: with a device (SDL's dummy one mixes like a sound card) nothing says the sound is off;
// with none to be had, one line says so and the game runs on.
TEST_F(ProgramTest, OpensTheMixerWithTheSoundDevice) {
    struct Case {
        const char* driver;
        bool audible;
    };
    const std::string scene = GLYPH_SOURCE_DIR "/tests/backend/sdl/fixtures/program_scene.json";
    for (const Case& c : {Case{"dummy", true}, Case{"no_such_sound_system", false}}) {
        const test::ProgramRun r =
            test::glyphrun("--scene " + scene + " --prefs :memory: --frames 20", std::string("env SDL_AUDIODRIVER=") + c.driver);
        ASSERT_EQ(r.code, 0) << c.driver << "\n" << r.out;
        std::size_t off = 0;
        for (std::size_t at = r.out.find("] sound: off ("); at != std::string::npos; at = r.out.find("] sound: off (", at + 1)) ++off;
        EXPECT_EQ(off, c.audible ? 0u : 1u) << c.driver << "\n" << r.out;
        EXPECT_EQ(r.out.find("] sound: cannot load"), std::string::npos) << c.driver << "\n" << r.out;
    }
}

// The window starts much at once (the scene, the fonts, the GL driver, the video system): a
// start that cannot be made is still said in the one line the headless game says, with its exit
// code, on a display and without one.
TEST_F(ProgramTest, AStartThatFailsIsSaidAsWithoutAWindow) {
    const std::string broken = scratchPath("broken_scene") + ".json";
    {
        std::FILE* f = std::fopen(broken.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("{\"objects\": [\n", f);
        std::fclose(f);
    }
    const std::string cases[] = {
        "--scene " + broken,
        "--scene " + scratchPath("no_such_scene") + ".json",
        "--set nowhere/NoSuchPart.x=1",
        "--watch not-a-path",
    };
    const std::string display = std::getenv("DISPLAY");
    for (const std::string& args : cases) {
        const test::ProgramRun headless = test::glyphrun("--headless --frames 1 --prefs :memory: " + args);
        ASSERT_EQ(headless.code, 2) << args << "\n" << headless.out;
        for (bool shown : {true, false}) {
            if (!shown) unsetenv("DISPLAY");
            const test::ProgramRun windowed = test::glyphrun("--frames 1 --prefs :memory: " + args);
            setenv("DISPLAY", display.c_str(), 1);
            EXPECT_EQ(windowed.code, headless.code) << args << (shown ? "" : " without a display");
            EXPECT_EQ(windowed.out, headless.out) << args << (shown ? "" : " without a display");
        }
    }
    std::filesystem::remove(broken);
}

// Pixels of a PNG near a colour (8-bit channels), within `tolerance` on each channel.
int pixelsNear(const std::string& file, glm::ivec3 colour, int tolerance) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 3);
    if (!pixels) return -1;
    int n = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = pixels + static_cast<std::size_t>(i) * 3;
        n += std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance && std::abs(p[2] - colour.b) <= tolerance;
    }
    stbi_image_free(pixels);
    return n;
}

// Just after the player's ray met the first gate (5.4 s into the race with this seed), before the
// bot has drawn its sign.
const std::string kDebugShotAt = "5.9";

// The same moment of the same race with the debug view off and on: on, the first gate's sign
// boards show as yellow wireframes with their tags, and the player's ray as a red line to them.
TEST_F(ProgramTest, TheDebugViewShowsAGatesVolumesTagsAndTheRayThatMeetsThem) {
    const std::string level = GLYPH_SOURCE_DIR "/assets/scenes/level1.json";
    const std::string off = shotPath("debug_off"), on = shotPath("debug_on");
    const std::string race = "--scene " + level + " --prefs :memory: --seed 7 --autoplay --autoplay-skip-bonus --at " + kDebugShotAt + " --screenshot ";
    ASSERT_EQ(run(race + off), 0);
    ASSERT_EQ(run(race + on + " --debug-view"), 0);
    const glm::ivec3 signYellow(255, 230, 26), rayRed(255, 38, 26);
    const int yellowOff = pixelsNear(off, signYellow, 40), yellowOn = pixelsNear(on, signYellow, 40);
    const int redOff = pixelsNear(off, rayRed, 40), redOn = pixelsNear(on, rayRed, 40);
    EXPECT_GT(yellowOn, yellowOff + 300) << "the sign boards' wireframes and tags";
    EXPECT_GT(redOn, redOff + 100) << "the player's ray and what it sees";
}

TEST_F(ProgramTest, KnowsWhenAWindowCanBeOpened) {
    EXPECT_EQ(run("--has-window"), 0);
    EXPECT_EQ(run("--screenshot a.png"), 2) << "a screenshot needs its time";
    EXPECT_EQ(run("--headless --screenshot a.png --at 1"), 2) << "no window, no picture";
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!wayland) {
        EXPECT_EQ(run("--has-window"), 1) << "drawing into memory is no window";
    }
    setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
} // namespace glyph::sdl
