#pragma once
// Text for the UI: UTF-8 decoding, a glyph atlas baked on demand from DejaVu Sans (regular and
// bold) as signed distance fields, and layout of a UiText into quads clipped to its rectangle.
// No GL here: the renderer uploads the atlas pixels whenever dirtyRows() says they changed, and
// makes its texture anew when the atlas has grown (rows()).
//
//   FontAtlas atlas;                                   // throws if a font file cannot be read
//   std::vector<GlyphQuad> quads = layoutText(atlas, uiText);
//
// A letter DejaVu lacks (Chinese, Japanese, Korean names...) is taken from a fallback font when
// the atlas was given a way to find one (the desktop asks the system's fonts, platform.h); with
// none, or none that has the letter, it is DejaVu's empty box.
//
// Distance fields keep edges sharp from small labels to big titles with one bake per glyph:
// the texel value is 0.5 on the outline, above inside, below outside.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_list.h"

namespace glyph::sdl {

// Invalid or truncated sequences become U+FFFD, one per bad byte, so nothing is silently lost.
std::u32string decodeUtf8(std::string_view text);

// A font file and the face in it (a collection such as a .ttc holds several).
struct FontFile {
    std::string path;
    int index = 0;
};
// Finds a font that has the letter, for a bold or a regular label; nothing when none has it.
using FontFallback = std::function<std::optional<FontFile>(char32_t codepoint, bool bold)>;

class FontAtlas {
public:
    // One byte a texel, atlasWidth wide. The atlas starts with firstRows rows (the menus' and a
    // race's labels take two shelves of glyphs, about a hundred rows) and doubles them whenever
    // a glyph does not fit, up to mostRows.
    static constexpr int atlasWidth = 2048;
    static constexpr int firstRows = 128;
    static constexpr int mostRows = 2048;
    static constexpr float bakedEm = 48.0f;  // em size, in texels, glyphs are baked at
#if GLYPH_PHONE
    // A phone has no DejaVu of its own: the app carries it among its packaged assets.
    static constexpr const char* regularPath = "fonts/DejaVuSans.ttf";
    static constexpr const char* boldPath = "fonts/DejaVuSans-Bold.ttf";
#else
    static constexpr const char* regularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* boldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif

    struct Glyph {
        glm::vec2 offset{0.0f};  // bottom-left of the quad from the pen, at the baked em, y up
        glm::vec2 size{0.0f};    // quad size at the baked em; zero for blanks
        glm::vec2 uvTopLeft{0.0f}, uvBottomRight{0.0f};
        float advance = 0.0f;    // at the baked em
        int index = 0;           // the glyph's index in its font, for kerning; 0 is the font's box
        int face = 0;            // 0 regular, 1 bold, from 2 a fallback font
    };
    struct VerticalMetrics {
        float ascent, descent, lineGap;  // at the baked em; descent is negative
    };

    FontAtlas(const std::string& regularFile = regularPath, const std::string& boldFile = boldPath,
              FontFallback fallback = {});
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Bakes the glyph on first use. A glyph that no longer fits keeps a zero size (drawn as nothing).
    // A glyph's uv are fractions of the atlas as it is now: growing halves the v of every glyph
    // baked before, so quads laid out before it are out of date.
    const Glyph& glyph(bool bold, char32_t codepoint);
    // Makes the distance fields of these letters ahead of their first use (the slow part of a
    // bake), so that glyph() only has to place them: the atlas fills in the same order with the
    // same pixels as without. For a thread that readies the atlas while the window opens. Only
    // the label's own font is looked in: a letter it lacks waits for glyph() and the fallback.
    void prepare(bool bold, std::u32string_view letters);
    float kerning(bool bold, const Glyph& left, const Glyph& right) const;
    VerticalMetrics metrics(bool bold) const;

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // rows top first
    int rows() const { return rows_; }
    // Rows [first, end) changed since the last markClean(); first == end when nothing did.
    glm::ivec2 dirtyRows() const { return {dirtyFirst_, dirtyEnd_}; }
    void markClean() { dirtyFirst_ = dirtyEnd_ = 0; }

private:
    struct Face;
    // A glyph's distance field, its size and where it sits from the pen; no pixels for a blank.
    struct Field {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0, xoff = 0, yoff = 0;
    };
    static std::unique_ptr<Face> readFace(const std::string& path, int index);  // null: not a font
    static Field makeField(const Face& face, int index);
    Glyph bake(int face, char32_t codepoint);
    int faceFor(bool bold, char32_t codepoint);
    bool reserve(int width, int height, glm::ivec2& at);
    bool grow();

    std::vector<std::unique_ptr<Face>> faces_;  // regular, bold, then the fallback fonts in the order found
    FontFallback fallback_;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<std::uint64_t, Field> prepared_;   // by face and glyph index, until placed
    int rows_ = firstRows;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int dirtyFirst_ = 0, dirtyEnd_ = 0;
    bool reportedFull_ = false;
};

// A glyph's rectangle in UI pixels (y up) and where it lies in the atlas.
struct GlyphQuad {
    glm::vec2 min, max;
    glm::vec2 uvMin, uvMax;  // uv at min and at max (v grows downwards in the atlas)
};

// Lays the text out inside text.rect as described on UiText, cutting away every part that falls
// outside the rectangle.
std::vector<GlyphQuad> layoutText(FontAtlas& atlas, const UiText& text);

// What a label with UiText::fit shows: one line at `size` or smaller (down to kSmallestFit of the
// label's size), ending in an ellipsis when even that is too wide for `width`.
struct FittedLine {
    std::u32string text;
    float size = 0.0f;
    float width = 0.0f;   // in pixels at `size`
};
constexpr float kSmallestFit = 0.55f;
FittedLine fitLine(FontAtlas& atlas, bool bold, std::u32string_view text, float size, float width);

} // namespace glyph::sdl
