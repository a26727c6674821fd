#pragma once
// Building obstacles for the tests beside the race fixture's track: volumes, rows of stones,
// an eagle with its reach and end points, and entering a volume as the engine does.
#include <string>
#include <vector>

#include "game/obstacles/animals.h"
#include "game/obstacles/falling.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {

// A trigger volume on layer 8, away from the track unless it has a parent.
Collider& makeVolume(Race& race, const std::string& name, const std::string& tag, GameObject* parent = nullptr);

// Adds components to an object while it is switched off, so that `enabled` false holds from the
// start (a stone waits for its turn without its enable step having run).
template <class F>
void whileInactive(GameObject& o, F&& build) {
    o.setActive(false);
    build();
    o.setActive(true);
}

struct StoneRow {
    Collider* start = nullptr;            // the "stonestart" volume with the row's stoneobs
    game::stoneobs* row = nullptr;
    std::vector<game::DropStones*> stones;
    Collider* water = nullptr;            // the "die" volume, under a holder with the row's data
};
// `count` stones one unit apart, each going down to `valueY`; the row puts runners back at `respawnPos`.
StoneRow makeStoneRow(Race& race, int count, float valueY = -1, double respawnPos = 0.3);

struct Eagle {
    GameObject* bird = nullptr;
    game::eagleScript* script = nullptr;
    GameObject* reach = nullptr;
    GameObject* end = nullptr;
};
// An eagle 2 units above its reach point, its end point 6 units on; `follower` is the carried runner's.
Eagle makeEagle(Race& race, const std::string& name, TrackFollower& follower);

inline void enter(Race& race, const std::string& runner, Collider& volume) {
    race.world().sendTriggerEnter(race.object(runner), volume);
}

}  // namespace glyph::test
