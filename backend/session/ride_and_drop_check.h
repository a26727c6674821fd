#pragma once
// The level checker's rules for the special obstacles: the stepping stones and the boats, the
// shark, the eagle, the drops, the bears, the ball boards and the small props. Each rule names
// what the runners' reactions or the obstacle's own behaviour will read and the level lacks:
// a ride volume without its data, a runner without its eagle or shark, a stone without its
// behaviour, a ball board without its group.
#include <vector>

namespace glyph {

class GameObject;
struct LevelFault;

// Adds the faults of the special obstacles among `objects` (every object of the level,
// depth-first in file order) to `faults`.
void checkSpecialObstacles(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults);

}  // namespace glyph
