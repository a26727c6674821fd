#pragma once
// Level-checker rules for the roadside and ride obstacles and the bonus puzzle, kept apart from
// the race rules in level_check.cpp: pole boards (their shape, pictures and meshes), zipline
// segments (their volume), glass panes (the race manager's glass sound) and the rope puzzle
// ("Rope", "LevelWinPanel"). The references each behaviour needs are declared beside its fields.
#include <string>
#include <vector>

#include "backend/session/level_check.h"

namespace glyph {

class GameObject;

// A scene whose play is the rope puzzle rather than a race.
bool isPuzzleScene(const std::vector<GameObject*>& objects);
std::vector<LevelFault> checkPuzzleScene(const std::vector<GameObject*>& objects);

// Faults of the pole boards, zipline segments and glass panes among `objects` (depth-first, in
// file order), appended to `faults`.
void checkRoadsideAndRides(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults);

}  // namespace glyph
