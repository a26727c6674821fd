#pragma once
// --record FILE: writes what a run's player did as an input script that a headless run repeats
// frame for frame (the same log). The head holds the seed, the scene, the screen and the stored
// progress at the start; then, frame by frame, the frame's length, the pointer as the game read
// it, the buttons clicked, the entries typed and the fields set (input_script.h has the form).
//
//   glyphrun --scene 3 --record race.txt          # play in the window
//   glyphrun --headless --input race.txt          # the same race again, the same log
//
// Every line is written as it happens and each frame is flushed, so a run that ends badly still
// leaves its recording up to the last frame.
#include <fstream>
#include <string>

#include <glm/vec2.hpp>

#include "engine/input/input_journal.h"

namespace glyph {

class PrefsStore;
struct Screen;

class Recorder : public InputJournal {
public:
    // Throws std::runtime_error when the file cannot be written.
    explicit Recorder(const std::string& file);

    void writeHead(std::uint32_t seed, const std::string& scene, const Screen& screen, const PrefsStore& prefs);
    // A field set before the first frame (--set) or by the run's own input script.
    void set(const std::string& path, const std::string& value);
    // At the start of every frame, before its input: the frame's real start time and length.
    void frame(double realTime, double length, const Screen& screen);
    // After it: what happens before the next frame (a click in the window) belongs to that one.
    void frameEnded(double nextRealTime) { now_ = nextRealTime; }

    void pointerLatched(const PointerLatch& latch) override;
    void clicked(const GameObject& button) override;
    void typed(const GameObject& field, const std::string& text) override;

private:
    void event(const std::string& what);
    void pointer(const char* kind, glm::ivec2 at);

    std::string file_;
    std::ofstream out_;
    double now_ = 0;
    glm::ivec2 latest_{0, 0};   // where a replayed pointer stands after the lines written so far
    glm::ivec2 screen_{0, 0};
};

} // namespace glyph
