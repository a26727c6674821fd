#pragma once
// Lists in data files: one list written once (assets/lists/NAME.json, an array of objects),
// expanded wherever a scene or template needs one entry per list item. Inside any array,
//
//   { "forEach": "cast", "make": VALUE }
//
// stands for one copy of VALUE per entry of assets/lists/cast.json, in list order. Inside each
// copy a text "$key" is replaced by the entry's value of that key (of any type), "$index" by the
// entry's position (0 = first), and "${key}" inside a longer text by the value written as text.
// So several parallel lists (shop items, display models, character templates) made from one
// list always have the same length and order.
#include <string>

#include "engine/core/reflect.h"

namespace glyph {

// Expands every forEach in `doc` (a file read from `file`), reading lists from `assetsDir`/lists.
// Throws DataError naming the file and the path of a faulty forEach, or the list file's fault.
void expandLists(Json& doc, const std::string& assetsDir, const std::string& file);

// The entries of assets/lists/NAME.json. Throws DataError.
Json readList(const std::string& assetsDir, const std::string& name);

} // namespace glyph
