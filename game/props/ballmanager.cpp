/*
 * Registers a ball group component that holds one flag; the halting is left to code that reads it.
 */
#include "game/props/ballmanager.h"

namespace glyph::game {

void ballmanager::reflect(Reflect<ballmanager>& r) {
    r.summary("a ball group of a ball level: its balls roll until a ball board halts them");
    r.field("stopBall", &ballmanager::stopBall).note("the group's balls are halted");
}

GLYPH_COMPONENT(ballmanager);

}  // namespace glyph::game
