#pragma once
// Reads the game's data files: JSON with // and /* */ comments. A file that cannot be read or
// parsed throws DataError naming the file and the line and column of the fault.
#include <string>

#include "engine/core/reflect.h"

namespace glyph {

Json readJsonFile(const std::string& path);
Json parseJsonText(const std::string& text, const std::string& fileName);

} // namespace glyph
