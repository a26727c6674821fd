#pragma once
// A warning of the level checker: a sign board that something hides from the player's forward
// ray. The runner reveals a board when his 20-unit ray meets it, and the ray stops at the first
// collider in its way, so a coin line or a volume in his lane in the 20 units before a board keeps
// the sign hidden until he has run through it: warned of when that leaves less than the time a
// sign needs to be read and drawn (kSignReadableSeconds of running). The gates' own boards and
// volumes are left to the gates' spacing.
#include <vector>

#include "backend/session/level_check.h"

namespace glyph {

class GameObject;

// `objects` are every object of a loaded level, depth first. One warning per gate, on the first
// board of the player's lane that is hidden.
std::vector<LevelFault> blockedRayWarnings(const std::vector<GameObject*>& objects);

} // namespace glyph
