#include "backend/session/recorder.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/input/pointer.h"
#include "engine/services/prefs_store.h"

namespace glyph {
namespace {

// Times and lengths to the last bit, so the replay adds them up to the very same clock.
std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// In quotes, as input scripts read them: a quote or a backslash of the text gets a backslash.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

Recorder::Recorder(const std::string& file) : file_(file), out_(file, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the recording " + file);
}

void Recorder::writeHead(std::uint32_t seed, const std::string& scene, const Screen& screen, const PrefsStore& prefs) {
    out_ << "# A Glyphrun race as it was played. Replay it with:\n"
         << "#   glyphrun --headless --input " << file_ << "\n"
         << "seed " << seed << "\n"
         << "scene " << scene << "\n"
         << "screen " << screen.width << " " << screen.height << "\n";
    screen_ = {screen.width, screen.height};
    for (const PrefsStore::Entry& e : prefs.entries())
        out_ << "pref " << e.key << " " << (e.isInt ? nlohmann::json(e.intValue) : nlohmann::json(e.stringValue)).dump() << "\n";
    out_.flush();
}

void Recorder::event(const std::string& what) { out_ << exact(now_) << " " << what << "\n"; }

void Recorder::set(const std::string& path, const std::string& value) { event("set " + path + " " + value); }

void Recorder::frame(double realTime, double length, const Screen& screen) {
    out_.flush();   // the frame before is complete
    now_ = realTime;
    if (glm::ivec2(screen.width, screen.height) != screen_) {
        screen_ = {screen.width, screen.height};
        event("screen " + std::to_string(screen.width) + " " + std::to_string(screen.height));
    }
    event("frame " + exact(length));
}

void Recorder::pointer(const char* kind, glm::ivec2 at) {
    event(std::string(kind) + " " + std::to_string(at.x) + " " + std::to_string(at.y));
    latest_ = at;
}

// The fewest down, move and up lines that make a scripted pointer latch the same state.
void Recorder::pointerLatched(const PointerLatch& p) {
    // A press that was lifted and pressed again within the frame: the first press, so that the
    // lift counts.
    if (p.released && p.held && !p.wasHeld) pointer("down", p.landing);
    // The finger that was down (or the first press) went up before the latest press.
    if (p.released && (p.wasHeld || p.held)) event("up");
    if (p.pressed) pointer("down", p.landing);
    if (p.position != latest_) pointer("move", p.position);
    // A press lifted again within the frame (a tap).
    if (p.released && p.pressed && !p.held) event("up");
}

void Recorder::clicked(const GameObject& button) { event("click " + quoted(button.path())); }

void Recorder::typed(const GameObject& field, const std::string& text) {
    event("type " + quoted(field.path()) + " " + quoted(text));
}

} // namespace glyph
