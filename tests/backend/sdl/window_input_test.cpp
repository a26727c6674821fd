// The finger in the window: pointer, button clicks and typing, on the fixture scene's UI.
#include <gtest/gtest.h>

#include "backend/sdl/window_input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "window_fixture.h"

namespace glyph::sdl {
namespace {

using test::openFixture;
using test::probeOf;
using test::screenBounds;

// Halfway between the two corners; the conversion to ints drops the fraction, so bounds (10, 20,
// 31, 41) give (20, 30), not (20.5, 30.5).
glm::ivec2 centre(glm::vec4 bounds) { return glm::ivec2((glm::vec2(bounds.x, bounds.y) + glm::vec2(bounds.z, bounds.w)) * 0.5f); }

// Each test gets its own session and an input working on that session's world. Tests call the
// input with screen points taken from the scene's own layout, then read the probe's counters, the
// field's text or the input's feedback.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = openFixture();
        // Where the finger lands, exactly: the jitter filter has tests of its own.
        input_ = std::make_unique<WindowInput>(session_->world(), false);
    }
    World& world() { return session_->world(); }
    glm::ivec2 at(const std::string& path) { return centre(screenBounds(*session_, path)); }
    InputField& field() { return *world().findPath("UI/name")->getComponent<InputField>(); }
    // One step of both, the input before the session. Press, drag, release and typing are called
    // directly, so only tests that look at per-frame state need this.
    void frame() {
        input_->frame();
        session_->frame(1.0 / 60);
    }

    std::unique_ptr<GameSession> session_;
    // Declared after session_ so that it is destroyed first: it was built on the session's world,
    // which must outlive it.
    std::unique_ptr<WindowInput> input_;
};

struct ClickCase {
    const char* name;
    const char* pressOn;                      // an element path, or "" for empty screen
    std::vector<const char*> dragsOver;       // in order, "" for empty screen
    const char* releaseOn;
    int clicks;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's raw bytes.
    friend void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }
};

class ClickTest : public WindowInputTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, AReleaseOverTheButtonThatTookThePressClicksIt) {
    const ClickCase& c = GetParam();
    // Must stay clear of the fixture's buttons and field; several cases and tests count on a touch
    // here hitting none of them.
    const glm::ivec2 empty(60, 1000);
    // Tests the first character: "" starts with its terminator and so stands for the empty point.
    auto point = [&](const char* path) { return *path ? at(path) : empty; };
    input_->press(point(c.pressOn));
    for (const char* over : c.dragsOver) input_->drag(point(over));
    input_->release(point(c.releaseOn));
    // No frame has run since the press, so the click has to be delivered within release() itself.
    EXPECT_EQ(probeOf(*session_).clicks, c.clicks) << c.name;
}

// The press decides which button can be clicked and the release whether it is. Sliding off and
// back still gives 1, while slid_on gives 0 because its press landed on empty screen. The last
// argument makes the names into test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Input, ClickTest,
                         ::testing::Values(ClickCase{"tap", "UI/Play", {}, "UI/Play", 1},
                                           ClickCase{"on_its_label", "UI/Play/label", {}, "UI/Play/label", 1},
                                           ClickCase{"slid_off", "UI/Play", {""}, "", 0},
                                           ClickCase{"slid_off_and_back", "UI/Play", {"", "UI/Play"}, "UI/Play", 1},
                                           ClickCase{"slid_on", "", {"UI/Play"}, "UI/Play", 0},
                                           ClickCase{"released_on_another_button", "UI/Play", {}, "UI/Locked", 0},
                                           ClickCase{"not_interactable", "UI/Locked", {}, "UI/Locked", 0},
                                           ClickCase{"empty_screen", "", {}, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowInputTest, ThePointerStillSeesPressesOnButtons) {
    Pointer& pointer = Pointer::of(world());
    const glm::ivec2 play = at("UI/Play");
    input_->press(play);
    frame();
    EXPECT_TRUE(pointer.pressed());
    EXPECT_TRUE(pointer.held());
    EXPECT_EQ(pointer.position(), play);
    // The offset must keep the finger inside the button, or the release below would not count as
    // the click expected at the end.
    input_->drag(play + glm::ivec2(30, 5));
    frame();
    EXPECT_EQ(pointer.position(), play + glm::ivec2(30, 5));
    input_->release(play + glm::ivec2(30, 5));
    frame();
    EXPECT_TRUE(pointer.released());
    EXPECT_FALSE(pointer.held());
    EXPECT_EQ(probeOf(*session_).clicks, 1);
}

TEST_F(WindowInputTest, ThePressedLookLastsWhileTheFingerIsDownOverTheButton) {
    const Button* play = world().findPath("UI/Play")->getComponent<Button>();
    EXPECT_EQ(input_->feedback(0).pressed, nullptr);
    input_->press(at("UI/Play"));
    EXPECT_EQ(input_->feedback(0).pressed, play);
    input_->drag({60, 1000});
    EXPECT_EQ(input_->feedback(0).pressed, nullptr);
    // The label is a child of the button, and a finger over it counts as over the button.
    input_->drag(at("UI/Play/label"));
    EXPECT_EQ(input_->feedback(0).pressed, play);
    input_->release(at("UI/Play"));
    EXPECT_EQ(input_->feedback(0).pressed, nullptr);
}

TEST_F(WindowInputTest, TypingEditsTheTappedFieldWithinItsLimit) {
    // Typed before any tap, this text must be dropped, not kept for the field focused next.
    input_->typeText("lost");
    EXPECT_TRUE(field().text.empty()) << "no field is focused yet";
    input_->press(at("UI/name"));
    input_->release(at("UI/name"));
    ASSERT_TRUE(input_->editing());
    EXPECT_EQ(input_->focused(), &field());
    // The caret depends on the time passed in, so both halves of the blink can be checked without
    // running frames.
    EXPECT_EQ(input_->feedback(0.1).editing, &field());
    EXPECT_TRUE(input_->feedback(0.1).caretOn);
    EXPECT_FALSE(input_->feedback(0.7).caretOn) << "the caret blinks";

    input_->typeText("Zo\xC3\xAB Quinn");   // "Zoë Quinn": 9 characters, 10 bytes
    // The limit counts characters, not bytes: Z, o, ë, space and Q are five characters in six
    // bytes. A limit of five bytes would have lost the Q.
    EXPECT_EQ(field().text, "Zo\xC3\xAB Q") << "five characters, none cut in half";
    // Two erasures take the Q and the space; the third must take both bytes of the ë, since
    // removing one would leave broken UTF-8.
    input_->erase();
    input_->erase();
    EXPECT_EQ(field().text, "Zo\xC3\xAB");
    input_->erase();
    EXPECT_EQ(field().text, "Zo");
    input_->typeText("\xC3\xAB!");
    EXPECT_EQ(field().text, "Zo\xC3\xAB!");
    EXPECT_EQ(probeOf(*session_).edits, 0) << "nothing is sent while typing";

    // Confirming sends the edit once and drops the focus, so the erase after it has no field to
    // change.
    input_->confirm();
    EXPECT_FALSE(input_->editing());
    EXPECT_EQ(probeOf(*session_).edits, 1);
    EXPECT_EQ(field().text, "Zo\xC3\xAB!");
    input_->erase();
    EXPECT_EQ(field().text, "Zo\xC3\xAB!") << "editing has ended";
}

TEST_F(WindowInputTest, APressElsewhereEndsTheEditingFirst) {
    input_->press(at("UI/name"));
    input_->release(at("UI/name"));
    input_->typeText("Kai");
    input_->press(at("UI/name"));
    input_->release(at("UI/name"));
    EXPECT_TRUE(input_->editing()) << "a tap on the field being edited keeps it";

    input_->press(at("UI/Play"));
    EXPECT_FALSE(input_->editing());
    // This count covers the second tap on the field too: had that tap sent the edit, it would be 2
    // here.
    EXPECT_EQ(probeOf(*session_).edits, 1);
    EXPECT_EQ(probeOf(*session_).clicks, 0);
    input_->release(at("UI/Play"));
    EXPECT_EQ(probeOf(*session_).clicks, 1) << "the press goes on to the button";
}

TEST_F(WindowInputTest, OnlyATapThatStaysOnTheFieldFocusesIt) {
    input_->press(at("UI/name"));
    // Focus is given on release, not on press, so sliding off before letting go leaves the field
    // alone.
    input_->release({60, 1000});
    EXPECT_FALSE(input_->editing());
}

TEST_F(WindowInputTest, AFieldThatIsHiddenLosesTheFocusQuietly) {
    input_->press(at("UI/name"));
    input_->release(at("UI/name"));
    input_->typeText("Ivy");
    world().findPath("UI/name")->setActive(false);
    // Capturing starts before the frame in which the input notices the hidden field, so a message
    // logged then is caught as well.
    Log::Capture log;
    frame();
    EXPECT_FALSE(input_->editing());
    // With the focus gone there is nothing to confirm: the typed "Ivy" is not sent.
    input_->confirm();
    EXPECT_EQ(probeOf(*session_).edits, 0);
    EXPECT_FALSE(log.contains("typing ignored"));
}

// A position in window units, y down from the top, and the game pixel it should give, y up from
// the bottom.
struct MappingCase {
    glm::vec2 window;
    glm::vec2 windowSize;
    glm::ivec2 screen;
    glm::ivec2 expected;
};

TEST(WindowToScreen, TurnsYUpAndScalesToTheGamesScreen) {
    const MappingCase cases[] = {
        {{0, 0}, {540, 960}, {1080, 1920}, {0, 1919}},              // top-left corner
        {{539.9f, 959.9f}, {540, 960}, {1080, 1920}, {1079, 0}},    // bottom-right corner
        {{270, 480}, {540, 960}, {1080, 1920}, {540, 960}},
        {{100, 200}, {1080, 1920}, {1080, 1920}, {100, 1720}},       // one window unit, one pixel
        {{-40, 2000}, {540, 960}, {1080, 1920}, {0, 0}},             // dragged out of the window
        {{600, -5}, {540, 960}, {1080, 1920}, {1079, 1919}},
        {{960, 540}, {1920, 1080}, {3413, 1920}, {1706, 960}},      // a wide window, the design height
    };
    // Worked through for (270, 480): x is 270 / 540 * 1080 = 540 and y is (960 - 480) / 960 * 1920
    // = 960. Fractions are dropped, as 1706.5 becomes 1706, and results are held within 0 to size
    // - 1, so the top edge's 1920 becomes 1919.
    for (const MappingCase& c : cases) {
        EXPECT_EQ(windowToScreen(c.window, c.windowSize, c.screen), c.expected) << c.window.x << ", " << c.window.y;
    }
}

} // namespace
} // namespace glyph::sdl
