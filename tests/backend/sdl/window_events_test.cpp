// The window's SDL events as the game gets them: mouse and touches on the pointer, the screen
// following the window's size, pausing while minimised, the advert panel taking its tap, typing.
// The events are made here, as SDL would hand them over; no display is needed.
#include <cstdio>

#include <gtest/gtest.h>

#include "backend/sdl/device_services.h"
#include "backend/sdl/window_events.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "window_fixture.h"

namespace glyph::sdl {
namespace {

// The first pair is the window's size in the units mouse events use, the second its size in
// pixels. Here they are equal, so a window unit is one pixel.
const WindowSizes kPortrait{{540, 960}, {540, 960}};
// The same window with two pixels to each unit. A mouse at (135, 240) must still land on (270,
// 1440) of the screen, which would fail if the pixel size were used to scale mouse positions.
const WindowSizes kHiDpi{{540, 960}, {1080, 1920}};

// SDL reports mouse positions as integers, so the casts drop any half unit that inWindow yields.
// `which` names the mouse; SDL_TOUCH_MOUSEID there marks an event SDL made up from a touch.
SDL_Event mouseButton(Uint32 type, glm::vec2 at, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    return e;
}

SDL_Event mouseMotion(glm::vec2 at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(at.x);
    e.motion.y = static_cast<Sint32>(at.y);
    return e;
}

// `at` is normalised to the window, as SDL gives touches.
SDL_Event finger(Uint32 type, SDL_FingerID id, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x;
    e.tfinger.y = at.y;
    return e;
}

// `width` and `height` matter to size changes only; minimising, hiding and their opposites leave
// them at zero.
SDL_Event windowEvent(Uint8 what, int width = 0, int height = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = width;
    e.window.data2 = height;
    return e;
}

// For events whose type says it all, such as SDL_QUIT, or whose remaining fields the caller fills
// in, as the typing test does.
SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Each test gets a fresh session. Events passed to send() are handled at once, but what the
// pointer shows is read after frame() has run, so tests alternate the two.
class WindowEventsTest : public ::testing::Test {
protected:
    // The session comes first because world() dereferences it, and the events object last because
    // it is built on the input and the adverts. 1920 is the screen height that stays fixed
    // whatever the window's shape.
    void SetUp() override {
        session_ = test::openFixture();
        // Where the finger lands, exactly: the jitter filter has tests of its own.
        input_ = std::make_unique<WindowInput>(world(), false);
        adverts_ = std::make_unique<DesktopAdverts>(world(), GLYPH_SOURCE_DIR "/assets");
        events_ = std::make_unique<WindowEvents>(world(), *input_, *adverts_, 1920);
    }
    World& world() { return session_->world(); }
    Pointer& pointer() { return Pointer::of(world()); }
    void send(std::initializer_list<SDL_Event> events, const WindowSizes& sizes = kPortrait) {
        for (const SDL_Event& e : events) events_->handle(e, sizes);
    }
    // Input goes before the session, so the game's step sees the pointer state of this frame and
    // not of the one before.
    void frame() {
        input_->frame();
        session_->frame(1.0 / 60);
    }
    // The middle of a UI element in the 540 x 960 window's units (origin top-left).
    glm::vec2 inWindow(const std::string& path) {
        // Screen bounds have their origin at the bottom, two units to each window unit, so y is
        // flipped before halving: a middle at (270, 1440) gives (135, (1920 - 1440) / 2) = (135,
        // 240).
        const glm::vec4 b = test::screenBounds(*session_, path);
        const glm::vec2 middle((b.x + b.z) * 0.5f, (b.y + b.w) * 0.5f);
        return {middle.x * 0.5f, (1920.0f - middle.y) * 0.5f};
    }

    // Members are destroyed in reverse order, so the events object goes before the input and
    // adverts it was given, and the session that owns the world goes last.
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<WindowInput> input_;
    std::unique_ptr<DesktopAdverts> adverts_;
    std::unique_ptr<WindowEvents> events_;
};

struct PressCase {
    const char* name;
    std::vector<SDL_Event> events;
    WindowSizes sizes;
    bool held;
    glm::ivec2 at;   // on the 1080 x 1920 screen, when held
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }
};

class PressTest : public WindowEventsTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, TheMouseAndTheFirstFingerPressThePointer) {
    const PressCase& c = GetParam();
    // The events are in a vector, which send() cannot take as its initializer list, so they are
    // handed over directly.
    for (const SDL_Event& e : c.events) events_->handle(e, c.sizes);
    frame();
    EXPECT_EQ(pointer().held(), c.held);
    if (c.held) {
        EXPECT_EQ(pointer().position(), c.at);
    }
}

// Expected places follow from doubling and flipping: (405, 720) becomes (810, 1920 - 1440) = (810,
// 480), and a finger at 0.25 of either side matches the mouse at (135, 240). The lambda's names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    WindowEvents, PressTest,
    ::testing::Values(
        PressCase{"mouse", {mouseButton(SDL_MOUSEBUTTONDOWN, {135, 240})}, kPortrait, true, {270, 1440}},
        PressCase{"mouse_dragged", {mouseButton(SDL_MOUSEBUTTONDOWN, {135, 240}), mouseMotion({405, 720})}, kPortrait, true,
                  {810, 480}},
        PressCase{"finger", {finger(SDL_FINGERDOWN, 7, {0.25f, 0.25f})}, kPortrait, true, {270, 1440}},
        PressCase{"finger_dragged", {finger(SDL_FINGERDOWN, 7, {0.25f, 0.25f}), finger(SDL_FINGERMOTION, 7, {0.75f, 0.75f})},
                  kPortrait, true, {810, 480}},
        PressCase{"hidpi_mouse", {mouseButton(SDL_MOUSEBUTTONDOWN, {135, 240})}, kHiDpi, true, {270, 1440}},
        PressCase{"hidpi_finger", {finger(SDL_FINGERDOWN, 7, {0.25f, 0.25f})}, kHiDpi, true, {270, 1440}},
        PressCase{"second_finger_is_no_pointer",
                  {finger(SDL_FINGERDOWN, 7, {0.25f, 0.25f}), finger(SDL_FINGERDOWN, 8, {0.75f, 0.75f}),
                   finger(SDL_FINGERMOTION, 8, {0.5f, 0.5f}), finger(SDL_FINGERUP, 8, {0.5f, 0.5f})},
                  kPortrait, true, {270, 1440}},
        PressCase{"mouse_made_from_a_touch", {mouseButton(SDL_MOUSEBUTTONDOWN, {135, 240}, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
                  kPortrait, false, {}},
        PressCase{"right_button", {mouseButton(SDL_MOUSEBUTTONDOWN, {135, 240}, SDL_BUTTON_RIGHT)}, kPortrait, false, {}},
        PressCase{"finger_lifted", {finger(SDL_FINGERDOWN, 7, {0.25f, 0.25f}), finger(SDL_FINGERUP, 7, {0.25f, 0.25f})},
                  kPortrait, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowEventsTest, APressOnAButtonClicksItAndPressesThePointer) {
    const glm::vec2 play = inWindow("UI/Play");
    // Down and up get a frame each, so that the press and the release can be seen separately.
    send({mouseButton(SDL_MOUSEBUTTONDOWN, play)});
    frame();
    EXPECT_TRUE(pointer().pressed());
    send({mouseButton(SDL_MOUSEBUTTONUP, play)});
    frame();
    EXPECT_TRUE(pointer().released());
    EXPECT_EQ(test::probeOf(*session_).clicks, 1);
}

TEST_F(WindowEventsTest, TheScreenFollowsAResizeBeforeThePressThatComesWithIt) {
    // The window turned landscape: 1080 x 960 units. The design height stays, the width follows.
    const WindowSizes wide{{1080, 960}, {1080, 960}};
    // Both events go in one batch, with no frame between. The width becomes 1080 * 1920 / 960 =
    // 2160, and the press at (540, 480) maps to (1080, 1920 - 960); with the old width it would
    // land elsewhere.
    send({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1080, 960), mouseButton(SDL_MOUSEBUTTONDOWN, {540, 480})}, wide);
    EXPECT_EQ(world().service<Screen>().width, 2160);
    EXPECT_EQ(world().service<Screen>().height, 1920);
    frame();
    EXPECT_EQ(pointer().position(), glm::ivec2(1080, 960)) << "the middle of the window is the middle of the screen";
}

struct PauseCase {
    const char* name;
    SDL_Event pause, resume;
    friend void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }
};

class PauseTest : public WindowEventsTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, TheGamePausesAndLiftsTheFingerHeldDown) {
    const PauseCase& c = GetParam();
    send({finger(SDL_FINGERDOWN, 7, {0.25f, 0.25f})});
    frame();
    ASSERT_TRUE(pointer().held());
    send({c.pause});
    EXPECT_TRUE(events_->paused());
    // The release reaches the pointer in a frame run after the pause, though no finger-up event
    // has come yet.
    frame();
    EXPECT_TRUE(pointer().released());
    EXPECT_FALSE(pointer().held());
    // The real lift arrives only now, just ahead of the resume, for a finger the pause has already
    // let go.
    send({finger(SDL_FINGERUP, 7, {0.25f, 0.25f}), c.resume});
    EXPECT_FALSE(events_->paused());
    frame();
    EXPECT_FALSE(pointer().released()) << "the late lift is no second release";
    send({mouseButton(SDL_MOUSEBUTTONDOWN, {135, 240})});
    frame();
    EXPECT_TRUE(pointer().pressed()) << "the next press is a press again";
}

INSTANTIATE_TEST_SUITE_P(
    WindowEvents, PauseTest,
    ::testing::Values(PauseCase{"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
                      PauseCase{"hidden", windowEvent(SDL_WINDOWEVENT_HIDDEN), windowEvent(SDL_WINDOWEVENT_SHOWN)},
                      PauseCase{"background", plain(SDL_APP_WILLENTERBACKGROUND), plain(SDL_APP_DIDENTERFOREGROUND)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowEventsTest, TheAdvertPanelTakesTheTapThatClosesIt) {
    adverts_->showInterstitial();
    const glm::vec2 play = inWindow("UI/Play");
    // Touches are normalised, hence the division by the window's size. The panel closes on the
    // finger going down, so the matching lift comes when it is no longer open and must still be
    // kept from the game.
    send({finger(SDL_FINGERDOWN, 7, play / glm::vec2(540, 960))});
    EXPECT_FALSE(adverts_->isOpen());
    frame();
    EXPECT_FALSE(pointer().pressed());
    send({finger(SDL_FINGERUP, 7, play / glm::vec2(540, 960))});
    frame();
    EXPECT_FALSE(pointer().released());
    EXPECT_EQ(test::probeOf(*session_).clicks, 0) << "the button under the panel is not clicked";

    send({finger(SDL_FINGERDOWN, 9, play / glm::vec2(540, 960))});
    frame();
    EXPECT_TRUE(pointer().pressed()) << "with the panel gone the game has the finger again";
}

TEST_F(WindowEventsTest, TypingGoesToTheTappedField) {
    const glm::vec2 field = inWindow("UI/name");
    SDL_Event text = plain(SDL_TEXTINPUT);
    std::snprintf(text.text.text, sizeof text.text.text, "Kai");
    SDL_Event backspace = plain(SDL_KEYDOWN);
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    SDL_Event enter = plain(SDL_KEYDOWN);
    enter.key.keysym.sym = SDLK_RETURN;
    // No frame runs in between: the tap has to give the field focus while events are being
    // handled, or the text after it would be lost. "Kai" less one backspace leaves "Ka".
    send({mouseButton(SDL_MOUSEBUTTONDOWN, field), mouseButton(SDL_MOUSEBUTTONUP, field), text, backspace});
    // A failed assertion ends the test here, before focused() is dereferenced with no field being
    // edited.
    ASSERT_TRUE(input_->editing());
    EXPECT_EQ(input_->focused()->text, "Ka");
    send({enter});
    EXPECT_FALSE(input_->editing());
    // Typing, deleting and confirming count as one edit, not one for each key.
    EXPECT_EQ(test::probeOf(*session_).edits, 1);
}

TEST_F(WindowEventsTest, QuitEndsTheRun) {
    EXPECT_FALSE(events_->quit());
    send({plain(SDL_QUIT)});
    EXPECT_TRUE(events_->quit());
}

} // namespace
} // namespace glyph::sdl
