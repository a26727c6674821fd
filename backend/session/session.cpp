#include "backend/session/session.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/services/device.h"
#include "engine/input/pointer.h"
#include "engine/ui/button.h"

#ifndef GLYPH_ASSETS_DIR
#define GLYPH_ASSETS_DIR "assets"
#endif

namespace glyph {

std::string defaultAssetsDir() {
    if (const char* env = std::getenv("GLYPHRUN_ASSETS"); env && *env) return env;
    return GLYPH_ASSETS_DIR;
}

GameSession::GameSession(const RunOptions& options) : options_(options) {
    world_ = std::make_unique<World>();
    world_->random().seed(options.seed);
    world_->provide(std::make_shared<Screen>(Screen{options.screenWidth, options.screenHeight}));
    Pointer::of(*world_);

    for (auto& w : options.watches) {
        std::string error;
        auto p = FieldPath::parse(w, &error);
        if (!p) throw StartError(error);
        watches_.push_back(*p);
    }
    std::vector<std::pair<FieldPath, Json>> sets;
    for (auto& s : options.sets) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) throw StartError("bad --set \"" + s + "\": expected PATH=VALUE");
        std::string error;
        auto p = FieldPath::parse(s.substr(0, eq), &error);
        if (!p) throw StartError(error);
        sets.emplace_back(*p, parseValue(s.substr(eq + 1)));
    }
    if (!options.input.empty()) {
        try {
            script_ = InputScript::load(options.input);
        } catch (const std::runtime_error& e) {
            throw StartError(e.what());
        }
        script_.expandStrokes(options.fps);
    }

    const std::string prefsPath = options.prefs.empty() ? PrefsStore::defaultPath() : options.prefs;
    try {
        prefs_ = PrefsStore::open(prefsPath, [](const std::string& line) { Log::write(line); });
    } catch (const std::exception& e) {
        throw StartError(std::string("cannot open the preference store: ") + e.what());
    }
    world_->provide(prefs_);

    // Headless runs record the device calls; the window backend swaps in real ones.
    world_->provide<Vibration>(std::make_shared<RecordingVibration>());
    world_->provide<WebPage>(std::make_shared<RecordingWebPage>());
    world_->provide<Adverts>(std::make_shared<RecordingAdverts>());

    const std::string assets = options.assets.empty() ? defaultAssetsDir() : options.assets;
    world_->provide(std::make_shared<AssetsDir>(AssetsDir{assets}));
    try {
        scenes_ = std::make_shared<BuildList>(assets);
        world_->setSceneSource(scenes_);
        int index = 0;
        const bool isNumber = !options.scene.empty() &&
                              options.scene.find_first_not_of("0123456789") == std::string::npos;
        if (isNumber) index = std::stoi(options.scene);
        else index = scenes_->addFile(options.scene);
        world_->loadSceneNow(index);
    } catch (const DataError& e) {
        throw StartError(std::string("scene refused: ") + e.what());
    } catch (const std::out_of_range&) {
        throw StartError("bad --scene \"" + options.scene + "\"");
    }
    for (auto& [path, value] : sets)
        if (auto error = path.write(*world_, value); !error.empty()) throw StartError("--set " + path.text + ": " + error);
    if (options.autoplay)
        autoplay_ = std::make_unique<Autoplay>(AutoplaySettings{options.autoplayMiss, options.autoplayDelay, options.seed});
}

GameSession::~GameSession() = default;

void GameSession::applyInput() {
    Pointer& pointer = Pointer::of(*world_);
    while (nextEvent_ < script_.events.size() && script_.events[nextEvent_].time <= realTime_ + 1e-9) {
        const InputEvent& e = script_.events[nextEvent_++];
        switch (e.kind) {
        case InputEvent::Down: pointer.down(e.x, e.y); break;
        case InputEvent::Move: pointer.move(e.x, e.y); break;
        case InputEvent::Up: pointer.up(); break;
        case InputEvent::Tap:
            pointer.down(e.x, e.y);
            pointer.up();
            break;
        case InputEvent::Draw: break;   // expanded into down, moves and up at load
        case InputEvent::Click: {
            GameObject* o = world_->findPath(e.target);
            Button* b = o ? o->getComponent<Button>() : nullptr;
            if (!b) Log::write("click: no button at \"" + e.target + "\"");
            else b->click();
            break;
        }
        case InputEvent::Type: {
            GameObject* o = world_->findPath(e.target);
            InputField* f = o ? o->getComponent<InputField>() : nullptr;
            if (!f) Log::write("type: no input field at \"" + e.target + "\"");
            else f->type(e.text);
            break;
        }
        case InputEvent::Set:
            if (auto error = e.path->write(*world_, parseValue(e.text)); !error.empty())
                Log::write("set " + e.path->text + ": " + error);
            break;
        }
    }
}

void GameSession::frame(double realSeconds) {
    applyInput();
    if (autoplay_) autoplay_->frame(*world_, realTime_);
    world_->frame(realSeconds);
    realTime_ += realSeconds;
    reportWatches();
}

void GameSession::reportWatches() {
    if (lastWatch_.size() != watches_.size()) lastWatch_.assign(watches_.size(), std::string("\x01"));
    for (size_t i = 0; i < watches_.size(); ++i) {
        const std::string v = formatValue(watches_[i].read(*world_));
        if (v == lastWatch_[i]) continue;
        lastWatch_[i] = v;
        Log::write("watch " + watches_[i].text + " = " + v);
    }
}

int runProgram(const std::function<int()>& run) {
    try {
        return run();
    } catch (const StartError& e) {
        std::fflush(stdout);
        std::cerr << "glyphrun: " << e.message << "\n";
        return 2;
    }
}

void endRun(const GameSession& session, const RunOptions& options) {
    if (options.dump) std::cout << session.dump().dump(2) << "\n";
    std::cout.flush();
}

Json GameSession::dump() const {
    Json prefs = Json::object();
    for (auto& e : prefs_->entries()) prefs[e.key] = e.isInt ? Json(e.intValue) : Json(e.stringValue);
    return Json{{"objects", dumpWorld(*world_)}, {"prefs", prefs}};
}

} // namespace glyph
