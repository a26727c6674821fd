#pragma once
// The level checker on the build list (assets/scenes/build.json, given among the scene files as
// `--check assets/scenes/*.json` does): every entry must name a scene file beside the list,
// and each must load.
#include <iosfwd>
#include <string>

namespace glyph {

// True when the file reads as a build list ({ "scenes": [...] }) rather than a scene.
bool isBuildList(const std::string& file);

// One line per fault on `out`: "FILE: scenes/N: problem". Returns 0 when every entry loads, 1
// when one is missing or does not load, 2 when the list itself cannot be read (a line on `err`).
int checkBuildList(const std::string& file, const std::string& assetsDir, std::ostream& out, std::ostream& err);

}  // namespace glyph
