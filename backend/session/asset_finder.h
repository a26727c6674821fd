#pragma once
// Where the game's assets are, found the way games find them, first match wins:
//
//   1. --assets DIR                    the command line
//   2. $GLYPHRUN_ASSETS                the environment
//   3. the packaged assets             a phone: the root of the assets packed into the app
//   4. PROGRAM/assets                  a folder carried about with the program
//   5. PROGRAM/../assets               the build tree (build/app/glyphrun, build/assets)
//   6. PROGRAM/../share/glyphrun       an install: PREFIX/bin/glyphrun, PREFIX/share/glyphrun
//
// PROGRAM is the folder the program runs from. A folder holds the assets when it holds
// scenes/build.json, read through the file layer. A folder named on the command line or in the
// environment that does not is an error, never passed over for another one.
#include <string>
#include <vector>

namespace glyph {

struct AssetPlaces {
    std::string option;          // --assets, "" when not given
    std::string environment;     // $GLYPHRUN_ASSETS, "" when not set
    std::string programFolder;   // "" when unknown
    bool packaged = false;       // the app carries its assets in its package (a phone)
};

// The places of steps 3 to 6 in order ("" is the packaged root).
std::vector<std::string> assetCandidates(const AssetPlaces& places);
// The assets folder, or StartError with one line saying what was tried.
std::string findAssets(const AssetPlaces& places);
// The places of this process: $GLYPHRUN_ASSETS and the folder of the running program (as the
// system tells it; "" where it does not), for code that has no other way to know them.
AssetPlaces processAssetPlaces(const std::string& option);

} // namespace glyph
