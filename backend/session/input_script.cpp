#include "backend/session/input_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/core/files.h"
#include "engine/core/reflect.h"

namespace glyph {
namespace {

[[noreturn]] void bad(int line, const std::string& why) {
    throw std::runtime_error("input line " + std::to_string(line) + ": " + why);
}

// The largest pixel position or stroke size a script may name; anything bigger is a typo.
constexpr double kLargestPixels = 1e6;
// A stroke is sampled once a frame, but never more often than this, so a mistyped duration
// cannot fill the memory.
constexpr int kMostStrokeSamples = 100000;

// One word of a line, and where it starts in the line (for values that run to its end).
struct Word {
    std::string text;
    size_t start = 0;
};

// The quote that closes the one at `open`: inside quotes \" is a quote of the text and \\ a
// backslash, so a typed name may hold both. npos when none closes it.
size_t closingQuote(const std::string& line, size_t open) {
    for (size_t i = open + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        else if (line[i] == '"') return i;
    }
    return std::string::npos;
}

std::string unescaped(const std::string& quoted) {
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size() && (quoted[i + 1] == '"' || quoted[i + 1] == '\\')) ++i;
        out += quoted[i];
    }
    return out;
}

// The line up to a '#' that is not inside double quotes (a word that starts with a quote runs to
// the next quote, as `words` reads it).
std::string withoutComment(const std::string& raw) {
    size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] == '#') return raw.substr(0, i);
        const bool opensWord = i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1]));
        if (raw[i] == '"' && opensWord) {
            const size_t end = closingQuote(raw, i);
            if (end == std::string::npos) return raw;   // `words` reports the open quote
            i = end + 1;
            continue;
        }
        ++i;
    }
    return raw;
}

// Splits a line into words; "double quotes" keep spaces.
std::vector<Word> words(const std::string& line, int n) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const size_t end = closingQuote(line, i);
            if (end == std::string::npos) bad(n, "a quote is not closed");
            out.push_back({unescaped(line.substr(i + 1, end - i - 1)), i});
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        out.push_back({line.substr(i, end - i), i});
        i = end;
    }
    return out;
}

double number(const std::string& s, int line, const char* what) {
    try {
        size_t used = 0;
        const double v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument(s);
        return v;
    } catch (const std::exception&) {
        bad(line, std::string("expected ") + what + ", got \"" + s + "\"");
    }
}

int pixel(const std::string& s, int line) {
    const double v = number(s, line, "a pixel position");
    if (std::abs(v) > kLargestPixels) bad(line, "a pixel position is at most a million from the origin, not " + s);
    return static_cast<int>(std::lround(v));
}

// The rest of the line from word `first` on, as typed (object paths with spaces, JSON values).
std::string restFrom(const std::string& line, const std::vector<Word>& w, size_t first) {
    size_t end = line.size();
    while (end > w[first].start && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    return line.substr(w[first].start, end - w[first].start);
}

// Words first..last-1 joined by single spaces.
std::string joined(const std::vector<Word>& w, size_t first, size_t last) {
    std::string out;
    for (size_t i = first; i < last; ++i) out += (i > first ? " " : "") + w[i].text;
    return out;
}

void parseDraw(InputEvent& e, const std::vector<Word>& w, int n) {
    std::string codes;
    for (char c : w[2].text) {
        if (c == ' ') continue;
        if (c < '1' || c > '4') bad(n, "direction codes are 1 to 4");
        codes += c;
    }
    if (codes.empty()) bad(n, "a stroke needs at least one direction code");
    e.codes = codes;
    e.x = pixel(w[3].text, n);
    e.y = pixel(w[4].text, n);
    const double size = number(w[5].text, n, "a size in pixels");
    if (size <= 0 || size > kLargestPixels) bad(n, "a stroke's size is above 0 and at most a million pixels, not " + w[5].text);
    e.size = static_cast<float>(size);
    e.duration = number(w[6].text, n, "a duration in seconds");
    if (e.duration < 0) bad(n, "a duration must not be negative");
}

// The path may hold spaces and so may the value (a list such as [1, 2, 3]): the path is the
// shortest run of words after "set" that names a known field, the value the rest of the line.
void parseSet(InputEvent& e, const std::string& line, const std::vector<Word>& w, int n) {
    std::string error;
    for (size_t valueAt = 3; valueAt < w.size(); ++valueAt) {
        e.path = FieldPath::parse(joined(w, 2, valueAt), &error);
        if (!e.path) continue;
        e.text = restFrom(line, w, valueAt);
        return;
    }
    bad(n, error);
}

int wholeSide(const std::string& s, int line) {
    const double v = number(s, line, "a size in pixels");
    if (v < 1 || v > 16384 || v != std::floor(v)) bad(line, "a screen side is a whole number from 1 to 16384, not " + s);
    return static_cast<int>(v);
}

// "pref KEY VALUE", the value JSON. Read from the raw line, as a text may hold '#' and escaped
// quotes. Returns false when the line is no pref line.
bool parsePref(ReplayHead& head, const std::string& raw, int n) {
    std::istringstream in(raw);
    std::string word, key;
    if (!(in >> word) || word != "pref") return false;
    if (!(in >> key)) bad(n, "expected pref KEY VALUE");
    std::string rest;
    std::getline(in, rest);
    nlohmann::json value = nlohmann::json::parse(rest, nullptr, false);
    if (!(value.is_number_integer() || value.is_string())) bad(n, "a preference is a whole number or a \"quoted\" text");
    if (value.is_number_integer() && !detail::isInt(value)) bad(n, "a preference's number fits a whole number of 32 bits");
    head.prefs.emplace_back(key, std::move(value));
    return true;
}

// A line of a replay's head (no time in front). Returns false when the line is no head line.
bool parseHead(ReplayHead& head, const std::string& line, const std::vector<Word>& w, int n) {
    const std::string& key = w[0].text;
    if (key == "seed") {
        if (w.size() != 2) bad(n, "expected seed N");
        const double v = number(w[1].text, n, "a seed");
        if (v < 0 || v > 4294967295.0 || v != std::floor(v)) bad(n, "a seed is a whole number from 0 to 4294967295");
        head.seed = static_cast<std::uint32_t>(v);
    } else if (key == "scene") {
        if (w.size() < 2) bad(n, "expected scene INDEX|FILE");
        head.scene = w.size() == 2 ? w[1].text : restFrom(line, w, 1);
    } else if (key == "screen") {
        if (w.size() != 3) bad(n, "expected screen W H");
        head.screen = std::pair{wholeSide(w[1].text, n), wholeSide(w[2].text, n)};
    } else {
        return false;
    }
    return true;
}

} // namespace

InputScript InputScript::parse(const std::string& text) {
    InputScript script;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        if (parsePref(script.head, raw, n)) continue;
        const std::string line = withoutComment(raw);
        const auto w = words(line, n);
        if (w.empty()) continue;
        if (parseHead(script.head, line, w, n)) continue;
        if (w.size() < 2) bad(n, "expected TIME EVENT ...");
        InputEvent e{};
        e.line = n;
        e.time = number(w[0].text, n, "a time in seconds");
        if (e.time < 0) bad(n, "a time must not be negative");
        const std::string& kind = w[1].text;
        auto need = [&](size_t count, const char* form) {
            if (w.size() != count) bad(n, std::string("expected ") + form);
        };
        if (kind == "down" || kind == "move" || kind == "tap") {
            need(4, "TIME down|move|tap X Y");
            e.kind = kind == "down" ? InputEvent::Down : kind == "move" ? InputEvent::Move : InputEvent::Tap;
            e.x = pixel(w[2].text, n);
            e.y = pixel(w[3].text, n);
        } else if (kind == "up") {
            need(2, "TIME up");
            e.kind = InputEvent::Up;
        } else if (kind == "draw") {
            need(7, "TIME draw \"CODES\" X Y SIZE DURATION");
            e.kind = InputEvent::Draw;
            parseDraw(e, w, n);
        } else if (kind == "click") {
            if (w.size() < 3) bad(n, "expected TIME click OBJECTPATH");
            e.kind = InputEvent::Click;
            // One word, quoted or not, is the path; several words are the path as typed.
            e.target = w.size() == 3 ? w[2].text : restFrom(line, w, 2);
        } else if (kind == "type") {
            if (w.size() < 4) bad(n, "expected TIME type OBJECTPATH TEXT");
            e.kind = InputEvent::Type;
            // The object path may hold spaces; the text is the last word (quote it to keep spaces).
            e.target = joined(w, 2, w.size() - 1);
            e.text = w.back().text;
        } else if (kind == "set") {
            if (w.size() < 4) bad(n, "expected TIME set PATH VALUE");
            e.kind = InputEvent::Set;
            parseSet(e, line, w, n);
        } else if (kind == "screen") {
            need(4, "TIME screen W H");
            e.kind = InputEvent::Screen;
            e.x = wholeSide(w[2].text, n);
            e.y = wholeSide(w[3].text, n);
        } else if (kind == "frame") {
            need(3, "TIME frame SECONDS");
            const double length = number(w[2].text, n, "a frame length in seconds");
            if (!(length > 0 && length <= 1)) bad(n, "a frame lasts more than 0 and at most 1 second, not " + w[2].text);
            script.frames.push_back(length);
            continue;
        } else {
            bad(n, "unknown event \"" + kind + "\" (down, move, up, tap, draw, click, type, set, screen, frame)");
        }
        script.events.push_back(std::move(e));
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
    return script;
}

InputScript InputScript::load(const std::string& file) {
    std::string text;
    try {
        text = files().read(file);
    } catch (const FileError& e) {
        throw std::runtime_error("cannot read input script " + e.path() + ": it " + e.why());
    }
    return parse(text);
}

void InputScript::expandStrokes(double fps) {
    std::vector<InputEvent> out;
    const double frame = 1.0 / fps;
    for (auto& e : events) {
        if (e.kind != InputEvent::Draw) {
            out.push_back(e);
            continue;
        }
        // Corner points of the stroke, then one sample per frame along it.
        std::vector<glm::vec2> corners{{e.x, e.y}};
        for (char c : e.codes) {
            const glm::vec2 step = c == '1' ? glm::vec2(1, 1) : c == '2' ? glm::vec2(-1, 1) : c == '3' ? glm::vec2(-1, -1) : glm::vec2(1, -1);
            corners.push_back(corners.back() + step * e.size);
        }
        const int segments = static_cast<int>(e.codes.size());
        const double frames = std::min(e.duration / frame, static_cast<double>(kMostStrokeSamples));
        const int steps = std::max(segments, static_cast<int>(std::lround(frames)));
        auto at = [&](double f) {
            const double s = f * segments;
            const int i = std::min(segments - 1, static_cast<int>(s));
            const float t = static_cast<float>(s - i);
            return corners[static_cast<size_t>(i)] + (corners[static_cast<size_t>(i + 1)] - corners[static_cast<size_t>(i)]) * t;
        };
        InputEvent down = e;
        down.kind = InputEvent::Down;
        out.push_back(down);
        for (int k = 1; k <= steps; ++k) {
            InputEvent m = e;
            m.kind = InputEvent::Move;
            m.time = e.time + k * (e.duration / steps);
            const glm::vec2 p = at(static_cast<double>(k) / steps);
            m.x = static_cast<int>(std::lround(p.x));
            m.y = static_cast<int>(std::lround(p.y));
            out.push_back(m);
        }
        InputEvent up = e;
        up.kind = InputEvent::Up;
        up.time = e.time + e.duration + frame;
        out.push_back(up);
    }
    std::stable_sort(out.begin(), out.end(), [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
    events = std::move(out);
}

} // namespace glyph
