#include "game/frontend/level_loader.h"

#include "engine/core/world.h"
#include "game/frontend/saved_progress.h"

namespace glyph::game {

// The stored level is trusted: the game only ever stores numbers of levels it has loaded.
void levelloader::awake() {
    levelNo = progress::levelNo(world().service<PrefsStore>());
    invoke("loadscene", kSplashSeconds);
}

void levelloader::loadscene() { world().loadScene(levelNo); }

void levelloader::reflect(Reflect<levelloader>& r) {
    r.field("levelNo", &levelloader::levelNo).method("loadscene", &levelloader::loadscene);
}

GLYPH_COMPONENT(levelloader);
GLYPH_COMPONENT(load);

}  // namespace glyph::game
