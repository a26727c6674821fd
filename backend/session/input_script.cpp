#include "backend/session/input_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace glyph {
namespace {

[[noreturn]] void bad(int line, const std::string& why) {
    throw std::runtime_error("input line " + std::to_string(line) + ": " + why);
}

// Splits a line into words; "double quotes" keep spaces.
std::vector<std::string> words(const std::string& line, int n) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) bad(n, "a quote is not closed");
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        out.push_back(line.substr(i, end - i));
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

int pixel(const std::string& s, int line) { return static_cast<int>(std::lround(number(s, line, "a pixel position"))); }

// The rest of the line after the first `skip` words, as typed (for object paths with spaces).
std::string restAfter(const std::string& line, int skip) {
    size_t i = 0;
    for (int w = 0; w < skip; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t end = line.size();
    while (end > i && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    return line.substr(i, end - i);
}

} // namespace

InputScript InputScript::parse(const std::string& text) {
    InputScript script;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        std::string line = raw.substr(0, raw.find('#'));
        auto w = words(line, n);
        if (w.empty()) continue;
        if (w.size() < 2) bad(n, "expected TIME EVENT ...");
        InputEvent e{};
        e.line = n;
        e.time = number(w[0], n, "a time in seconds");
        if (e.time < 0) bad(n, "a time must not be negative");
        const std::string& kind = w[1];
        auto need = [&](size_t count, const char* form) {
            if (w.size() != count) bad(n, std::string("expected ") + form);
        };
        if (kind == "down" || kind == "move" || kind == "tap") {
            need(4, "TIME down|move|tap X Y");
            e.kind = kind == "down" ? InputEvent::Down : kind == "move" ? InputEvent::Move : InputEvent::Tap;
            e.x = pixel(w[2], n);
            e.y = pixel(w[3], n);
        } else if (kind == "up") {
            need(2, "TIME up");
            e.kind = InputEvent::Up;
        } else if (kind == "draw") {
            need(7, "TIME draw \"CODES\" X Y SIZE DURATION");
            e.kind = InputEvent::Draw;
            e.codes = w[2];
            std::string compact;
            for (char c : e.codes) {
                if (c == ' ') continue;
                if (c < '1' || c > '4') bad(n, "direction codes are 1 to 4");
                compact += c;
            }
            if (compact.empty()) bad(n, "a stroke needs at least one direction code");
            e.codes = compact;
            e.x = pixel(w[3], n);
            e.y = pixel(w[4], n);
            e.size = static_cast<float>(number(w[5], n, "a size in pixels"));
            e.duration = number(w[6], n, "a duration in seconds");
            if (e.duration < 0) bad(n, "a duration must not be negative");
        } else if (kind == "click") {
            if (w.size() < 3) bad(n, "expected TIME click OBJECTPATH");
            e.kind = InputEvent::Click;
            e.target = restAfter(line, 2);
        } else if (kind == "type") {
            if (w.size() < 4) bad(n, "expected TIME type OBJECTPATH TEXT");
            e.kind = InputEvent::Type;
            // The object path may hold spaces when quoted; the text is the last word (quote it to keep spaces).
            e.target = w[2];
            e.text = w.back();
            if (w.size() > 4) {
                std::string t;
                for (size_t i = 2; i + 1 < w.size(); ++i) t += (i > 2 ? " " : "") + w[i];
                e.target = t;
            }
        } else if (kind == "set") {
            if (w.size() < 4) bad(n, "expected TIME set PATH VALUE");
            e.kind = InputEvent::Set;
            std::string t;
            for (size_t i = 2; i + 1 < w.size(); ++i) t += (i > 2 ? " " : "") + w[i];
            std::string error;
            e.path = FieldPath::parse(t, &error);
            if (!e.path) bad(n, error);
            e.text = w.back();
        } else {
            bad(n, "unknown event \"" + kind + "\" (down, move, up, tap, draw, click, type, set)");
        }
        script.events.push_back(std::move(e));
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
    return script;
}

InputScript InputScript::load(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read input script " + file);
    std::ostringstream s;
    s << in.rdbuf();
    return parse(s.str());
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
        const int steps = std::max(segments, static_cast<int>(std::lround(e.duration / frame)));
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
