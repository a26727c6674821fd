/*
 * Turns scene data files into Json, changing a failed read into the same DataError that a parse
 * fault gives, so callers handle one error type.
 */
#include "engine/scene/json_file.h"

#include "engine/core/files.h"
#include "engine/core/json_text.h"

namespace glyph {

Json readJsonFile(const std::string& path) {
    std::string text;
    try {
        text = files().read(path);
    } catch (const FileError& e) {
        // loadTemplate and the forEach code recognise an unreadable file by the leading words "a
        // readable", so keep them in step.
        throw DataError(path, "", "a readable data file (it " + e.why() + ")");
    }
    return parseJsonText(text, path);
}

Json parseJsonText(const std::string& text, const std::string& fileName) {
    return parseJson(text, fileName);
}

} // namespace glyph
