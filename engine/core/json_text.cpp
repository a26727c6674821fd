#include "engine/core/json_text.h"

#include <vector>


namespace glyph {
namespace {

using Json = nlohmann::json;

// The library's own builder, told where it is as it goes, so that a fault can name its place.
class TrackedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    enum class Fault { None, Syntax, Number, Depth };

    explicit TrackedBuilder(Json& result) : Base(result, false) {}

    bool null() { return element() && Base::null(); }
    bool boolean(bool v) { return element() && Base::boolean(v); }
    bool number_integer(number_integer_t v) { return element() && Base::number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return element() && Base::number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return element() && Base::number_float(v, s); }
    bool string(string_t& v) { return element() && Base::string(v); }
    bool binary(binary_t& v) { return element() && Base::binary(v); }
    bool start_object(std::size_t n) { return enter(false) && Base::start_object(n); }
    bool start_array(std::size_t n) { return enter(true) && Base::start_array(n); }
    bool end_object() {
        levels_.pop_back();
        return Base::end_object();
    }
    bool end_array() {
        levels_.pop_back();
        return Base::end_array();
    }
    bool key(string_t& k) {
        levels_.back().key = k;
        levels_.back().hasKey = true;
        return Base::key(k);
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        byte = position;
        // Id 406 is the one fault that is not syntax: a number too large for a double.
        fault = e.id == 406 ? Fault::Number : Fault::Syntax;
        this->token = token;
        if (fault == Fault::Number) element();   // the number stands where the next element would
        return false;
    }

    // The JSON pointer of the value being read when the parser stopped.
    std::string path() const {
        std::string p;
        for (const Level& l : levels_) {
            if (l.array && l.index >= 0) p += "/" + std::to_string(l.index);
            else if (!l.array && l.hasKey) p += "/" + escaped(l.key);
        }
        return p;
    }

    Fault fault = Fault::None;
    std::size_t byte = 0;
    std::string token;

private:
    struct Level {
        bool array;
        long index = -1;   // of the element being read, in an array
        std::string key;   // of the member being read, in an object
        bool hasKey = false;
    };

    // Each value, object or array met inside an array is its next element.
    bool element() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
        return true;
    }

    bool enter(bool array) {
        element();
        if (levels_.size() >= static_cast<std::size_t>(kMaxJsonNesting)) {
            fault = Fault::Depth;
            return false;
        }
        levels_.push_back({array, -1, {}, false});
        return true;
    }

    static std::string escaped(const std::string& key) {
        std::string out;
        for (char c : key) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
        return out;
    }

    std::vector<Level> levels_;
};

} // namespace

// The line and column a person can find, for a 1-based byte position.
std::string lineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
}

Json parseJson(std::string_view text, const std::string& fileName, bool allowComments) {
    Json result;
    TrackedBuilder builder(result);
    const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, true, allowComments);
    switch (builder.fault) {
    case TrackedBuilder::Fault::None:
        if (!ok) throw JsonSyntaxError(fileName, "", "valid JSON");
        return result;
    case TrackedBuilder::Fault::Depth:
        throw DataError(fileName, builder.path(),
                        "at most " + std::to_string(kMaxJsonNesting) + " levels of nested lists and objects");
    case TrackedBuilder::Fault::Number:
        throw DataError(fileName, builder.path(), "a number a double can hold (" + builder.token + " is too large)");
    case TrackedBuilder::Fault::Syntax:
        break;
    }
    throw JsonSyntaxError(fileName, lineAndColumn(text, builder.byte), "valid JSON");
}

} // namespace glyph
