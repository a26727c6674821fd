// The opponent's special sequences: stepping stones and boat, the water below the stones, the
// shark ride, the eagle ride, and the drop with its landing. Each runs from the opponent's
// trigger-entry dispatch before its outcome step.
//
// Not written yet: until they are, an opponent passes through these volumes without a stunt
// (its outcome step still runs).
#include "game/opponents/ai.h"

namespace glyph::game {

void AI::stoneStartReaction(Collider&) {}
void AI::stoneEndReaction(Collider&) {}
void AI::dieReaction(Collider&) {}
void AI::sharkStartReaction(Collider&) {}
void AI::eagleReaction(Collider&) {}
void AI::eagleObsReaction(Collider&) {}
void AI::eagleEndReaction(Collider&) {}
void AI::fallReaction(Collider&) {}
void AI::groundReaction(Collider&) {}

}  // namespace glyph::game
