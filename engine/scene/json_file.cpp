#include "engine/scene/json_file.h"

#include "engine/core/files.h"

namespace glyph {

Json readJsonFile(const std::string& path) {
    std::string text;
    try {
        text = files().read(path);
    } catch (const FileError& e) {
        throw DataError(path, "", "a readable data file (it " + e.why() + ")");
    }
    return parseJsonText(text, path);
}

namespace {

// Finds where a text stops being JSON: the byte at which the parser gave up. Every fault the
// parser can meet (bad syntax, a number too large for a double) comes through parse_error.
class FaultLocator : public nlohmann::json_sax<Json> {
public:
    size_t byte = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        byte = position;
        return false;
    }
};

// The line and column a person can find, for a 1-based byte position.
std::string lineAndColumn(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
}

} // namespace

Json parseJsonText(const std::string& text, const std::string& fileName) {
    try {
        return Json::parse(text, nullptr, true, true);
    } catch (const Json::exception&) {
        FaultLocator locator;
        Json::sax_parse(text, &locator, Json::input_format_t::json, true, true);
        throw DataError(fileName, lineAndColumn(text, locator.byte), "valid JSON");
    }
}

} // namespace glyph
