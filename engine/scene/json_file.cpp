#include "engine/scene/json_file.h"

#include <fstream>
#include <sstream>

namespace glyph {

Json readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path, "", "a readable file");
    std::ostringstream text;
    text << in.rdbuf();
    return parseJsonText(text.str(), path);
}

Json parseJsonText(const std::string& text, const std::string& fileName) {
    try {
        return Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a person can find.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw DataError(fileName, "line " + std::to_string(line) + " column " + std::to_string(column),
                        "valid JSON");
    }
}

} // namespace glyph
