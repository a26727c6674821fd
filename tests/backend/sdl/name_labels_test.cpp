// The player's name on the menu and in the race's HUD, laid out as the shipped front end shows
// it, without a window.
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "backend/sdl/platform.h"
#include "backend/sdl/text.h"
#include "backend/sdl/ui_pass.h"
#include "backend/session/session.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"

namespace glyph::sdl {
namespace {

constexpr int kWidth = 1080, kHeight = 1920;

std::size_t letters(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool overlap(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

UiRect inkOf(const std::vector<GlyphQuad>& quads) {
    UiRect ink{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const GlyphQuad& q : quads) {
        ink.min = glm::min(ink.min, q.min);
        ink.max = glm::max(ink.max, q.max);
    }
    return ink;
}

// What a name may not run under: every shown button, and the distance meter with its markers
// and its FINISH label.
std::vector<UiRect> keepClearOf(World& world) {
    std::vector<UiRect> rects;
    for (const Button* button : world.findObjectsOfType<Button>())
        if (button->shown()) rects.push_back(screenRect(button->gameObject(), kWidth, kHeight));
    const GameObject* meter = world.findPath("Canvas/hud/distance");
    if (meter) {
        rects.push_back(screenRect(*meter, kWidth, kHeight));
        for (const GameObject* part : meter->children()) rects.push_back(screenRect(*part, kWidth, kHeight));
    }
    return rects;
}

// The longest name the name field takes (one letter more is typed than it keeps), in the widest
// Latin letter, in Chinese and in Korean with Latin, on a shipped level: on the menu (the name
// and its shadow) and in the HUD (first place) it stays inside its label, whole or ending in an
// ellipsis, and clear of the EDIT button and of the distance meter shown during the race.
TEST(NameLabels, TheLongestNameStaysClearOfButtonsAndTheMeter) {
    FontAtlas atlas(FontAtlas::regularPath, FontAtlas::boldPath, platform::fontFallback());
    struct Case {
        const char* name;
        std::string typed;
    };
    const Case cases[] = {
        {"widest_latin", std::string(13, 'W')},
        {"chinese", "\u738B\u79C0\u82F1\u5F20\u4F1F\u674E\u5A1C\u5218\u6D0B\u9648\u9759\u6768\u5E73"},
        {"korean_and_latin", "\uAE40\uBBFC\uC900 Kim Minjun"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.headless = true;
        options.scene = GLYPH_SOURCE_DIR "/assets/scenes/level1.json";
        options.prefs = ":memory:";
        options.assets = GLYPH_SOURCE_DIR "/assets";
        GameSession session(options);
        session.frame(1.0 / 60);
        World& world = session.world();
        game::canvasmanager& front = *game::canvasmanager::Instance;
        front.changeNameMethod();
        auto* field = world.findPath("Canvas/menu/name entry/field")->getComponent<InputField>();
        ASSERT_TRUE(field->type(c.typed)) << c.name;
        ASSERT_GT(field->characterLimit, 0);
        EXPECT_EQ(letters(field->text), static_cast<std::size_t>(field->characterLimit)) << c.name;
        front.SetNameMethod();
        world.findPath("Canvas/hud/distance")->setActive(true);   // as during the race
        session.frame(1.0 / 60);

        std::vector<UiItem> items;
        collectUi(world, {kWidth, kHeight}, {}, items);
        const std::vector<UiRect> obstacles = keepClearOf(world);
        int labels = 0;
        for (const UiItem& item : items) {
            const auto* text = std::get_if<UiText>(&item);
            if (!text || text->text != field->text) continue;
            ++labels;
            const FittedLine fitted = fitLine(atlas, text->bold, decodeUtf8(text->text), text->size, text->rect.width);
            EXPECT_LE(fitted.width, text->rect.width) << c.name;
            const std::vector<GlyphQuad> quads = layoutText(atlas, *text);
            ASSERT_FALSE(quads.empty()) << c.name;
            const UiRect ink = inkOf(quads);
            for (const UiRect& clear : obstacles)
                EXPECT_FALSE(overlap(ink, clear)) << c.name << ": the name at (" << ink.min.x << ", " << ink.min.y
                                                  << ") runs under what is at (" << clear.min.x << ", " << clear.min.y << ")";
        }
        EXPECT_EQ(labels, 3) << c.name << ": the menu's name and shadow, and the HUD's first place";
    }
}

} // namespace
} // namespace glyph::sdl
