#pragma once
// Level-checker rules for the roadside and ride obstacles and the bonus puzzle, kept apart from
// the race rules in level_check.cpp: pole boards (their shape, pictures, meshes and animation),
// zipline segments (their hooks, their layer), glass panes (their effect, the race manager's
// glass sound) and the rope puzzle ("Rope", "LevelWinPanel", its templates).
#include <string>
#include <vector>

#include "backend/session/level_check.h"

namespace glyph {

class GameObject;

// A scene whose play is the rope puzzle rather than a race.
bool isPuzzleScene(const std::vector<GameObject*>& objects);
std::vector<LevelFault> checkPuzzleScene(const std::vector<GameObject*>& objects);

// A trigger volume that its own behaviour handles whatever its tag (a zipline segment).
bool volumeHandlesItself(const GameObject& volume);

// Faults of the pole boards, zipline segments and glass panes among `objects` (depth-first, in
// file order), appended to `faults`.
void checkRoadsideAndRides(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults);

}  // namespace glyph
