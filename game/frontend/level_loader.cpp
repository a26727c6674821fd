#include "game/frontend/level_loader.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/frontend/saved_progress.h"

namespace glyph::game {

void levelloader::awake() {
    PrefsStore& prefs = world().service<PrefsStore>();
    if (tutorialLevel > 0) progress::renumberForTutorial(prefs, tutorialLevel);
    levelNo = progress::levelNo(prefs);
    invoke("loadscene", kSplashSeconds);
}

// The game only ever stores numbers of levels it has loaded, but a damaged or hand-edited store
// (or a build with fewer levels) must not leave the player on the splash for good: such a number
// opens level 1.
void levelloader::loadscene() {
    if (levelNo < 1 || levelNo >= world().sceneCount()) {
        log("levelloader: stored level " + std::to_string(levelNo) + " is not in the build; opening level 1");
        levelNo = 1;
    }
    world().loadScene(levelNo);
}

void levelloader::reflect(Reflect<levelloader>& r) {
    r.summary("the loader scene's behaviour: opens the stored race 3 s after start");
    r.field("levelNo", &levelloader::levelNo).note("the build index to open, from the stored \"LevelNo\"")
        .field("tutorialLevel", &levelloader::tutorialLevel).note("the tutorial race's build index (0: none); a level stored before it existed is moved up past it")
        .method("loadscene", &levelloader::loadscene);
}

GLYPH_COMPONENT(levelloader);
GLYPH_COMPONENT(load);

}  // namespace glyph::game
