#include "game/props/ballmanager.h"

namespace glyph::game {

void ballmanager::reflect(Reflect<ballmanager>& r) {
    r.field("stopBall", &ballmanager::stopBall);
}

GLYPH_COMPONENT(ballmanager);

}  // namespace glyph::game
