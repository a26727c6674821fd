#pragma once
// The desktop's fonts, asked through fontconfig: which installed font has a letter the game's
// own font lacks. Not on a phone (platform.h), which draws with the packaged font alone.
#include <optional>

#include "backend/sdl/text.h"

namespace glyph::sdl {

// The best installed scalable font with the letter, sans-serif first and bold for a bold label
// where there is one; nothing when no installed font has it or fontconfig cannot start.
std::optional<FontFile> systemFontWith(char32_t codepoint, bool bold);

} // namespace glyph::sdl
