#pragma once
// Where the game's data files are (scenes, templates, animation controllers, pictures): a
// service of the world, provided by whoever starts the game.
// An empty path is the root of a phone's packaged assets.
#include <string>

#include "engine/core/files.h"

namespace glyph {

struct AssetsDir {
    std::string path;
    std::string file(const std::string& relative) const { return joinPath(path, relative); }
};

} // namespace glyph
