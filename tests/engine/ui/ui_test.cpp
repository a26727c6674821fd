// The UI layer: layout on the reference canvas and on real screens, sliders, buttons and their
// bindings, input fields, and which button a press lands on.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_input.h"

namespace glyph::test {
namespace {

// One list shared by all recorders, so a test can check the order of calls across several objects.
// It outlives a single test, hence the clearing in SetUp, and in the loops that check one case at
// a time.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

// Stands in for a game behaviour whose methods buttons call.
class ClickRecorder : public Behaviour {
public:
    // The default shows up in the expected calls of tests that set no label, as in "r.read Run".
    std::string label = "r";
    Ref<GameObject> missing;   // never set: `broken` trips over it
    // Has to be set before readField runs, since that method goes straight through it. Only the
    // typing test binds readField.
    Ref<InputField> field;
    void ping() { calls().push_back(label + ".ping"); }
    void add(int n) { calls().push_back(label + ".add " + std::to_string(n)); }
    void say(std::string s) { calls().push_back(label + ".say " + s); }
    void broken() {
        calls().push_back(label + ".broken");
        (void)missing->name();
        // The access above throws on the unset reference, so this entry must not appear in the
        // list. Its absence shows that the failed method really stopped there.
        calls().push_back(label + ".after the missing reference");
    }
    void readField() { calls().push_back(label + ".read " + field->text); }
    // Bindings find methods by the names given here, so a name that is not listed, such as
    // "nothing" or "fly", counts as missing. The field member is not listed; the typing test sets
    // it directly.
    static void reflect(Reflect<ClickRecorder>& r) {
        r.field("label", &ClickRecorder::label).field("missing", &ClickRecorder::missing)
            .method("ping", &ClickRecorder::ping).method("add", &ClickRecorder::add)
            .method("say", &ClickRecorder::say).method("broken", &ClickRecorder::broken)
            .method("readField", &ClickRecorder::readField);
    }
};
GLYPH_COMPONENT(ClickRecorder);

// The tables below fill this by position: both anchors, pivot, size, offset. Changing the order of
// members would quietly change the meaning of those rows. Left empty, it describes a 100 x 100 box
// centred on its parent.
struct Layout {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, sizeDelta{100}, anchoredPosition{0};
};

RectTransform& place(GameObject& o, const Layout& l) {
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = l.anchorMin;
    rt.anchorMax = l.anchorMax;
    rt.pivot = l.pivot;
    rt.sizeDelta = l.sizeDelta;
    rt.anchoredPosition = l.anchoredPosition;
    return rt;
}

// An element sitting at `min` (reference pixels of its parent's bottom-left corner) with `size`.
GameObject& boxAt(World& world, GameObject& parent, const std::string& name, glm::vec2 min, glm::vec2 size) {
    GameObject& o = world.createObject(name, &parent);
    // With anchors and pivot all at the bottom-left, the offset is the lower corner itself and
    // sizeDelta is the full size, whatever the size of the parent.
    place(o, {{0, 0}, {0, 0}, {0, 0}, size, min});
    return o;
}

// Compares to a thousandth of a pixel, and adds the case name to a failure because many cases
// share these four checks.
void expectRect(const UiRect& r, glm::vec2 min, glm::vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3) << what;
}

// GoogleTest builds a new fixture for each test, so the world starts empty each time; only the
// shared call list has to be cleared by hand.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { calls().clear(); }
    // The canvas keeps the default reference size of 1080 x 1920, on which the expected rectangles
    // are based unless a test changes it.
    GameObject& makeCanvas(const std::string& name, int sortOrder = 0) {
        GameObject& o = world.createObject(name);
        o.addComponent<Canvas>().sortOrder = sortOrder;
        return o;
    }
    World world;
};

// --- layout --------------------------------------------------------------------------------

struct LayoutCase {
    const char* what;
    Layout layout;
    // The expected corners in reference pixels, with y growing upward from the bottom-left.
    glm::vec2 min, max;
};

// The anchors mark out a part of the parent, sizeDelta is added to its size, and the pivot tells
// which point of the element sits at the matching point of that part plus the offset. For the
// partial anchors the part is x 270 to 810 and y 192 to 384. Its centre (540, 288) moves by (5,
// -5) to (545, 283), and a 540 x 192 box around that runs from (275, 187) to (815, 379).
TEST_F(UiTest, ElementRectangleFollowsAnchorsPivotSizeAndOffset) {
    const LayoutCase cases[] = {
        {"default: centred 100 x 100", {}, {490, 910}, {590, 1010}},
        {"stretched over the canvas", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 0}, {1080, 1920}},
        {"stretched with a margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -100}, {0, 0}}, {20, 50}, {1060, 1870}},
        {"stretched, pivot bottom-left, offset", {{0, 0}, {1, 1}, {0, 0}, {-40, -40}, {20, 20}}, {20, 20}, {1060, 1900}},
        {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {200, 50}, {10, 20}}, {10, 20}, {210, 70}},
        {"top-right corner, inset", {{1, 1}, {1, 1}, {1, 1}, {200, 100}, {-10, -10}}, {870, 1810}, {1070, 1910}},
        {"bar along the top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 150}, {0, 0}}, {0, 1770}, {1080, 1920}},
        {"centre anchor, pivot top-left", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {300, 200}, {0, 0}}, {540, 760}, {840, 960}},
        {"partial anchors, offset", {{0.25f, 0.1f}, {0.75f, 0.2f}, {0.5f, 0.5f}, {0, 0}, {5, -5}}, {275, 187}, {815, 379}},
    };
    GameObject& canvas = makeCanvas("Canvas");
    for (const auto& c : cases) {
        // The new elements are siblings under one canvas; a sibling must not influence the layout
        // of another.
        GameObject& o = world.createObject(c.what, &canvas);
        place(o, c.layout);
        expectRect(referenceRect(o), c.min, c.max, c.what);
        // On the reference-sized screen, screen pixels are reference pixels.
        expectRect(screenRect(o, 1080, 1920), c.min, c.max, c.what);
    }
}

TEST_F(UiTest, NestedElementsLayOutInsideTheirParentsAndPlainObjectsSpanTheirParent) {
    GameObject& canvas = makeCanvas("Canvas");
    place(canvas, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {300, 300}});   // a canvas spans its reference size regardless
    GameObject& panel = world.createObject("panel", &canvas);
    // 80 less than the canvas in both directions and centred, which leaves a margin of 40 on each
    // side.
    place(panel, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-80, -80}, {0, 0}});
    // Takes over the panel's rectangle, so the badge below is measured from the panel's corner as
    // if the group were not there.
    GameObject& group = world.createObject("group", &panel);   // no RectTransform
    GameObject& badge = world.createObject("badge", &group);
    // Hangs by its bottom-right corner, 10 in from the panel's: that corner is (1040 - 10, 40 +
    // 10) = (1030, 50), and the box reaches 100 to the left and 50 up.
    place(badge, {{1, 0}, {1, 0}, {1, 0}, {100, 50}, {-10, 10}});
    GameObject& label = world.createObject("label", &badge);
    place(label, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {0, 0}});

    expectRect(referenceRect(canvas), {0, 0}, {1080, 1920}, "canvas");
    expectRect(referenceRect(panel), {40, 40}, {1040, 1880}, "panel");
    expectRect(referenceRect(group), {40, 40}, {1040, 1880}, "group");
    expectRect(referenceRect(badge), {930, 50}, {1030, 100}, "badge");
    expectRect(referenceRect(label), {935, 55}, {1025, 95}, "label");
    // Half the reference size in both directions, so each coordinate is halved with no bars: 935
    // becomes 467.5.
    expectRect(screenRect(label, 540, 960), {467.5f, 27.5f}, {512.5f, 47.5f}, "label on 540 x 960");

    // Moving the parent moves the children: nothing is cached.
    panel.getComponent<RectTransform>()->anchoredPosition = {0, 100};
    expectRect(referenceRect(label), {935, 155}, {1025, 195}, "label after its panel moved");
}

TEST_F(UiTest, ElementsUseTheirOwnCanvasReferenceSize) {
    GameObject& small = makeCanvas("small");
    // The screen below is twice this size, so the box from (100, 100) to (300, 200) doubles to
    // (200, 200) to (600, 400). Scaling from the default reference size would give other numbers.
    small.getComponent<Canvas>()->referenceSize = {800, 600};
    GameObject& box = boxAt(world, small, "box", {100, 100}, {200, 100});
    expectRect(referenceRect(small), {0, 0}, {800, 600}, "canvas");
    expectRect(screenRect(box, 1600, 1200), {200, 200}, {600, 400}, "twice the size");
    // Outside any canvas an element sits on the default portrait reference screen.
    GameObject& loose = world.createObject("loose");
    place(loose, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    expectRect(referenceRect(loose), {0, 0}, {1080, 1920}, "loose");
}

struct ScreenCase {
    int width, height;
    float scale;
    glm::vec2 offset;   // screen pixels of the canvas's bottom-left corner
};

// The scale is the smaller of width / 1080 and height / 1920, and the space left over is split
// evenly. For 1920 x 1080 it is 0.5625, the canvas becomes 607.5 wide, and (1920 - 607.5) / 2
// leaves 656.25 on the left.
TEST_F(UiTest, CanvasScalesUniformlyToFitTheScreenCentred) {
    const ScreenCase cases[] = {
        {1080, 1920, 1, {0, 0}},
        {540, 960, 0.5f, {0, 0}},
        {720, 1280, 2.f / 3.f, {0, 0}},
        {1920, 1080, 0.5625f, {656.25f, 0}},   // landscape: bars left and right
        {1080, 2400, 1, {0, 240}},             // taller phone: bars above and below
        {600, 960, 0.5f, {30, 0}},
    };
    GameObject& canvas = makeCanvas("Canvas");
    GameObject& corner = boxAt(world, canvas, "corner", {10, 20}, {200, 50});
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        expectRect(screenRect(canvas, c.width, c.height), c.offset, c.offset + glm::vec2(1080, 1920) * c.scale, what);
        // An element inside has to use the same scale and offset as its canvas: in the landscape
        // case its left edge is 656.25 + 10 x 0.5625 = 661.875.
        expectRect(screenRect(corner, c.width, c.height), c.offset + glm::vec2(10, 20) * c.scale,
                   c.offset + glm::vec2(210, 70) * c.scale, what + " corner");
    }
}

// --- slider --------------------------------------------------------------------------------

TEST_F(UiTest, SliderValueIsClampedAndRoundedForWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        // The number passed to setValue, then the value it should store and that value's place in
        // the range from 0 to 1. With whole numbers in 0.5 to 2.5, setting 2.6 stores 2, the last
        // whole number inside, and (2 - 0.5) / 2 gives 0.75. A range of no width reports 0 instead
        // of dividing by zero.
        float set, value, normalized;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f, 0.25f}, {0, 1, false, -3, 0, 0},     {0, 1, false, 7, 1, 1},
        {0, 100, false, 37.5f, 37.5f, 0.375f}, {10, 20, false, 15, 15, 0.5f}, {0, 10, true, 2.4f, 2, 0.2f},
        {0, 10, true, 2.6f, 3, 0.3f},       {0, 10, true, 12.7f, 10, 1},  {5, 5, false, 9, 5, 0},
        // Whole numbers never round past an end that is not whole.
        {0.5f, 2.5f, true, 2.6f, 2, 0.75f}, {0.5f, 2.5f, true, 0.4f, 1, 0.25f}, {2.5f, 2.5f, true, 7, 2.5f, 0},
        {0.2f, 0.8f, true, 0.5f, 0.5f, 0.5f},   // no whole number in the range: clamped only
        {5, 5, true, -1, 5, 0},
    };
    GameObject& o = world.createObject("slider");
    auto& s = o.addComponent<Slider>();
    for (const auto& c : cases) {
        // The limits have to be in place before setValue, which clamps against whatever they are
        // at that moment. The slider is reused, so each case sets them afresh.
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.setValue(c.set);
        EXPECT_FLOAT_EQ(s.value, c.value) << c.set << " in " << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(s.normalizedValue(), c.normalized) << c.set << " in " << c.min << ".." << c.max;
    }
    s.minValue = 0;
    s.maxValue = 100;
    s.value = 130;   // written directly, past the end: the bar is full, not overfull
    // Assigning the field skips setValue's clamping, so normalizedValue has to limit 1.3 to 1 on
    // its own.
    EXPECT_FLOAT_EQ(s.normalizedValue(), 1);

    // A progress computed as 0/0 leaves the bar as it was; NaN written directly shows empty.
    s.setValue(40);
    s.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.value, 40);
    s.value = std::numeric_limits<float>::quiet_NaN();
    // setValue refuses NaN, but a direct write gets past it, so the reading side needs its own
    // answer for what to draw.
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0);
}

// --- buttons and input fields ----------------------------------------------------------------

TEST_F(UiTest, ClickCallsBoundMethodsInOrderWithArgumentsAndGoesOnPastFailures) {
    // Two targets with different labels, so the list shows which object each binding reached as
    // well as the method.
    GameObject& a = world.createObject("a");
    a.addComponent<ClickRecorder>().label = "a";
    GameObject& b = world.createObject("b");
    b.addComponent<ClickRecorder>().label = "b";
    GameObject& canvas = makeCanvas("Canvas");
    GameObject& play = world.createObject("play", &canvas);
    auto& button = play.addComponent<Button>();
    // Three of the seven bindings cannot succeed: one method throws, one name is unknown and one
    // target is empty. Working bindings stand after them to show that a failure does not end the
    // click.
    button.onClick = {
        {a.self(), "ClickRecorder", "ping", {}},
        {b.self(), "ClickRecorder", "add", 3},
        {a.self(), "ClickRecorder", "broken", {}},
        {b.self(), "ClickRecorder", "nothing", {}},
        {Ref<GameObject>(), "ClickRecorder", "ping", {}},
        {a.self(), "ClickRecorder", "say", "hi there"},
        {b.self(), "ClickRecorder", "ping", {}},
    };
    Log::Capture log;
    // The result tells whether the button accepted the click, not whether each binding worked, so
    // it is true despite the three failures.
    EXPECT_TRUE(button.click());
    EXPECT_EQ(calls(), (std::vector<std::string>{"a.ping", "b.add 3", "a.broken", "a.say hi there", "b.ping"}));
    EXPECT_TRUE(log.contains("MissingReference in a/ClickRecorder.broken")) << log.text();
    EXPECT_EQ(log.count("click Canvas/play: no ClickRecorder.nothing to call"), 1) << log.text();
    // Comes from the binding with the empty target, which is reported in the same words as an
    // unknown method. The two bindings to ping that have a target must not add to the count.
    EXPECT_EQ(log.count("click Canvas/play: no ClickRecorder.ping to call"), 1) << log.text();
}

TEST_F(UiTest, ButtonThatIsHiddenDisabledOrNotInteractableIgnoresTheClick) {
    struct Case {
        const char* what;
        // Changes a single thing that should block the click. The lambdas capture nothing, which
        // is what lets them convert to this plain function pointer.
        void (*spoil)(GameObject& panel, Button& button);
        // The end of the expected log line. An inactive object, here or further up, and a
        // switched-off canvas read as not shown, while a disabled Button component has a message
        // of its own.
        const char* logged;
    };
    const Case cases[] = {
        {"hidden panel", [](GameObject& panel, Button&) { panel.setActive(false); }, "is not shown"},
        {"hidden button", [](GameObject&, Button& b) { b.gameObject().setActive(false); }, "is not shown"},
        {"not interactable", [](GameObject&, Button& b) { b.interactable = false; }, "is not interactable"},
        {"disabled component", [](GameObject&, Button& b) { b.setEnabled(false); }, "is disabled"},
        {"canvas switched off",
         [](GameObject& panel, Button&) { panel.parent()->getComponent<Canvas>()->setEnabled(false); }, "is not shown"},
    };
    GameObject& target = world.createObject("target");
    target.addComponent<ClickRecorder>();
    for (const auto& c : cases) {
        calls().clear();
        // A new canvas for each case, because the one before stays in the world in its spoiled
        // state. Names are reused, so the logged path is Canvas/panel/ok each time.
        GameObject& canvas = makeCanvas("Canvas");
        GameObject& panel = world.createObject("panel", &canvas);
        GameObject& o = world.createObject("ok", &panel);
        auto& button = o.addComponent<Button>();
        button.onClick = {{target.self(), "ClickRecorder", "ping", {}}};
        c.spoil(panel, button);
        // Capturing starts after the change, so the log holds what the click itself reports.
        Log::Capture log;
        EXPECT_FALSE(button.click()) << c.what;
        EXPECT_TRUE(calls().empty()) << c.what;
        EXPECT_TRUE(log.contains(std::string("click ignored: Canvas/panel/ok ") + c.logged)) << c.what << ": " << log.text();
    }
}

TEST_F(UiTest, TypingKeepsWholeCharactersUpToTheLimitThenEndsTheEdit) {
    struct Case {
        // Counted in characters, not bytes, and 0 means no limit. With a limit of 3, the second
        // word keeps h, é and l, which take four bytes; cutting by bytes could split a character
        // and leave broken UTF-8.
        int limit;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {0, "Runner", "Runner"},
        {3, "Runner", "Run"},
        {10, "Runner", "Runner"},
        {6, "Runner", "Runner"},
        {3, "h\xC3\xA9llo", "h\xC3\xA9l"},                                    // é is two bytes
        {2, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC"},   // three-byte characters
        {1, "\xF0\x9F\x8F\x83!", "\xF0\x9F\x8F\x83"},                          // a four-byte character
        {4, "", ""},
    };
    GameObject& o = world.createObject("name", &makeCanvas("Canvas"));
    auto& field = o.addComponent<InputField>();
    auto& reader = o.addComponent<ClickRecorder>();
    // The reader reads the field on its own object, so the call it records holds the text as it
    // stood when the edit ended.
    reader.field = o.ref<InputField>();
    field.onEndEdit = {{o.self(), "ClickRecorder", "readField", {}}};
    for (const auto& c : cases) {
        calls().clear();
        field.characterLimit = c.limit;
        // Typing replaces the old text rather than adding to it, since the field is reused and
        // still holds the previous case's result. Typing an empty string counts as an edit too and
        // makes the end-of-edit call.
        EXPECT_TRUE(field.type(c.typed));
        EXPECT_EQ(field.text, c.kept) << c.typed << " limit " << c.limit;
        // The end-of-edit call sees the text already in place.
        EXPECT_EQ(calls(), std::vector<std::string>{std::string("r.read ") + c.kept}) << c.typed;
    }

    field.text = "kept";
    o.setActive(false);
    calls().clear();
    Log::Capture log;
    // A field that is not shown refuses the input as a whole: the old text stays and no
    // end-of-edit call is made.
    EXPECT_FALSE(field.type("lost"));
    EXPECT_EQ(field.text, "kept");
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log.contains("typing ignored: Canvas/name is not shown")) << log.text();
}

// Resolves one object by name, as a scene file would.
struct OneObject : RefResolver {
    // Must be set before the first lookup, because object() reads its name without a check for
    // null.
    std::shared_ptr<GameObject> only;
    // Returns null for an unknown name and leaves it to the binding to report that as an error at
    // /target.
    std::shared_ptr<GameObject> object(const std::string& path) override { return path == only->name() ? only : nullptr; }
    // If a binding asked for a template, this error would carry the file name "t" and so fail the
    // comparison with "menu.json".
    std::shared_ptr<GameObject> templateRoot(const std::string& name) override { throw DataError("t", "", name); }
};

TEST_F(UiTest, BindingsFromSceneFilesNameWhatIsWrong) {
    GameObject& menu = world.createObject("menu");
    menu.addComponent<ClickRecorder>();
    OneObject resolver;
    resolver.only = menu.self().lock();
    // The file and the place within it where the binding stands. Errors add the faulty key to this
    // path, giving for example /objects/0/components/0/onClick/0/method.
    const FieldContext cx{"menu.json", "/objects/0/components/0/onClick/0", &resolver};

    ButtonBinding good;
    FieldTraits<ButtonBinding>::fromJson(
        good, Json::parse(R"({"target": "menu", "component": "ClickRecorder", "method": "add", "argument": 7})"), cx);
    EXPECT_EQ(good.target.get(), &menu);
    EXPECT_EQ(good.argument, 7);

    struct Case {
        const char* json;
        // What the error adds to the path above. A missing method and an unknown one both point at
        // /method, and a key that bindings do not have is an error at that key. The array in the
        // last case is wrong as a whole, so nothing is added.
        const char* path;
    };
    const Case cases[] = {
        {R"({"target": "menu", "component": "ClickRecorder", "method": "fly"})", "/method"},
        {R"({"target": "menu", "component": "NoSuchThing", "method": "ping"})", "/component"},
        {R"({"target": "nowhere", "component": "ClickRecorder", "method": "ping"})", "/target"},
        {R"({"target": "menu", "component": "ClickRecorder", "method": "ping", "colour": 1})", "/colour"},
        {R"({"target": "menu", "component": "ClickRecorder"})", "/method"},
        {R"(["menu", "ping"])", ""},
    };
    for (const auto& c : cases) {
        ButtonBinding b;
        try {
            FieldTraits<ButtonBinding>::fromJson(b, Json::parse(c.json), cx);
            // Reached only if loading did not throw. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const DataError& e) {
            // Only DataError is caught, so another kind of exception would fail the test instead
            // of passing as a reported data fault.
            EXPECT_EQ(e.file(), "menu.json");
            EXPECT_EQ(e.path(), cx.path + c.path) << c.json;
        }
    }
}

// --- which button a press lands on -------------------------------------------------------

// A button with its own picture, as the menus have them.
Button& addButton(World& world, GameObject& parent, const std::string& name, glm::vec2 min, glm::vec2 size) {
    GameObject& o = boxAt(world, parent, name, min, size);
    // The picture is what a press hits; the button is then looked up from it. Several tests below
    // depend on this, as they switch the picture off or place one without a button.
    o.addComponent<Image>();
    return o.addComponent<Button>();
}

// Presses are given in reference pixels and pressed on a 540 x 960 screen.
Button* pressedAt(World& world, glm::vec2 reference) { return glyph::buttonAt(world, reference * 0.5f, 540, 960); }

TEST_F(UiTest, PressGoesToTheTopmostShownButton) {
    GameObject& canvas = makeCanvas("Canvas");
    // Covers x 100 to 500 and y 100 to 300. The next button covers x 300 to 700 at the same
    // height, so (400, 200) lies on both and (150, 200) only on this one.
    Button& under = addButton(world, canvas, "under", {100, 100}, {400, 200});
    Button& over = addButton(world, canvas, "over", {300, 100}, {400, 200});   // later sibling: on top
    Button& parent = addButton(world, canvas, "parent", {100, 500}, {600, 300});
    // Placed relative to its parent, so on the canvas it runs from (100, 500) to (200, 600).
    Button& child = addButton(world, parent.gameObject(), "child", {0, 0}, {100, 100});
    GameObject& icon = boxAt(world, parent.gameObject(), "icon", {400, 100}, {100, 100});
    icon.addComponent<Image>();
    GameObject& shine = boxAt(world, canvas, "shine", {0, 0}, {1080, 300});   // decoration over the first two
    // As the last sibling it lies on top of both buttons, so without this flag it would take the
    // presses meant for them.
    shine.addComponent<Image>().raycastTarget = false;

    EXPECT_EQ(pressedAt(world, {400, 200}), &over);
    EXPECT_EQ(pressedAt(world, {150, 200}), &under);
    EXPECT_EQ(pressedAt(world, {150, 550}), &child);
    EXPECT_EQ(pressedAt(world, {300, 700}), &parent);
    EXPECT_EQ(pressedAt(world, {550, 650}), &parent);   // the icon hands the press to its button
    // A spot with nothing under it gives null.
    EXPECT_EQ(pressedAt(world, {900, 1800}), nullptr);
    EXPECT_EQ(pressedAt(world, {100, 100}), &under);    // edges count

    over.gameObject().setActive(false);
    EXPECT_EQ(pressedAt(world, {400, 200}), &under);
    over.gameObject().setActive(true);
    over.interactable = false;   // a greyed-out button still covers what is under it
    EXPECT_EQ(pressedAt(world, {400, 200}), nullptr);
    over.setEnabled(false);
    // With button and picture both off, nothing of it is left to catch the press, which goes
    // through to the button below.
    over.gameObject().getComponent<Image>()->setEnabled(false);
    EXPECT_EQ(pressedAt(world, {400, 200}), &under);
    parent.gameObject().setActive(false);
    // Switching off the parent takes its child along, and nothing else lies at this spot.
    EXPECT_EQ(pressedAt(world, {150, 550}), nullptr);
}

TEST_F(UiTest, CanvasesStackBySortOrderAndABackdropShieldsWhatIsBehind) {
    // Made before the menu but given the higher order, so creation order alone would produce the
    // wrong button.
    GameObject& popup = makeCanvas("popup", 5);
    GameObject& menu = makeCanvas("menu", 0);
    Button& play = addButton(world, menu, "play", {0, 0}, {1080, 400});
    GameObject& backdrop = boxAt(world, popup, "backdrop", {0, 0}, {1080, 1920});
    backdrop.addComponent<Image>();
    backdrop.setActive(false);
    // Created after the backdrop and therefore above it, so it still receives presses once the
    // backdrop is shown.
    Button& close = addButton(world, popup, "close", {0, 0}, {200, 200});
    EXPECT_EQ(pressedAt(world, {100, 100}), &close);   // created first, but higher order
    // Outside the 200-wide close button, and the backdrop is still hidden, so the press passes the
    // popup and reaches the menu.
    EXPECT_EQ(pressedAt(world, {500, 100}), &play);

    // Showing the popup's backdrop (drawn under its close button) keeps presses off the menu.
    backdrop.setActive(true);
    // The backdrop has a picture but no button, so it stops the press and there is nothing to
    // report.
    EXPECT_EQ(pressedAt(world, {500, 100}), nullptr);
    EXPECT_EQ(pressedAt(world, {100, 100}), &close);

    // Takes the whole popup out of the search, its visible backdrop and close button included.
    popup.getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(pressedAt(world, {100, 100}), &play);
    popup.getComponent<Canvas>()->setEnabled(true);
    popup.getComponent<Canvas>()->sortOrder = 0;   // equal orders: the canvas made later is on top
    // The same press that went to close under the higher order; only the tie now decides in favour
    // of the menu.
    EXPECT_EQ(pressedAt(world, {100, 100}), &play);
}

TEST_F(UiTest, PressOnAWideScreenLandsInTheCentredCanvas) {
    GameObject& canvas = makeCanvas("Canvas");
    // Scaled to 112.5 pixels, it covers x 656.25 to 768.75 on screen, so 700 hits it and 780 falls
    // just past its right edge.
    Button& corner = addButton(world, canvas, "corner", {0, 0}, {200, 200});
    // 1920 x 1080: scale 0.5625, the canvas starts 656.25 pixels from the left.
    EXPECT_EQ(glyph::buttonAt(world, {700, 50}, 1920, 1080), &corner);
    EXPECT_EQ(glyph::buttonAt(world, {100, 50}, 1920, 1080), nullptr);   // in the bar
    EXPECT_EQ(glyph::buttonAt(world, {780, 50}, 1920, 1080), nullptr);   // past its scaled width
    // Takes the same screen pixels but returns the object that was hit, not its Button component.
    EXPECT_EQ(uiTargetAt(world, {700, 50}, 1920, 1080), &corner.gameObject());
}

} // namespace
} // namespace glyph::test
