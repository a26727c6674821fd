// The player's runner crossing the finish line: arrival order decides the race, the runner stops
// with its finish animation, the crown takes its end state and the race manager's end sequence
// takes over on the next frame.
#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track_follower.h"
#include "game/frontend/canvasmanager.h"
#include "game/opponents/standings.h"
#include "game/race/camera_follow.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {
constexpr float kFinishTimeScale = 0.3f;
constexpr float kWinnerFollowSpeed = 4.2f;

// Every sound source on the celebration object itself.
void silence(GameObject& object) {
    for (AudioSource* source : object.getComponents<AudioSource>()) source->setEnabled(false);
}
}  // namespace

void running::reachFinish() {
    GameManager& gm = *GameManager::Instance;
    if (gm.extraCam) {
        Camera& camera = need(Camera::main(world()), "the main camera");
        need(camera.gameObject().getComponent<CameraFollow>(), "the main camera's CameraFollow").setEnabled(false);
    }
    a1->setInteger("animno", gm.animNo);
    world().remove(*smokeEffect);
    over = true;
    world().setTimeScale(kFinishTimeScale);
    gm.gameEnd = true;
    canvasmanager::Instance->distanceMeter->setActive(false);

    const int arrivedBefore = endd->rank;
    endd->rank = arrivedBefore + 1;
    if (arrivedBefore != 0) {
        gm.KingScript->gameObject().setActive(false);
        gm.loose = true;
        sF->followSpeed = 0;
        a1->setTrigger("sad");
    } else {
        gm.KingScript->gameObject().setActive(true);
        rd->useGravity = false;
        sF->followX = sF->followY = sF->followZ = true;
        sF->followSpeed = kWinnerFollowSpeed;
        a1->setTrigger(gm.boat ? "swimend" : "ending");
        King->over = true;   // the crown stays on its present wearer
        if (canvasmanager::sfx) silence(*gm.popEffect);
        gm.popEffect->setActive(true);
    }
    idel = false;
    speedeffect->setActive(true);
    setEnabled(false);   // delayed calls already scheduled still run
}

}  // namespace glyph::game
