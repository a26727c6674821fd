/*
 * Turns UTF-8 labels into textured quads cut from one atlas of signed distance fields.
 * layoutText() decodes a label, breaks it into lines or fits it on one, then places a quad for
 * each visible letter, clipped to the label's rectangle. Measuring goes through
 * FontAtlas::glyph(), which bakes a letter on first use, so the letters of a label are in the
 * atlas before its first quad is made. Baking may read a fallback font or double the atlas, and
 * doubling rescales the stored uvs: quads laid out earlier still hold uvs for the old height.
 */
#include "backend/sdl/text.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/core/files.h"

namespace glyph::sdl {

namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;
constexpr int sdfPadding = 6;          // texels of distance field around each outline
constexpr unsigned char onEdge = 128;  // texel value on the outline
constexpr int gap = 1;                 // texels between glyphs, so filtering never bleeds

} // namespace

// Malformed input never fails: a bad byte becomes U+FFFD and decoding resumes at the very next
// byte, so a cut-off E2 82 gives two replacements. A good sequence gathers six bits from each
// following byte: E2 80 A6 goes 0x2, 0x80, 0x2026.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot start a character: a stray continuation byte, or F8
        // and above.
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 1) {
            out.push_back(byte);
            ++i;
            continue;
        }
        char32_t code = length == 2 ? (byte & 0x1Fu) : length == 3 ? (byte & 0x0Fu) : (byte & 0x07u);
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0u) == 0x80u;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        // `valid` is tested first, so length 0 never reaches the table. C0 80, for instance,
        // decodes to 0, below the 0x80 a two-byte form must reach, and is refused.
        if (valid && (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (!valid) {
            out.push_back(replacement);
            ++i;
            continue;
        }
        out.push_back(code);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// stb_truetype keeps a pointer into `data` inside `info`, so the bytes must live as long as the
// face does. Faces are held by unique_ptr, so growing faces_ leaves each one where it is.
struct FontAtlas::Face {
    FileBytes data;   // mapped: only the tables and outlines looked at are read in
    stbtt_fontinfo info{};
    float scale = 1.0f;  // font units to baked texels
    std::string path;
    int index = 0;       // the face in a collection
};

// Null when the file cannot be viewed, is empty, has no face of that index or is not a font
// stb_truetype accepts. The constructor turns that into an exception, faceFor() into a log line.
std::unique_ptr<FontAtlas::Face> FontAtlas::readFace(const std::string& path, int index) {
    auto face = std::make_unique<Face>();
    face->path = path;
    face->index = index;
    try {
        face->data = files().view(path);
    } catch (const FileError&) {
        return nullptr;
    }
    int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), index);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) return nullptr;
    // Scaling by the em, not by ascent and descent, gives every face the same baked em, so one
    // size / bakedEm factor serves letters of different fonts.
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, bakedEm);
    return face;
}

FontAtlas::FontAtlas(const std::string& regularFile, const std::string& boldFile, FontFallback fallback)
    : fallback_(std::move(fallback)), pixels_(static_cast<std::size_t>(atlasWidth) * firstRows, 0) {
    // The order fixes the numbering used everywhere else: face 0 is regular, face 1 bold, and
    // fallback fonts follow from 2. Both must load.
    for (const std::string* file : {&regularFile, &boldFile}) {
        std::unique_ptr<Face> face = readFace(*file, 0);
        if (!face) throw std::runtime_error("cannot read the font " + *file);
        faces_.push_back(std::move(face));
    }
}

FontAtlas::~FontAtlas() = default;

// In baked texels, like the advances. Descent is normally negative, being below the baseline,
// which is why layoutText() subtracts it.
FontAtlas::VerticalMetrics FontAtlas::metrics(bool bold) const {
    const Face& face = *faces_[bold ? 1 : 0];
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &lineGap);
    return {static_cast<float>(ascent) * face.scale, static_cast<float>(descent) * face.scale,
            static_cast<float>(lineGap) * face.scale};
}

namespace {

// The codepoint fills the low 32 bits and the weight sits above them, so bold U+0041 is
// 0x100000041 and the two weights never collide.
std::uint64_t letterKey(bool bold, char32_t codepoint) {
    return (static_cast<std::uint64_t>(bold) << 32) | codepoint;
}

// Keyed by glyph index, not letter, so letters that share an outline share one prepared field.
std::uint64_t fieldKey(int face, int index) {
    return (static_cast<std::uint64_t>(face) << 32) | static_cast<std::uint32_t>(index);
}

} // namespace

// bake() finishes before the new entry goes in, so if it grows the atlas only the earlier glyphs
// are rescaled; the new one is already measured against the new height. Failures are kept too: a
// letter no font has is searched for once per weight.
const FontAtlas::Glyph& FontAtlas::glyph(bool bold, char32_t codepoint) {
    const std::uint64_t key = letterKey(bold, codepoint);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;
    return glyphs_.emplace(key, bake(faceFor(bold, codepoint), codepoint)).first->second;
}

// Computes distance fields ahead of use without placing them in the atlas; bake() picks them up
// later. Only the label's own face is consulted, so letters it lacks are left for glyph() and its
// fallback search.
void FontAtlas::prepare(bool bold, std::u32string_view letters) {
    const int own = bold ? 1 : 0;
    const Face& face = *faces_[static_cast<std::size_t>(own)];
    for (char32_t c : letters) {
        if (c < 0x20 || glyphs_.count(letterKey(bold, c)) != 0) continue;
        const int index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(c));
        if (index == 0) continue;
        if (const std::uint64_t key = fieldKey(own, index); prepared_.count(key) == 0) prepared_.emplace(key, makeField(face, index));
    }
}

// The slope is 128 / 6, about 21.3 a texel: three texels inside the outline reads 192, three
// outside 64, and at the padding's edge the value reaches 0. Nothing in the atlas is changed here.
FontAtlas::Field FontAtlas::makeField(const Face& face, int index) {
    Field field;
    unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, index, sdfPadding, onEdge,
                                           static_cast<float>(onEdge) / sdfPadding, &field.width, &field.height,
                                           &field.xoff, &field.yoff);
    if (!sdf) return field;  // a blank, such as the space
    field.pixels.assign(sdf, sdf + static_cast<std::ptrdiff_t>(field.width) * field.height);
    stbtt_FreeSDF(sdf, nullptr);
    return field;
}

// The label's own face when it has the letter (or the letter is a control, drawn as nothing);
// else a fallback font already read that has it; else the one the fallback finds, read now;
// else the label's face and its box.
int FontAtlas::faceFor(bool bold, char32_t codepoint) {
    const int own = bold ? 1 : 0;
    if (codepoint < 0x20 || stbtt_FindGlyphIndex(&faces_[own]->info, static_cast<int>(codepoint)) != 0) return own;
    // Fonts already read are tried before the fallback is asked, which saves a search and keeps
    // the number of open faces down.
    for (std::size_t i = 2; i < faces_.size(); ++i)
        if (stbtt_FindGlyphIndex(&faces_[i]->info, static_cast<int>(codepoint)) != 0) return static_cast<int>(i);
    if (!fallback_) return own;
    const std::optional<FontFile> file = fallback_(codepoint, bold);
    if (!file) return own;
    // The loop above has just shown that such a face lacks this letter, so reading it again would
    // only add a duplicate.
    for (std::size_t i = 2; i < faces_.size(); ++i)   // found before for another letter it lacks
        if (faces_[i]->path == file->path && faces_[i]->index == file->index) return own;
    std::unique_ptr<Face> face = readFace(file->path, file->index);
    // The fallback's answer is checked against the font itself, so a face is added only when it
    // really has the letter.
    if (!face || stbtt_FindGlyphIndex(&face->info, static_cast<int>(codepoint)) == 0) {
        std::fprintf(stderr, "text: the fallback font %s cannot be read or lacks U+%04X\n", file->path.c_str(),
                     static_cast<unsigned>(codepoint));
        return own;
    }
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size() - 1);
}

// Glyph indices mean something only within their own face, so the face comes from the glyphs and
// not from the weight.
float FontAtlas::kerning(bool, const Glyph& left, const Glyph& right) const {
    if (left.face != right.face) return 0.0f;   // letters of two fonts keep their own spacing
    const Face& face = *faces_[static_cast<std::size_t>(left.face)];
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&face.info, left.index, right.index)) * face.scale;
}

// Packs left to right on shelves as tall as their tallest glyph plus the gap: after glyphs 30 and
// 40 high, the next shelf starts 41 rows down. Space left on a finished shelf is not used again.
bool FontAtlas::reserve(int width, int height, glm::ivec2& at) {
    // A glyph too big even for an empty atlas of full size is refused first, before it can make
    // the atlas grow for nothing.
    if (width + gap > atlasWidth || height + gap > mostRows) return false;
    if (shelfX_ + width + gap > atlasWidth) {  // next shelf
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    // One doubling may not be enough for a tall glyph, so this repeats until it fits or the limit
    // is reached.
    while (shelfY_ + height + gap > rows_)
        if (!grow()) return false;
    at = {shelfX_, shelfY_};
    shelfX_ += width + gap;
    shelfHeight_ = std::max(shelfHeight_, height + gap);
    return true;
}

// Twice the rows, the new ones empty. A fraction halved is exact in binary: the glyphs baked so
// far keep their very texels.
bool FontAtlas::grow() {
    if (rows_ >= mostRows) return false;
    rows_ *= 2;
    // Rows are stored one after another at a fixed width, so the added rows go at the end and the
    // old texels keep their offsets.
    pixels_.resize(static_cast<std::size_t>(atlasWidth) * rows_, 0);
    // v is a fraction of the height: a corner halfway down, at 0.5, is a quarter of the way down
    // once the height has doubled. u is untouched, as the width never changes.
    for (auto& [key, glyph] : glyphs_) {
        glyph.uvTopLeft.y *= 0.5f;
        glyph.uvBottomRight.y *= 0.5f;
    }
    return true;
}

// Fills in the face, index and advance first, so a blank or a letter the atlas has no room for
// still moves the pen, with a size of zero that layoutText() skips.
FontAtlas::Glyph FontAtlas::bake(int faceNumber, char32_t codepoint) {
    Face& face = *faces_[static_cast<std::size_t>(faceNumber)];
    Glyph glyph;
    glyph.face = faceNumber;
    glyph.index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(codepoint));  // 0: the font's box
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, glyph.index, &advance, &bearing);
    glyph.advance = static_cast<float>(advance) * face.scale;

    Field field;
    // The field is moved out and dropped, since its texels are about to live in the atlas.
    if (auto ready = prepared_.find(fieldKey(faceNumber, glyph.index)); ready != prepared_.end()) {
        field = std::move(ready->second);
        prepared_.erase(ready);
    } else {
        field = makeField(face, glyph.index);
    }
    if (field.pixels.empty()) return glyph;  // a blank, such as the space
    const int width = field.width, height = field.height;
    glm::ivec2 at;
    // Must come before the uvs are worked out, as it may change rows_. When it fails, the glyph is
    // still stored by glyph() and not tried again; the log line appears once.
    if (!reserve(width, height, at)) {
        if (!reportedFull_) std::fprintf(stderr, "text: the glyph atlas is full; new characters are left out\n");
        reportedFull_ = true;
        return glyph;
    }
    for (int row = 0; row < height; ++row) {
        std::copy_n(field.pixels.begin() + static_cast<std::ptrdiff_t>(row) * width, width,
                    pixels_.begin() + static_cast<std::ptrdiff_t>(at.y + row) * atlasWidth + at.x);
    }
    // Half-open range of changed rows, empty when both ends are equal. It is widened to one span:
    // rows 0 to 20 and 40 to 60 become 0 to 60.
    if (dirtyFirst_ == dirtyEnd_) {
        dirtyFirst_ = at.y;
        dirtyEnd_ = at.y + height;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, at.y);
        dirtyEnd_ = std::max(dirtyEnd_, at.y + height);
    }
    glyph.size = {static_cast<float>(width), static_cast<float>(height)};
    // stb_truetype counts y downwards from the baseline to the field's top, while layout has y
    // upwards and wants the bottom: yoff -30 and height 40 give -10, ten texels below the
    // baseline.
    glyph.offset = {static_cast<float>(field.xoff), static_cast<float>(-field.yoff - height)};
    const glm::vec2 texel(1.0f / atlasWidth, 1.0f / static_cast<float>(rows_));
    glyph.uvTopLeft = glm::vec2(at) * texel;
    glyph.uvBottomRight = glm::vec2(at + glm::ivec2(width, height)) * texel;
    return glyph;
}

namespace {

struct Line {
    std::u32string text;
    float width = 0.0f;  // at the baked em
};

// Sums advances and kerning in baked texels, baking letters not seen before. `previous` points
// into glyphs_ across calls that may insert, so that container must not move its elements.
float measure(FontAtlas& atlas, bool bold, std::u32string_view text) {
    float width = 0.0f;
    const FontAtlas::Glyph* previous = nullptr;
    for (char32_t c : text) {
        const FontAtlas::Glyph& g = atlas.glyph(bold, c);
        if (previous) width += atlas.kerning(bold, *previous, g);
        width += g.advance;
        previous = &g;
    }
    return width;
}

// Breaks at '\n', and greedily at spaces when a line would overflow `maxWidth`.
std::vector<Line> breakLines(FontAtlas& atlas, bool bold, const std::u32string& text, bool wrap, float maxWidth) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // `<=` lets empty text, or text after a final newline, still yield a line: "a\n" gives "a" and
    // an empty one. The inner loop over words ends the same way.
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(U'\n', start), text.size());
        std::u32string paragraph = text.substr(start, end - start);
        if (!wrap) {
            lines.push_back({paragraph, measure(atlas, bold, paragraph)});
        } else {
            std::u32string current;
            std::size_t pos = 0;
            while (pos <= paragraph.size()) {
                std::size_t space = std::min(paragraph.find(U' ', pos), paragraph.size());
                std::u32string word = paragraph.substr(pos, space - pos);
                std::u32string candidate = current.empty() ? word : current + U' ' + word;
                // A line is closed only when it already holds something, so a word wider than
                // maxWidth stays whole on a line of its own. Spaces at the start of a line are
                // dropped, because an empty `current` is replaced by the word alone.
                if (!current.empty() && measure(atlas, bold, candidate) > maxWidth) {
                    lines.push_back({current, measure(atlas, bold, current)});
                    current = word;
                } else {
                    current = candidate;
                }
                pos = space + 1;
            }
            lines.push_back({current, measure(atlas, bold, current)});
        }
        start = end + 1;
    }
    return lines;
}

// Cuts a quad to the rectangle, moving its uv along; false when nothing is left.
bool clip(GlyphQuad& quad, const PixelRect& rect) {
    glm::vec2 low(rect.x, rect.y), high(rect.x + rect.width, rect.y + rect.height);
    glm::vec2 min = glm::max(quad.min, low), max = glm::min(quad.max, high);
    if (min.x >= max.x || min.y >= max.y) return false;
    glm::vec2 span = quad.max - quad.min;
    glm::vec2 uvSpan = quad.uvMax - quad.uvMin;
    // The uv moves by the share of the quad cut off: a quad from x 10 to 30 with u 0.2 to 0.4, cut
    // at 15, starts at u 0.25. A flipped v works too, its span being negative.
    glm::vec2 uvMin = quad.uvMin + (min - quad.min) / span * uvSpan;
    glm::vec2 uvMax = quad.uvMin + (max - quad.min) / span * uvSpan;
    quad = {min, max, uvMin, uvMax};
    return true;
}

} // namespace

FittedLine fitLine(FontAtlas& atlas, bool bold, std::u32string_view text, float size, float width) {
    std::u32string line(text);
    std::replace(line.begin(), line.end(), U'\n', U' ');
    const float perEm = 1.0f / FontAtlas::bakedEm;
    const float natural = measure(atlas, bold, line);   // at the baked em
    if (natural * size * perEm <= width) return {line, size, natural * size * perEm};
    const float smallest = size * kSmallestFit;
    if (natural * smallest * perEm <= width) return {line, width / (natural * perEm), width};
    // Too long even at the smallest size: as many letters as fit before the ellipsis, in one
    // pass (a hand-edited name can be any length).
    const float room = width / (smallest * perEm) - atlas.glyph(bold, kEllipsis).advance;
    float pen = 0.0f;
    std::size_t kept = 0;
    const FontAtlas::Glyph* previous = nullptr;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const FontAtlas::Glyph& g = atlas.glyph(bold, line[i]);
        pen += (previous ? atlas.kerning(bold, *previous, g) : 0.0f) + g.advance;
        previous = &g;
        // The letter that overflows has been added to `pen` but not to `kept`, so `kept` stays at
        // the last prefix that fitted. With no room at all, only the ellipsis remains.
        if (pen > room) break;
        kept = i + 1;
    }
    line.resize(kept);
    while (!line.empty() && line.back() == U' ') line.pop_back();
    line += kEllipsis;
    return {line, smallest, measure(atlas, bold, line) * smallest * perEm};
}

std::vector<GlyphQuad> layoutText(FontAtlas& atlas, const UiText& text) {
    std::vector<GlyphQuad> quads;
    // Also guards the divisions by size below.
    if (text.size <= 0.0f || text.rect.width <= 0.0f || text.rect.height <= 0.0f) return quads;
    float size = text.size;
    std::vector<Line> lines;
    if (text.fit) {
        FittedLine fitted = fitLine(atlas, text.bold, decodeUtf8(text.text), text.size, text.rect.width);
        size = fitted.size;
        // The fitted width is in label units; it goes back to baked texels because the loop below
        // scales every line's width.
        lines.push_back({std::move(fitted.text), fitted.width * FontAtlas::bakedEm / size});
    } else {
        lines = breakLines(atlas, text.bold, decodeUtf8(text.text), text.wrap, text.rect.width * FontAtlas::bakedEm / size);
    }
    const float scale = size / FontAtlas::bakedEm;
    const FontAtlas::VerticalMetrics m = atlas.metrics(text.bold);

    const float lineHeight = (m.ascent - m.descent + m.lineGap) * scale;
    const float blockHeight = static_cast<float>(lines.size()) * lineHeight - m.lineGap * scale;
    // y runs upwards, so this is the block's top, centred in the rectangle, less the ascent. With
    // height 40, ascent 15 and descent -5, one line has its top at 30 and its baseline at 15, and
    // spans 10 to 30.
    float baseline = text.rect.y + (text.rect.height + blockHeight) * 0.5f - m.ascent * scale;
    for (const Line& line : lines) {
        float width = line.width * scale;
        float x = text.rect.x;
        if (text.align == TextAlign::Centre) x += (text.rect.width - width) * 0.5f;
        if (text.align == TextAlign::Right) x += text.rect.width - width;
        // Overrides the alignment for a line that is too wide: its end stays in view and the start
        // is clipped.
        if (text.keepEnd && width > text.rect.width) x = text.rect.x + text.rect.width - width;
        const FontAtlas::Glyph* previous = nullptr;
        for (char32_t c : line.text) {
            const FontAtlas::Glyph& g = atlas.glyph(text.bold, c);
            if (previous) x += atlas.kerning(text.bold, *previous, g) * scale;
            previous = &g;
            if (g.size.x > 0.0f) {
                glm::vec2 min = glm::vec2(x, baseline) + g.offset * scale;
                // v is swapped because atlas rows run down from the glyph's top while the quad's y
                // runs up.
                GlyphQuad quad{min, min + g.size * scale, {g.uvTopLeft.x, g.uvBottomRight.y},
                               {g.uvBottomRight.x, g.uvTopLeft.y}};
                if (clip(quad, text.rect)) quads.push_back(quad);
            }
            x += g.advance * scale;
        }
        baseline -= lineHeight;
    }
    return quads;
}

} // namespace glyph::sdl
