// The player's special sequences across several volumes: stepping stones and the boat ride, the
// shark ride, the eagle ride, and the drop with its landing.
//
// Placeholders for now: these volumes are dispatched by the trigger-entry handler, and the
// delayed calls exist so levels that schedule them load; the sequences themselves come next.
#include "engine/anim/animator_component.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/track/track_follower.h"
#include "game/race/running.h"

namespace glyph::game {

void running::stoneStartReaction(Collider&) {}
void running::stoneEndReaction(Collider&) {}
void running::dieReaction(Collider&) {}
void running::sharkStartReaction(Collider&) {}
void running::eagleReaction(Collider&) {}
void running::eagleObsReaction(Collider&) {}
void running::eagleEndReaction(Collider&) {}
void running::fallReaction(Collider&) {}
void running::groundReaction(Collider&) {}

void running::Boatparentmethod() {}
void running::SharkMethod() {}
void running::SharkEndMethod() {}
void running::EagleSpeed() {}
void running::eagleMethod() {}
void running::enableMotion() {}

// The end of the shark ride is an ordinary row: the model goes back under the runner just after.
void running::sharkEndReaction(Collider&) {
    sF->followSpeed = 2;
    a1->setTrigger("boatend");
    invoke("speedup", 1);
    invoke("SharkEndMethod", 0.01f);
}

Routine running::yvalueMethod(Ref<GameObject>) { co_return; }

}  // namespace glyph::game
