#pragma once
// Turns the text of a data file (scene, template, controller, settings) or of a value typed on a
// command line into JSON, with // and /* */ comments allowed. Every fault throws DataError naming
// the file and where in it the text went wrong:
//   - bad syntax: the line and column;
//   - a number no double holds (1e999): the JSON pointer of the number;
//   - nesting deeper than kMaxJsonNesting: the JSON pointer of the level that went too deep.
// The depth is bounded because everything that later walks a value (copying it, comparing it,
// printing it) does so recursively: a value nested a hundred thousand deep would exhaust the stack.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/data_error.h"

namespace glyph {

// The text is not JSON at all (as opposed to JSON too deep or with a number too large): a value
// typed on a command line may then be taken as plain words.
class JsonSyntaxError : public DataError {
public:
    using DataError::DataError;
};

// Far deeper than any scene needs (a hundred levels of children is about 300 levels of JSON).
inline constexpr int kMaxJsonNesting = 512;

nlohmann::json parseJson(std::string_view text, const std::string& fileName, bool allowComments = true);

// "line L column C" of a 1-based byte position in the text, as a person can find it.
std::string lineAndColumn(std::string_view text, std::size_t byte);

} // namespace glyph
