// Text decoding and layout, without a window.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "backend/sdl/system_fonts.h"
#include "backend/sdl/text.h"

namespace glyph::sdl {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

TEST(Text, DecodesUtf8AndReplacesBrokenSequences) {
    const Utf8Case cases[] = {
        {"ascii", "Go!", U"Go!"},
        {"two_bytes", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"three_bytes", "\xE2\x82\xAC", U"\u20AC"},
        {"four_bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"stray_continuation", "a\x80" "b", U"a\uFFFDb"},
        {"truncated_at_end", "\xE2\x82", U"\uFFFD\uFFFD"},
        {"cut_by_ascii", "\xE2" "A", U"\uFFFDA"},
        {"overlong_slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past_the_last_code_point", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid_lead", "\xFF", U"\uFFFD"},
        {"empty", "", U""},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.name;
}

class TextLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() { atlas_ = new FontAtlas; }
    static void TearDownTestSuite() {
        delete atlas_;
        atlas_ = nullptr;
    }
    static std::vector<GlyphQuad> layout(const UiText& text) { return layoutText(*atlas_, text); }
    static FontAtlas* atlas_;
};

FontAtlas* TextLayout::atlas_ = nullptr;

UiText label(std::string text, PixelRect rect, TextAlign align = TextAlign::Left, bool wrap = false, float size = 48.0f) {
    UiText t;
    t.text = std::move(text);
    t.rect = rect;
    t.align = align;
    t.wrap = wrap;
    t.size = size;
    return t;
}

float left(const std::vector<GlyphQuad>& quads) {
    float x = 1e9f;
    for (const GlyphQuad& q : quads) x = std::min(x, q.min.x);
    return x;
}
float right(const std::vector<GlyphQuad>& quads) {
    float x = -1e9f;
    for (const GlyphQuad& q : quads) x = std::max(x, q.max.x);
    return x;
}
// Lines of text, told apart by gaps between the heights of their glyphs' middles.
int lineCount(const std::vector<GlyphQuad>& quads, float size) {
    std::vector<float> middles;
    for (const GlyphQuad& q : quads) middles.push_back((q.min.y + q.max.y) * 0.5f);
    std::sort(middles.begin(), middles.end());
    int lines = middles.empty() ? 0 : 1;
    for (std::size_t i = 1; i < middles.size(); ++i) lines += middles[i] - middles[i - 1] > 0.6f * size ? 1 : 0;
    return lines;
}

TEST_F(TextLayout, AlignsWithinTheRectangle) {
    const PixelRect rect{100, 100, 800, 100};
    auto l = layout(label("Race", rect, TextAlign::Left));
    auto c = layout(label("Race", rect, TextAlign::Centre));
    auto r = layout(label("Race", rect, TextAlign::Right));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_NEAR(left(l), rect.x, 6.0f);
    EXPECT_NEAR(right(r), rect.x + rect.width, 6.0f);
    EXPECT_NEAR((left(c) + right(c)) * 0.5f, rect.x + rect.width * 0.5f, 4.0f);
    // The same run of glyphs each time; only the distance-field margin at a clipped end differs.
    float width = right(c) - left(c);
    EXPECT_NEAR(right(l) - left(l), width, 6.0f);
    EXPECT_NEAR(right(r) - left(r), width, 6.0f);
    // One line, centred vertically.
    float low = 1e9f, high = -1e9f;
    for (const GlyphQuad& q : c) {
        low = std::min(low, q.min.y);
        high = std::max(high, q.max.y);
    }
    EXPECT_NEAR((low + high) * 0.5f, rect.y + rect.height * 0.5f, 10.0f);
}

// A name typed into a field too narrow for it: the end (where the caret is) stays in sight and
// the start is cut at the left edge; text that fits is not moved.
TEST_F(TextLayout, KeepEndShowsTheEndOfALineTooWide) {
    const PixelRect rect{100, 100, 300, 80};
    UiText typed = label("WWWWWWWWWWWW|", rect);
    typed.keepEnd = true;
    auto quads = layout(typed);
    ASSERT_FALSE(quads.empty());
    EXPECT_NEAR(right(quads), rect.x + rect.width, 8.0f);
    EXPECT_GE(left(quads), rect.x) << "the start is clipped, never drawn outside";
    UiText shortName = label("Robin", rect);
    shortName.keepEnd = true;
    EXPECT_NEAR(left(layout(shortName)), rect.x, 6.0f);
}

TEST_F(TextLayout, ScalesWithTheFontSize) {
    const PixelRect wide{0, 0, 4000, 400};
    auto small = layout(label("Glyph", wide, TextAlign::Left, false, 40));
    auto big = layout(label("Glyph", wide, TextAlign::Left, false, 120));
    EXPECT_NEAR((right(big) - left(big)) / (right(small) - left(small)), 3.0f, 0.05f);
    UiText bold = label("Glyph", wide, TextAlign::Left, false, 120);
    bold.bold = true;
    auto b = layout(bold);
    EXPECT_GT(right(b) - left(b), right(big) - left(big)) << "bold is the wider face";
}

TEST_F(TextLayout, BreaksAtNewlinesAndWrapsAtSpaces) {
    const PixelRect rect{0, 0, 400, 1000};
    EXPECT_EQ(lineCount(layout(label("one\ntwo\nthree", rect)), 48.0f), 3);
    auto wrapped = layout(label("many short words that cannot fit on one line", rect, TextAlign::Left, true));
    EXPECT_GE(lineCount(wrapped, 48.0f), 3);
    EXPECT_LE(right(wrapped), rect.x + rect.width);
    auto unwrapped = layout(label("many short words that cannot fit on one line", rect));
    EXPECT_EQ(lineCount(unwrapped, 48.0f), 1);
}

TEST_F(TextLayout, CutsGlyphsAtTheRectangleAndMovesTheirUv) {
    struct Case {
        const char* name;
        UiText text;
    };
    const PixelRect box{50, 50, 120, 30};
    const Case cases[] = {
        {"overflowing_line", label("Overflowing text", box, TextAlign::Left, false, 60)},
        {"centred_both_sides", label("Overflowing text", box, TextAlign::Centre, false, 60)},
        {"wrapped_past_top_and_bottom", label("word word word word word word", box, TextAlign::Right, true, 60)},
        {"non_ascii", label("\u00C5ngstr\u00F6m \u2605\u2713", box, TextAlign::Centre, false, 60)},
    };
    for (const Case& c : cases) {
        auto quads = layout(c.text);
        ASSERT_FALSE(quads.empty()) << c.name;
        bool someCut = false;
        for (const GlyphQuad& q : quads) {
            EXPECT_GE(q.min.x, box.x) << c.name;
            EXPECT_GE(q.min.y, box.y) << c.name;
            EXPECT_LE(q.max.x, box.x + box.width) << c.name;
            EXPECT_LE(q.max.y, box.y + box.height) << c.name;
            EXPECT_LT(q.min.x, q.max.x) << c.name;
            EXPECT_LT(q.min.y, q.max.y) << c.name;
            // Texels per pixel stay those of the uncut glyph: 48 baked texels per 60 pixels.
            float texelsPerPixel = (q.uvMax.x - q.uvMin.x) * FontAtlas::atlasWidth / (q.max.x - q.min.x);
            EXPECT_NEAR(texelsPerPixel, FontAtlas::bakedEm / 60.0f, 1e-3f) << c.name;
            someCut |= q.min.x == box.x || q.max.x == box.x + box.width || q.min.y == box.y || q.max.y == box.y + box.height;
        }
        EXPECT_TRUE(someCut) << c.name << ": the text should reach past its box";
    }
}

TEST_F(TextLayout, NothingForEmptyTextOrRectangle) {
    EXPECT_TRUE(layout(label("", {0, 0, 100, 100})).empty());
    EXPECT_TRUE(layout(label("   ", {0, 0, 100, 100})).empty());
    EXPECT_TRUE(layout(label("Hidden", {0, 0, 0, 100})).empty());
    EXPECT_TRUE(layout(label("Hidden", {0, 0, 100, 100}, TextAlign::Left, false, 0)).empty());
}

TEST_F(TextLayout, BakedGlyphsMarkTheirAtlasRows) {
    atlas_->markClean();
    EXPECT_EQ(atlas_->dirtyRows().x, atlas_->dirtyRows().y);
    const FontAtlas::Glyph& g = atlas_->glyph(true, U'\u0416');  // a bold Cyrillic letter, new to the atlas
    ASSERT_GT(g.size.x, 0.0f);
    glm::ivec2 rows = atlas_->dirtyRows();
    int top = static_cast<int>(g.uvTopLeft.y * static_cast<float>(atlas_->rows()) + 0.5f);
    EXPECT_LE(rows.x, top);
    EXPECT_GE(rows.y, top + static_cast<int>(g.size.y));
    // The outline is inside the baked cell: some texels above the edge value, some below.
    int x = static_cast<int>(g.uvTopLeft.x * FontAtlas::atlasWidth + 0.5f);
    int inside = 0, outside = 0;
    for (int dy = 0; dy < static_cast<int>(g.size.y); ++dy) {
        for (int dx = 0; dx < static_cast<int>(g.size.x); ++dx) {
            std::uint8_t v = atlas_->pixels()[static_cast<std::size_t>(top + dy) * FontAtlas::atlasWidth + static_cast<std::size_t>(x + dx)];
            (v > 128 ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 20);
    atlas_->markClean();
    atlas_->glyph(true, U'\u0416');
    EXPECT_EQ(atlas_->dirtyRows().x, atlas_->dirtyRows().y) << "a glyph is baked once";
}

// The texels a glyph's uv point at, row by row.
std::vector<std::uint8_t> cellOf(const FontAtlas& atlas, const FontAtlas::Glyph& g) {
    const int x = static_cast<int>(g.uvTopLeft.x * FontAtlas::atlasWidth + 0.5f);
    const int top = static_cast<int>(g.uvTopLeft.y * static_cast<float>(atlas.rows()) + 0.5f);
    std::vector<std::uint8_t> cell;
    for (int dy = 0; dy < static_cast<int>(g.size.y); ++dy) {
        const auto row = atlas.pixels().begin() + static_cast<std::ptrdiff_t>(top + dy) * FontAtlas::atlasWidth + x;
        cell.insert(cell.end(), row, row + static_cast<std::ptrdiff_t>(g.size.x));
    }
    return cell;
}

// The atlas starts small and doubles its rows as letters come: the glyphs baked before keep
// their texels, their uv follow them, and the rows of the new ones are marked for upload.
TEST(Text, AGrowingAtlasKeepsTheGlyphsBakedBefore) {
    FontAtlas atlas;
    ASSERT_EQ(atlas.rows(), FontAtlas::firstRows);
    ASSERT_EQ(atlas.pixels().size(), static_cast<std::size_t>(FontAtlas::atlasWidth) * FontAtlas::firstRows);
    const FontAtlas::Glyph& first = atlas.glyph(false, U'g');
    const FontAtlas::Glyph firstThen = first;
    const std::vector<std::uint8_t> firstCell = cellOf(atlas, first);
    std::vector<std::pair<char32_t, std::vector<std::uint8_t>>> before;
    char32_t c = 0x400;   // Cyrillic, then on into the letters after it
    while (atlas.rows() == FontAtlas::firstRows && c < 0x600) {
        const FontAtlas::Glyph& g = atlas.glyph(true, c);
        if (atlas.rows() == FontAtlas::firstRows && g.size.x > 0) before.emplace_back(c, cellOf(atlas, g));
        ++c;
    }
    ASSERT_EQ(atlas.rows(), 2 * FontAtlas::firstRows) << "the atlas should have grown once";
    ASSERT_EQ(atlas.pixels().size(), static_cast<std::size_t>(FontAtlas::atlasWidth) * 2 * FontAtlas::firstRows);
    ASSERT_GT(before.size(), 50u);
    EXPECT_EQ(first.uvTopLeft.x, firstThen.uvTopLeft.x);
    EXPECT_EQ(first.uvTopLeft.y, firstThen.uvTopLeft.y * 0.5f);
    EXPECT_EQ(first.uvBottomRight.y, firstThen.uvBottomRight.y * 0.5f);
    EXPECT_EQ(cellOf(atlas, first), firstCell);
    for (const auto& [letter, cell] : before)
        EXPECT_EQ(cellOf(atlas, atlas.glyph(true, letter)), cell) << "U+" << std::hex << static_cast<unsigned>(letter);
    // The glyph that did not fit lies below the first rows, and its rows are marked.
    const FontAtlas::Glyph& latest = atlas.glyph(true, c - 1);
    ASSERT_GT(latest.size.y, 0.0f);
    const int top = static_cast<int>(latest.uvTopLeft.y * static_cast<float>(atlas.rows()) + 0.5f);
    EXPECT_GE(top + static_cast<int>(latest.size.y), FontAtlas::firstRows);
    EXPECT_LE(atlas.dirtyRows().x, top);
    EXPECT_GE(atlas.dirtyRows().y, top + static_cast<int>(latest.size.y));
}

TEST(Text, MissingFontFileThrows) {
    EXPECT_THROW(FontAtlas("/nonexistent/font.ttf", FontAtlas::boldPath), std::runtime_error);
}

// The window readies the first scene's glyphs on another thread while it opens. Prepared or not,
// the atlas must come out the same: each glyph in the same place with the same metrics, and the
// same texels, whatever was prepared (letters asked for later, letters never asked for, a letter
// the font lacks, blanks) and in whatever order the letters are then asked for.
TEST(Text, GlyphsPreparedOnAnotherThreadMatchGlyphsBakedInPlace) {
    struct Ask {
        bool bold;
        char32_t letter;
    };
    const std::u32string regular = U"Loading... \u00E9\u4E2D\u0416";
    const std::u32string bold = U"GLYPHRUN Draw the sign. Win the race.";
    std::vector<Ask> asks;
    for (char32_t c : std::u32string_view(U"Draw the sign, win the race! \u4E2D\u00E9\u0416")) asks.push_back({true, c});
    for (char32_t c : std::u32string_view(U"Loading... zebra QUAY \u00E9\u4E2D")) asks.push_back({false, c});
    std::reverse(asks.begin(), asks.end());

    FontAtlas inPlace(FontAtlas::regularPath, FontAtlas::boldPath, systemFontWith);
    std::unique_ptr<FontAtlas> prepared;
    std::thread([&] {
        prepared = std::make_unique<FontAtlas>(FontAtlas::regularPath, FontAtlas::boldPath, systemFontWith);
        prepared->prepare(false, regular);
        prepared->prepare(true, bold);
        prepared->prepare(true, bold);   // twice: nothing is made again
    }).join();

    for (const Ask& a : asks) {
        const FontAtlas::Glyph& want = inPlace.glyph(a.bold, a.letter);
        const FontAtlas::Glyph& got = prepared->glyph(a.bold, a.letter);
        const std::string name = std::string(a.bold ? "bold U+" : "regular U+") + std::to_string(static_cast<unsigned>(a.letter));
        EXPECT_EQ(got.face, want.face) << name;
        EXPECT_EQ(got.index, want.index) << name;
        EXPECT_EQ(got.advance, want.advance) << name;
        EXPECT_EQ(got.offset, want.offset) << name;
        EXPECT_EQ(got.size, want.size) << name;
        EXPECT_EQ(got.uvTopLeft, want.uvTopLeft) << name;
        EXPECT_EQ(got.uvBottomRight, want.uvBottomRight) << name;
    }
    EXPECT_EQ(prepared->dirtyRows(), inPlace.dirtyRows());
    EXPECT_GT(inPlace.dirtyRows().y, 0);
    EXPECT_TRUE(prepared->pixels() == inPlace.pixels()) << "the atlases' texels differ";
}

// What a name label shows: the name at its size when it fits, the whole name smaller when that
// is enough, and else the first letters that fit at the smallest size and an ellipsis, never
// wider than the label. The names are at most as long as the name field allows (12 letters), W
// being the widest Latin letter; a hand-edited store can hold any length.
TEST_F(TextLayout, NamesShrinkThenEndInAnEllipsisToFitTheirLabel) {
    enum class Shown { Whole, Smaller, Cut };
    struct Case {
        const char* name;
        std::u32string text;
        float size, width;
        Shown shown;
    };
    const std::u32string w12(12, U'W');
    const Case cases[] = {
        {"short", U"Robin", 70, 530, Shown::Whole},
        {"empty", U"", 44, 340, Shown::Whole},
        {"longest_on_the_menu", w12, 70, 530, Shown::Smaller},
        {"longest_on_the_hud", w12, 44, 480, Shown::Smaller},
        {"hand_edited_store", std::u32string(40, U'W'), 44, 340, Shown::Cut},
        {"cut_before_a_space", U"Anna Maria Lopez Garcia de la Vega", 44, 340, Shown::Cut},
        {"accented_capitals", U"\u00C5\u00D1\u00DC\u00C9\u00C7\u00D8\u00C6\u00D6\u00C4\u0141\u0160\u017D", 44, 340, Shown::Smaller},
    };
    for (const Case& c : cases) {
        for (bool bold : {false, true}) {
            const FittedLine fitted = fitLine(*atlas_, bold, c.text, c.size, c.width);
            const std::string what = std::string(c.name) + (bold ? " bold" : "");
            EXPECT_LE(fitted.width, c.width + 0.01f) << what;
            EXPECT_GE(fitted.size, c.size * kSmallestFit - 0.01f) << what;
            switch (c.shown) {
            case Shown::Whole:
                EXPECT_EQ(fitted.text, c.text) << what;
                EXPECT_EQ(fitted.size, c.size) << what;
                break;
            case Shown::Smaller:
                EXPECT_EQ(fitted.text, c.text) << what;
                EXPECT_LT(fitted.size, c.size) << what;
                break;
            case Shown::Cut: {
                ASSERT_GE(fitted.text.size(), 2u) << what;
                EXPECT_EQ(fitted.text.back(), U'\u2026') << what;
                const std::u32string kept = fitted.text.substr(0, fitted.text.size() - 1);
                EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << what << ": the start of the name";
                EXPECT_NE(kept.back(), U' ') << what;
                EXPECT_NEAR(fitted.size, c.size * kSmallestFit, 0.01f) << what;
                EXPECT_GT(fitted.width, c.width * 0.85f) << what << ": as many letters as fit";
                break;
            }
            }
        }
    }
}

// A label marked to fit draws every letter of a name too wide for it, inside it; without the
// mark the same line runs out of the rectangle and loses its end.
TEST_F(TextLayout, AFittingLabelDrawsTheWholeNameInside) {
    const PixelRect rect{112, 1638, 480, 64};
    UiText name = label("WWWWWWWWWWWW", rect);
    name.bold = true;
    name.size = 44;
    const auto plain = layout(name);
    name.fit = true;
    const auto fitted = layout(name);
    EXPECT_EQ(fitted.size(), 12u);
    EXPECT_LT(plain.size(), 12u);
    EXPECT_LE(right(fitted), rect.x + rect.width);
    EXPECT_GT(right(fitted) - left(fitted), rect.width * 0.85f);
    EXPECT_EQ(lineCount(fitted, 44.0f * kSmallestFit), 1);
}

// Letters DejaVu lacks come from an installed font that has them, read once for all its letters;
// letters no font has, or a fallback that cannot be read, are DejaVu's box and nothing worse.
TEST(FontFallback, LettersTheGameFontLacksComeFromAnInstalledFont) {
    if (!systemFontWith(U'\u4E2D', false)) GTEST_SKIP() << "no installed font has Chinese letters";
    FontAtlas atlas(FontAtlas::regularPath, FontAtlas::boldPath, systemFontWith);
    struct Letter {
        const char* name;
        char32_t code;
        bool bold;
    };
    const Letter wide[] = {{"chinese", U'\u4E2D', false}, {"chinese_bold", U'\u6587', true},
                           {"hiragana", U'\u3042', false}, {"katakana", U'\u30A2', true}, {"hangul", U'\uD55C', false}};
    for (const Letter& l : wide) {
        const FontAtlas::Glyph& g = atlas.glyph(l.bold, l.code);
        EXPECT_GE(g.face, 2) << l.name;
        EXPECT_NE(g.index, 0) << l.name << ": not the font's box";
        EXPECT_GT(g.size.x, 0.0f) << l.name;
        EXPECT_GT(g.advance, FontAtlas::bakedEm * 0.7f) << l.name << ": a full-width letter";
    }
    EXPECT_EQ(atlas.glyph(false, U'\u4E2D').face, atlas.glyph(false, U'\u5B57').face) << "one font for both";
    EXPECT_EQ(atlas.glyph(false, U'A').face, 0);
    EXPECT_EQ(atlas.glyph(true, U'A').face, 1);
    const FontAtlas::Glyph& unassigned = atlas.glyph(false, U'\u0378');
    EXPECT_EQ(unassigned.face, 0);
    EXPECT_EQ(unassigned.index, 0);

    FontAtlas unreadable(FontAtlas::regularPath, FontAtlas::boldPath,
                         [](char32_t, bool) { return std::optional<FontFile>(FontFile{"/nonexistent/cjk.ttc", 0}); });
    const FontAtlas::Glyph& box = unreadable.glyph(false, U'\u4E2D');
    EXPECT_EQ(box.face, 0);
    EXPECT_EQ(box.index, 0);
}

} // namespace
} // namespace glyph::sdl
