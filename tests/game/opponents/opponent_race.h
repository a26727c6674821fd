#pragma once
// The opponents' fixture level in a headless session. A test may change component fields of the
// fixture before it loads (so creation sees them) and may preset the stored character choice.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/session/session.h"
#include "engine/core/world.h"

namespace glyph::game {
class AI;
}

namespace glyph::game::testing {

struct FieldPatch {
    std::string object;      // a root object of the fixture, by name
    std::string component;   // its component type
    nlohmann::json fields;   // the fields to set
};

struct RaceSetup {
    std::vector<FieldPatch> patches;
    std::optional<int> storedChar;   // the preference "char"; none = never chosen
    std::uint32_t seed = 1;
};

class OpponentRace {
public:
    explicit OpponentRace(const RaceSetup& setup = {});
    ~OpponentRace();

    World& world() { return session_->world(); }
    GameObject& object(const std::string& path);
    AI& opponent(int number);   // 1 = "aj (1)", 2 = "aj (2)"
    // Sets a reflected field, private ones too, as --set does: "aj (1)/AI.movedirectionBool".
    void setField(const std::string& path, const nlohmann::json& value);

    void frame(int count = 1);
    // Runs frames until `done` holds or `seconds` of game time have passed; returns `done()`.
    bool runUntil(const std::function<bool()>& done, double seconds);
    void runFor(double seconds);
    double time() { return world().time().time; }

private:
    std::string scenePath_;
    std::string prefsPath_;
    std::unique_ptr<GameSession> session_;
};

}  // namespace glyph::game::testing
