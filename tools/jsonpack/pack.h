#pragma once
// The assets as they ship: every JSON file with its comments and the whitespace between tokens
// dropped, each token (key, string, number, literal, bracket) kept byte for byte and in its
// order, so the game reads a packed file exactly as the readable one it came from. Designers
// edit the readable files of the source tree; the build and the install lay out packed copies.
//
//   glyph::pack::packJson("{ \"a\": 1.50 }  // note")  ==  "{\"a\":1.50}"
//   glyph::pack::packTree("assets", "build/packed-assets");   // throws PackError
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glyph::pack {

// One line: the readable file, where in it (line and column, or the JSON pointer) and what is wrong.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text without comments and whitespace outside strings. Throws PackError (naming `fileName`
// and the line and column) for a string or /* comment left open, or a / that starts no comment.
// It does not check the rest of the syntax: packTree has the game's own reader do that.
std::string packJson(std::string_view text, const std::string& fileName = "(text)");

// What packTree did, for its one line of report.
struct TreeReport {
    int packed = 0;     // JSON files
    int copied = 0;     // other files, as they are
    int written = 0;    // of those, the ones whose copy was missing or out of date
    int removed = 0;    // files and folders of `dest` with no source any more
};

// Makes `dest` a copy of the folder `source`: each *.json file packed, any other file as it is.
// Each JSON file is read as the game reads it, before (comments allowed) and after packing (no
// comments allowed), and the two values must be equal, or nothing of that file is written. Only
// copies that changed are written (a rebuild touches nothing else); what `dest` holds that
// `source` does not is removed. A link found in `dest` (a build folder that linked the source
// assets) is replaced, never written through. Throws PackError.
TreeReport packTree(const std::filesystem::path& source, const std::filesystem::path& dest);

} // namespace glyph::pack
