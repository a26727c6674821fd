#pragma once
// The level checker's rules for the character shop and the front end's texts:
//   - one character number means one character everywhere: the shop's items, its display
//     models and the race manager's two lists of character templates have the same length;
//   - every shop item's object name (its ownership key in the store) is its own, and none is
//     one of the store's fixed keys;
//   - a win panel whose button goes back to the first level (LoopMethod, which pays nothing)
//     does not promise coins.
#include <vector>

#include "backend/session/level_check.h"

namespace glyph {

class GameObject;

// Appends the faults of a level's objects (every object, depth-first in file order).
void checkShopAndTexts(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults);

} // namespace glyph
