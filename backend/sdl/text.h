#pragma once
// Text for the UI: UTF-8 decoding, a glyph atlas baked on demand from DejaVu Sans (regular and
// bold) as signed distance fields, and layout of a UiText into quads clipped to its rectangle.
// No GL here: the renderer uploads the atlas pixels whenever dirtyRows() says they changed.
//
//   FontAtlas atlas;                                   // throws if a font file cannot be read
//   std::vector<GlyphQuad> quads = layoutText(atlas, uiText);
//
// Distance fields keep edges sharp from small labels to big titles with one bake per glyph:
// the texel value is 0.5 on the outline, above inside, below outside.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_list.h"

namespace glyph::sdl {

// Invalid or truncated sequences become U+FFFD, one per bad byte, so nothing is silently lost.
std::u32string decodeUtf8(std::string_view text);

class FontAtlas {
public:
    static constexpr int atlasSize = 2048;   // square, one byte a texel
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
        int index = 0;           // the font's glyph index, for kerning
    };
    struct VerticalMetrics {
        float ascent, descent, lineGap;  // at the baked em; descent is negative
    };

    FontAtlas(const std::string& regularFile = regularPath, const std::string& boldFile = boldPath);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Bakes the glyph on first use. A glyph that no longer fits keeps a zero size (drawn as nothing).
    const Glyph& glyph(bool bold, char32_t codepoint);
    float kerning(bool bold, const Glyph& left, const Glyph& right) const;
    VerticalMetrics metrics(bool bold) const;

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // rows top first
    // Rows [first, end) changed since the last markClean(); first == end when nothing did.
    glm::ivec2 dirtyRows() const { return {dirtyFirst_, dirtyEnd_}; }
    void markClean() { dirtyFirst_ = dirtyEnd_ = 0; }

private:
    struct Face;
    Glyph bake(Face& face, char32_t codepoint);
    bool reserve(int width, int height, glm::ivec2& at);

    std::vector<std::unique_ptr<Face>> faces_;  // regular, bold
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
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

} // namespace glyph::sdl
