#include "backend/sdl/system_fonts.h"

#include <cstdio>
#include <memory>
#include <string>

#include <fontconfig/fontconfig.h>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define GLYPH_FONTCONFIG_START_UNCHECKED 1
#endif

namespace glyph::sdl {

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Fonts stb_truetype reads: TrueType and OpenType outlines, single or in a collection.
bool readable(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "ttf" || ext == "ttc" || ext == "otf" || ext == "otc";
}

FcConfig* config() {
    static FcConfig* const loaded = [] {
#ifdef GLYPH_FONTCONFIG_START_UNCHECKED
        // Reading its configuration, fontconfig keeps a few bytes it never frees; not ours to free.
        __lsan::ScopedDisabler startUp;
#endif
        FcConfig* c = FcInitLoadConfigAndFonts();
        if (!c) std::fprintf(stderr, "text: fontconfig cannot start; letters the game's font lacks show as boxes\n");
        return c;
    }();
    return loaded;
}

} // namespace

std::optional<FontFile> systemFontWith(char32_t codepoint, bool bold) {
    FcConfig* fonts = config();
    if (!fonts) return std::nullopt;
    std::unique_ptr<FcCharSet, CharSetFree> letter(FcCharSetCreate());
    std::unique_ptr<FcPattern, PatternFree> wanted(FcPatternCreate());
    if (!letter || !wanted) return std::nullopt;
    FcCharSetAddChar(letter.get(), static_cast<FcChar32>(codepoint));
    FcPatternAddCharSet(wanted.get(), FC_CHARSET, letter.get());
    FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue);
    FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(wanted.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(fonts, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    // The fonts in order of fit; the charset only weighs in the order, so each is checked.
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetFree> sorted(FcFontSort(fonts, wanted.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, codepoint)) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        index &= 0xFFFF;   // the upper half names an instance of a variable font; the face is below
        std::string path(reinterpret_cast<const char*>(file));
        if (!readable(path)) continue;
        return FontFile{path, index};
    }
    return std::nullopt;
}

} // namespace glyph::sdl
