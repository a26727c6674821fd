#pragma once
// One running game: the world, the build list, the preference store and the tools the command
// line asks for (watches, sets, the input script). The headless runner and the window both drive
// it one frame at a time.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/session/autoplay.h"
#include "backend/session/field_path.h"
#include "backend/session/input_script.h"
#include "backend/session/options.h"
#include "backend/session/recorder.h"
#include "engine/scene/scene_loader.h"
#include "engine/services/prefs_store.h"

namespace glyph {

// Bad command-line input or a scene that does not load: one line for stderr, exit code 2.
struct StartError : std::runtime_error {
    explicit StartError(const std::string& m) : std::runtime_error(m), message(m) {}
    std::string message;
};

class GameSession;
// The most frames one run may ask for (some 30 years at 60 frames a second).
constexpr double kMostFrames = 6e10;
// How many frames the run takes: --frames, or --seconds (else `defaultSeconds`) at --fps.
// Throws StartError when both are given or the run is absurdly long.
long runFrames(const RunOptions& options, double defaultSeconds);
// Runs one program run: a StartError becomes one line on stderr and exit code 2; any other
// exception (a fault of the game) one line and exit code 1.
int runProgram(const std::function<int()>& run);
// The end of a run: the --dump document when asked, and the log flushed.
void endRun(const GameSession& session, const RunOptions& options);

class GameSession {
public:
    // Throws StartError.
    explicit GameSession(const RunOptions& options);
    ~GameSession();

    World& world() { return *world_; }
    PrefsStore& prefs() { return *prefs_; }
    // Runs one frame of `realSeconds`: input due by then, the frame, then the watches.
    void frame(double realSeconds);
    double realTime() const { return realTime_; }
    // The player bot, when the run asked for it (--autoplay); null otherwise.
    Autoplay* autoplay() { return autoplay_.get(); }
    // The --dump document.
    Json dump() const;
    // The frame lengths an input script recorded (a replay), in order; empty for other scripts.
    const std::vector<double>& recordedFrames() const { return script_.frames; }

private:
    void removeForTest(const std::string& path);
    void loadScript();
    void startRecording();
    void loadFirstScene(const std::string& assets);
    void applyInput();
    void reportWatches();

    RunOptions options_;
    std::unique_ptr<World> world_;
    std::shared_ptr<BuildList> scenes_;
    std::shared_ptr<PrefsStore> prefs_;
    InputScript script_;
    size_t nextEvent_ = 0;
    std::vector<FieldPath> watches_;
    std::vector<std::string> lastWatch_;
    double realTime_ = 0;
    std::unique_ptr<Autoplay> autoplay_;
    std::shared_ptr<Recorder> recorder_;
};

} // namespace glyph
