/*
 * Sets up one game run from its options and then drives it a frame at a time. Setting up follows a
 * strict order: a replay's head first changes the options, then the world gets its services, the
 * preference store opens, recording starts, the first scene loads, and the sets and removals
 * change the loaded level. Each frame applies the due script events, lets the bot act, steps the
 * world and logs the watched fields that changed. Bad input found while starting throws
 * StartError, which runProgram turns into exit code 2.
 */
#include "backend/session/session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <tuple>

#include "backend/session/asset_finder.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/services/device.h"
#include "engine/input/pointer.h"
#include "engine/ui/button.h"

namespace glyph {

GameSession::GameSession(const RunOptions& options) : options_(options) {
    // Must come first: it may replace the seed, scene, screen size and store path in options_, and
    // the lines below read them from there.
    loadScript();
    world_ = std::make_unique<World>();
    // Seeded before a scene loads, so random numbers drawn during loading repeat with the seed as
    // well.
    world_->random().seed(options_.seed);
    world_->provide(std::make_shared<Screen>(Screen{options_.screenWidth, options_.screenHeight}));
    Pointer::of(*world_);

    for (auto& w : options.watches) {
        std::string error;
        auto p = FieldPath::parse(w, &error);
        if (!p) throw StartError("--watch: " + error);
        watches_.push_back(*p);
    }
    std::vector<std::pair<FieldPath, std::string>> sets;
    // Split at the first '=', so the value may hold more of them: "a.b=x=y" sets a.b to "x=y".
    // Only the syntax is checked here; the writing waits until the scene has objects to write to.
    for (auto& s : options.sets) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) throw StartError("bad --set \"" + s + "\": expected PATH=VALUE");
        std::string error;
        auto p = FieldPath::parse(s.substr(0, eq), &error);
        if (!p) throw StartError("--set: " + error);
        sets.emplace_back(*p, s.substr(eq + 1));
    }
    const std::string prefsPath = options_.prefs.empty() ? PrefsStore::defaultPath() : options_.prefs;
    try {
        prefs_ = PrefsStore::open(prefsPath, [](const std::string& line) { Log::write(line); });
    } catch (const std::exception& e) {
        throw StartError(std::string("cannot open the preference store: ") + e.what());
    }
    // A replay's stored progress goes in before the recorder writes its head and before the scene
    // loads, so both find the progress the race was played with.
    for (const auto& [key, value] : script_.head.prefs) {
        if (value.is_string()) prefs_->setString(key, value.get<std::string>());
        else prefs_->setInt(key, value.get<int>());
    }
    world_->provide(prefs_);

    // Headless runs record the device calls; the window backend swaps in real ones.
    world_->provide<Vibration>(std::make_shared<RecordingVibration>());
    world_->provide<WebPage>(std::make_shared<RecordingWebPage>());
    world_->provide<Adverts>(std::make_shared<RecordingAdverts>());

    // The program finds its assets before it starts a session; others (benchmarks) look here.
    const std::string assets = options.assets.empty() ? findAssets(processAssetPlaces("")) : options.assets;
    world_->provide(std::make_shared<AssetsDir>(AssetsDir{assets}));
    // The recorder needs the Screen service and the filled store for its head, and it has to be in
    // the world before the first scene loads.
    if (!options.record.empty()) startRecording();
    loadFirstScene(assets);
    // Sets run before removals, so a set may still name an object that --remove takes out
    // afterwards. A failed write ends the start here, while a failed set from the input script is
    // only logged.
    for (auto& [path, value] : sets) {
        if (auto error = path.writeText(*world_, value); !error.empty())
            throw StartError("bad --set " + path.text + "=" + value + ": " + error);
        if (recorder_) recorder_->set(path.text, value);
    }
    for (auto& path : options.removes) removeForTest(path);
    if (options.autoplay)
        autoplay_ = std::make_unique<Autoplay>(AutoplaySettings{options.autoplayMiss, options.autoplayDelay, options.seed,
                                                                options.autoplayPoleMiss, options.autoplayBonus,
                                                                options.autoplayShop});
}

GameSession::~GameSession() = default;

// --remove: an object path, or an object path and one of its components' class. Testers take
// parts out of a level this way to see that the game contains what goes missing.
void GameSession::removeForTest(const std::string& path) {
    // For "Level/Bear/Collider" this first looks for a component Collider on Level/Bear. If the
    // object or the component is missing, the whole path is tried as an object, so a component
    // wins over a child object of the same name.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        if (GameObject* o = world_->findPath(path.substr(0, slash)))
            if (Component* c = o->getComponent(path.substr(slash + 1))) {
                world_->remove(*c);
                return;
            }
    }
    GameObject* o = world_->findPath(path);
    if (!o) throw StartError("bad --remove \"" + path + "\": no object or component there");
    world_->remove(*o);
}

// A replay's head stands in for the options it names: the race repeats only as it was played.
// Its stored progress goes into a store of its own unless --prefs names one, so replaying a
// bug report never touches the player's own progress.
void GameSession::loadScript() {
    if (options_.input.empty()) return;
    try {
        script_ = InputScript::load(options_.input);
    } catch (const std::runtime_error& e) {
        throw StartError(e.what());
    }
    // Turns each drawn stroke into down, move and up events spaced for this frame rate, which is
    // why applyInput has nothing to do for Draw.
    script_.expandStrokes(options_.fps);
    const ReplayHead& head = script_.head;
    // Each head field is optional and replaces its option only when present, so an ordinary input
    // script leaves the options alone.
    if (head.seed) options_.seed = *head.seed;
    if (head.scene) options_.scene = *head.scene;
    if (head.screen) std::tie(options_.screenWidth, options_.screenHeight) = *head.screen;
    if (head.present() && options_.prefs.empty()) options_.prefs = ":memory:";
}

void GameSession::startRecording() {
    try {
        recorder_ = std::make_shared<Recorder>(options_.record);
    } catch (const std::runtime_error& e) {
        throw StartError(e.what());
    }
    // Registered under the InputJournal interface; the world and this session share the one
    // recorder.
    world_->provide<InputJournal>(recorder_);
    recorder_->writeHead(options_.seed, options_.scene, world_->service<Screen>(), *prefs_);
}

// --scene: a build index (digits only) or a scene file, which joins the build list.
void GameSession::loadFirstScene(const std::string& assets) {
    const std::string& scene = options_.scene;
    if (scene.empty()) throw StartError("bad --scene \"\": expected a build index or a scene file");
    const bool isIndex = scene.find_first_not_of("0123456789") == std::string::npos;
    // Nine digits fit an int, but ten may not (the largest is 2147483647), and std::stoi would
    // then throw an error that says nothing of --scene.
    if (isIndex && scene.size() > 9)
        throw StartError("bad --scene \"" + scene + "\": no build index is that large");
    try {
        scenes_ = std::make_shared<BuildList>(assets);
        // The build list must be the world's scene source before the load, since the load asks for
        // a scene by its index only.
        world_->setSceneSource(scenes_);
        world_->loadSceneNow(isIndex ? std::stoi(scene) : scenes_->addFile(scene));
    } catch (const std::exception& e) {
        // DataError names the file, the place in it and what was expected there.
        throw StartError(std::string("scene refused: ") + e.what());
    }
}

void GameSession::applyInput() {
    Pointer& pointer = Pointer::of(*world_);
    // Events are taken in list order, and one that is not yet due holds back those behind it, so
    // the script must be sorted by time. The small margin absorbs rounding in the summed clock:
    // ten frames of 0.1 s add up to 0.9999999999999999, and an event at 1.0 would otherwise slip a
    // frame.
    while (nextEvent_ < script_.events.size() && script_.events[nextEvent_].time <= realTime_ + 1e-9) {
        const InputEvent& e = script_.events[nextEvent_++];
        switch (e.kind) {
        case InputEvent::Down: pointer.down(e.x, e.y); break;
        case InputEvent::Move: pointer.move(e.x, e.y); break;
        case InputEvent::Up: pointer.up(); break;
        // Press and release both happen before the world steps, so the pointer is already up when
        // the frame runs.
        case InputEvent::Tap:
            pointer.down(e.x, e.y);
            pointer.up();
            break;
        case InputEvent::Draw: break;   // expanded into down, moves and up at load
        // A path without a button is logged with its script line and the run goes on; the level
        // may have changed since the script was written.
        case InputEvent::Click: {
            GameObject* o = world_->findPath(e.target);
            Button* b = o ? o->getComponent<Button>() : nullptr;
            if (!b) Log::write("click: no button at \"" + e.target + "\" (input line " + std::to_string(e.line) + ")");
            else b->click();
            break;
        }
        case InputEvent::Type: {
            GameObject* o = world_->findPath(e.target);
            InputField* f = o ? o->getComponent<InputField>() : nullptr;
            if (!f) Log::write("type: no input field at \"" + e.target + "\" (input line " + std::to_string(e.line) + ")");
            else f->type(e.text);
            break;
        }
        case InputEvent::Set:
            if (auto error = e.path->writeText(*world_, e.text); !error.empty())
                Log::write("set " + e.path->text + " " + e.text + " (input line " + std::to_string(e.line) + "): " + error);
            if (recorder_) recorder_->set(e.path->text, e.text);
            break;
        case InputEvent::Screen: {
            // Changes the shared service in place, so whoever reads the Screen next sees the new
            // size.
            Screen& screen = world_->service<Screen>();
            screen.width = e.x;
            screen.height = e.y;
            break;
        }
        }
    }
}

// Input is measured against the frame's start, as the clock moves on only after the world has
// stepped. With frames of 0.02 s, an event at 0.03 is applied in the frame that starts at 0.04.
void GameSession::frame(double realSeconds) {
    if (recorder_) recorder_->frame(realTime_, realSeconds, world_->service<Screen>());
    applyInput();
    if (autoplay_) autoplay_->frame(*world_, realTime_);
    world_->frame(realSeconds);
    realTime_ += realSeconds;
    if (recorder_) recorder_->frameEnded(realTime_);
    reportWatches();
}

void GameSession::reportWatches() {
    // The filler is a control character that even an empty value differs from, so a watch's first
    // value is logged too.
    if (lastWatch_.size() != watches_.size()) lastWatch_.assign(watches_.size(), std::string("\x01"));
    for (size_t i = 0; i < watches_.size(); ++i) {
        const Json value = watches_[i].read(*world_);
        const std::string v = formatValue(value);
        // Compares the formatted text, so a change too small to show in it is not logged.
        if (v == lastWatch_[i]) continue;
        lastWatch_[i] = v;
        // A behaviour may drive a field past what a level may set it to: say so.
        const FieldInfo* info = watches_[i].info;
        const bool outside = info && info->rule->hasRange() && value.is_number() && !info->rule->fits(value.get<double>());
        Log::write("watch " + watches_[i].text + " = " + v + (outside ? " (outside its range: " + info->rule->describeRange() + ")" : ""));
    }
}

long runFrames(const RunOptions& options, double defaultSeconds) {
    // A negative frames or seconds means the option was not given, so 0 is a real request for no
    // frames. The rate is checked first, even when --frames makes it needless for the count.
    if (!(std::isfinite(options.fps) && options.fps > 0)) throw StartError("--fps: expected a number above 0");
    if (options.frames >= 0) {
        if (options.seconds >= 0) throw StartError("give --seconds or --frames, not both");
        return options.frames;
    }
    const double seconds = options.seconds >= 0 ? options.seconds : defaultSeconds;
    // Rounds to the nearest whole frame: 1.01 s at 60 a second is 60.6, so 61. An infinite
    // --seconds stays infinite and is refused below.
    const double frames = std::round(seconds * options.fps);
    // Far more frames than any run could take is a typo, not a run.
    if (!(frames <= kMostFrames)) {
        char why[160];
        std::snprintf(why, sizeof why, "a run of %g s at %g frames a second is too long (at most %g frames)", seconds,
                      options.fps, kMostFrames);
        throw StartError(why);
    }
    return static_cast<long>(frames);
}

int runProgram(const std::function<int()>& run) {
    try {
        return run();
    } catch (const StartError& e) {
        // Pushes out buffered output first, so the error line comes after what the run had
        // printed.
        std::fflush(stdout);
        std::cerr << "glyphrun: " << e.message << "\n";
        return 2;
    } catch (const std::exception& e) {
        // A fault of the game itself, after the start: one line and exit 1, never an abort.
        std::fflush(stdout);
        std::cerr << "glyphrun: the run stopped: " << e.what() << "\n";
        return 1;
    }
}

void endRun(const GameSession& session, const RunOptions& options) {
    if (options.dump) std::cout << toJsonText(session.dump(), 2) << "\n";
    std::cout.flush();
}

Json GameSession::dump() const {
    Json prefs = Json::object();
    // Whole numbers stay numbers in the document and texts stay texts, keyed by their name in the
    // store.
    for (auto& e : prefs_->entries()) prefs[e.key] = e.isInt ? Json(e.intValue) : Json(e.stringValue);
    return Json{{"objects", dumpWorld(*world_)}, {"prefs", prefs}};
}

} // namespace glyph
