#pragma once
// Where the game's data files are (scenes, templates, animation controllers, pictures): a
// service of the world, provided by whoever starts the game.
#include <string>

namespace glyph {

struct AssetsDir {
    std::string path;
    std::string file(const std::string& relative) const { return path + "/" + relative; }
};

} // namespace glyph
