#pragma once
// The race fixture level run headless, with handles on the objects the race-control tests look
// at. Used by the race and the obstacle tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "backend/session/session.h"
#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/services/device.h"
#include "engine/services/prefs_store.h"
#include "engine/track/track_follower.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::test {

inline const std::string kRaceFixtures = std::string(GLYPH_SOURCE_DIR) + "/tests/game/race/fixtures";
inline const std::string kRaceScene = kRaceFixtures + "/race.json";

// A preference store file holding one stored character choice (or none).
class PrefsFile {
public:
    explicit PrefsFile(std::optional<int> storedChar) {
        if (!storedChar) return;
        char name[] = "/tmp/glyph-race-prefs-XXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        std::remove(name);
        path_ = name;
        PrefsStore::open(path_)->setInt("char", *storedChar);
    }
    ~PrefsFile() {
        if (path_.empty()) return;
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
    }
    PrefsFile(const PrefsFile&) = delete;
    PrefsFile& operator=(const PrefsFile&) = delete;
    std::string option() const { return path_.empty() ? ":memory:" : path_; }

private:
    std::string path_;
};

inline RunOptions raceOptions(const std::string& scene, const std::string& prefs) {
    RunOptions o;
    o.headless = true;
    o.scene = scene;
    o.prefs = prefs;
    o.assets = kRaceFixtures;
    return o;
}

class Race {
public:
    static constexpr double kFrame = 1.0 / 60;

    explicit Race(std::optional<int> storedChar = std::nullopt, const std::string& scene = kRaceScene)
        : prefs_(storedChar), session_(raceOptions(scene, prefs_.option())) {}

    World& world() { return session_.world(); }
    GameSession& session() { return session_; }
    const Log::Capture& log() const { return log_; }

    GameObject& object(const std::string& path) {
        GameObject* o = world().findPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    game::running& player() { return *object("aj").getComponent<game::running>(); }
    game::GameManager& manager() { return *object("Manager").getComponent<game::GameManager>(); }
    TrackFollower& follower() { return *object("aj").getComponent<TrackFollower>(); }
    // The sign board (renamed "passed" once rated): the obstacle's child after its three lanes.
    GameObject& board() { return *object("Obstacle").child(3); }
    Collider& boardCollider() { return *board().getComponent<Collider>(); }
    int vibrations() { return dynamic_cast<RecordingVibration&>(world().service<Vibration>()).calls; }
    // The first live object of this name, or null (spawned pop-ups, markers, effects).
    GameObject* spawned(const std::string& name) {
        for (auto& o : world().objects())
            if (o->name() == name && !o->removed() && !o->removalPending()) return o.get();
        return nullptr;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) session_.frame(kFrame);
    }
    // Runs frames until `gameSeconds` of game time have passed since now.
    void runGame(double gameSeconds) {
        const double until = world().time().time + gameSeconds;
        while (world().time().time < until - 1e-9) session_.frame(kFrame);
    }
    // Runs until the first physics step has run (a frame of 1/60 s is shorter than a step).
    void firstStep() { frames(2); }
    // The forward ray reads the board and its shape is shown; strokes are judged.
    void readBoard() {
        firstStep();
        runGame(0.7);
        player().idel = true;
    }

private:
    Log::Capture log_;
    PrefsFile prefs_;
    GameSession session_;
};

}  // namespace glyph::test
