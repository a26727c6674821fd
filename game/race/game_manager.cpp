/*
 * Holds the shared state of a race and plays its ending. awake() publishes the instance and
 * settles the opponents' model list, then start() finds the runner, the camera and the crown that
 * the glides and other behaviours reach through this object. update() waits for gameEnd; from then
 * on it moves the camera every frame toward the win or lose viewpoint, chosen by loose, while stop
 * lets the panel open only once. The rating and marker methods stand apart from that path and
 * spawn short-lived copies of the templates in namelist.
 */
#include "game/race/game_manager.h"

#include <glm/geometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/services/prefs_store.h"
#include "game/frontend/canvasmanager.h"
#include "game/opponents/standings.h"

namespace glyph::game {

namespace {
constexpr float kLoseGlideSpeed = 6;    // units per second of game time
constexpr float kWinGlideSpeed = 10;
// Units from the viewpoint at which the glide counts as finished and the panel may open.
constexpr float kArrived = 0.1f;
constexpr float kPopUpLife = 1.5f;       // rating pop-ups and the wrong marker
constexpr float kGoodDistance = 13;      // a board solved this far ahead gets the best pop-up
constexpr float kFairDistance = 10;
const glm::vec3 kWrongMarkerOffset{0, 1.25f, -0.5f};

// Moves the camera toward a viewpoint and turns it to the runner; true once it is there.
bool glideCamera(GameObject& camera, const GameObject& viewpoint, const GameObject& runner, float step) {
    Transform& cam = camera.transform();
    const glm::vec3 target = viewpoint.transform().position();
    cam.setPosition(moveTowards(cam.position(), target, step));
    // Aimed after the move, so the view fits the new position; a runner still moving stays in
    // view.
    cam.lookAt(runner.transform().position());
    return glm::distance(cam.position(), target) < kArrived;
}
}  // namespace

Ref<GameManager> GameManager::Instance = Ref<GameManager>::named("GameManager.Instance");

void GameManager::awake() {
    // The first manager to wake keeps the slot while its reference holds; a later one does not
    // replace it.
    if (!Instance) Instance = refTo(this);
    // A value of -1 stands for no choice: it is not logged and removes no opponent. Removing an
    // entry moves the later ones down, so with choice 2 of five models, numbers 3 and 4 become 2
    // and 3 in aIPrefabs, while charcterPrefabs keeps its numbering.
    charNo = world().service<PrefsStore>().getInt("char", 0);
    // Said once for every reader of the stored choice: each of them ignores such a value.
    if (charNo < -1 || charNo >= static_cast<int>(charcterPrefabs.size()))
        log("char " + std::to_string(charNo) + " names no character of this level; ignored");
    // No opponent wears the player's character. A stored choice that is no index of the list
    // (a damaged or hand-edited store) removes nothing rather than reading past the end.
    if (charNo >= 0 && charNo < static_cast<int>(aIPrefabs.size()))
        aIPrefabs.erase(aIPrefabs.begin() + charNo);
}

void GameManager::start() {
    // The win ending lowers the time scale to 0.7 or 0.2, so a race begins by setting full speed.
    world().setTimeScale(1);
    playerPos = need(world().find("aj"), "the object \"aj\"").self();
    cameraPos = need(Camera::main(world()), "the main camera").gameObject().self();
    KingScript = refTo(&need(world().findObjectOfType<king>(), "the crown (king)"));
    // The crown stays hidden until running::startGlide() ends; that code reaches it through
    // KingScript, which therefore has to be set here first.
    KingScript->gameObject().setActive(false);
    popEffect->setActive(false);
    glassSound = gameObject().ref<AudioSource>();
    glassSound->setEnabled(false);
}

void GameManager::update() {
    if (changetime) world().setTimeScale(0.7f);
    if (!gameEnd) return;
    // The value of loose must be settled by the time gameEnd is set, because a single frame in
    // winGlide() already schedules a slow-motion call.
    if (loose)
        loseGlide();
    else
        winGlide();
    log("MoveCamera");
}

void GameManager::loseGlide() {
    const bool arrived = glideCamera(*cameraPos, *loosePos, *playerPos, kLoseGlideSpeed * world().deltaTime());
    // The glide goes on after arrival and keeps the camera on the runner, so without stop the fail
    // panel would be requested again every frame.
    if (arrived && !stop) {
        canvasmanager::Instance->levelFail();
        stop = true;
    }
}

void GameManager::winGlide() {
    // Scheduled on every frame of the won ending, so from half a second after the finish the
    // slow motion keeps coming back, even over the 0.7 held once the panel shows.
    invoke("SlowMo", 0.5f);
    // The step follows game time: at the 0.2 scale of SlowMo() the camera covers 2 units per
    // second instead of 10.
    const bool arrived = glideCamera(*cameraPos, *lastPos, *playerPos, kWinGlideSpeed * world().deltaTime());
    if (arrived && !stop) {
        stop = true;
        canvasmanager::Instance->winpanel->setActive(true);
        canvasmanager::Instance->coineffects->setActive(true);
        changetime = true;
    }
}

void GameManager::SlowMo() { world().setTimeScale(0.2f); }
// The value is a fraction of the whole track that running::RespawnDistance() subtracts: a runner
// at 0.400 goes back to 0.375 here, or to 0.385 after changeNormal(). running::revealSign()
// overwrites it at the next board whose takerespawnPos is false.
void GameManager::changePosMethod() { respawnDis = 0.025; }
void GameManager::changeNormal() { respawnDis = 0.015; }

void GameManager::nameMethod(float distance, glm::vec3 pos, Collider& colls) {
    GameObject& board = colls.gameObject();
    if (board.name() == "passed") return;   // each board is rated once
    // The name itself is the mark that the board was rated, so a lookup by its former name no
    // longer finds it.
    board.setName("passed");
    // Both limits belong to the better rating: 13 picks entry 0, 12.9 and 10 pick entry 1, and 9.9
    // picks entry 2.
    const Ref<GameObject>& chosen = distance >= kGoodDistance ? namelist[0]
                                    : distance >= kFairDistance ? namelist[1]
                                                                : namelist[2];
    const GameObject& popUp = *chosen;
    world().remove(world().spawn(popUp, pos, popUp.transform().rotation()), kPopUpLife);
}

void GameManager::WrongMethod(glm::vec3 pos) {
    const GameObject& marker = *namelist[3];
    // The marker takes its rotation from the close-up rating template, not its own, so turning
    // that template turns the marker too.
    const glm::quat facing = namelist[2]->transform().rotation();
    // The offset is added along the world axes, whichever way the board faces: a board at (2, 0,
    // 30) gets its marker at (2, 1.25, 29.5).
    world().remove(world().spawn(marker, pos + kWrongMarkerOffset, facing), kPopUpLife);
}

// SlowMo is registered under the same string that winGlide() passes to invoke(), so the two
// spellings belong together.
void GameManager::reflect(Reflect<GameManager>& r) {
    r.findsByName("aj", "the player's runner");
    r.summary("the race manager: start, rating pop-ups, the end glide, the win and lose panels, the shared templates");
    r.field("coinEffect", &GameManager::coinEffect).required("the effect spawned at a picked coin")
        .field("poleEffects", &GameManager::poleEffects).required("the effect of a collected pole board")
        .field("obsEffects", &GameManager::obsEffects).required("the effect of a revealed sign")
        .field("popEffect", &GameManager::popEffect).required("the celebration of a win")
        .field("playerPos", &GameManager::playerPos).note("the player's runner \"aj\", found at start")
        .field("cameraPos", &GameManager::cameraPos).note("the main camera, found at start")
        .field("lastPos", &GameManager::lastPos).required("the win viewpoint")
        .field("loosePos", &GameManager::loosePos).required("the lose viewpoint")
        .field("gameEnd", &GameManager::gameEnd).note("the player's runner has crossed the finish line")
        .field("stop", &GameManager::stop)
        .field("KingScript", &GameManager::KingScript)
        .field("namelist", &GameManager::namelist).required("the rating pop-ups, best (13 units or more), middle (10 to 13) and close-up, then the wrong marker")
        .field("respawnDis", &GameManager::respawnDis).range(0, 1, "of the whole track", "how far back a runner is set after failing at a sign board")
        .field("loose", &GameManager::loose).note("the race was lost")
        .field("animNo", &GameManager::animNo).note("the player's finish animation (its \"animno\" parameter)")
        .field("moveCam", &GameManager::moveCam).note("false while the start glide runs")
        .field("tutorialBool", &GameManager::tutorialBool).note("the tutorial step is done")
        .field("ballMethod", &GameManager::ballMethod).note("a ball level: solving a sign moves ball groups instead of animating an obstacle")
        .field("changetime", &GameManager::changetime)
        .field("polepresent", &GameManager::polepresent).note("a pole board is active: a wrong stroke shows no wrong marker")
        .field("glassSound", &GameManager::glassSound)
        .field("smokeEffect", &GameManager::smokeEffect).required("the runners' smoke")
        .field("charcterPrefabs", &GameManager::charcterPrefabs).required("the player's character models, by character number")
        .field("aIPrefabs", &GameManager::aIPrefabs).required("the opponents' character models, by character number")
        .field("normalchar", &GameManager::normalchar).required("the player's model before a character is chosen")
        .field("extraCam", &GameManager::extraCam).note("the main camera's CameraFollow stops as the player crosses the finish")
        .field("boat", &GameManager::boat).note("a boat and swim level")
        .field("charNo", &GameManager::charNo)
        .field("shark", &GameManager::shark).note("the shark the player rides (a level with a shark ride needs it)")
        .method("SlowMo", &GameManager::SlowMo)
        .method("changePosMethod", &GameManager::changePosMethod)
        .method("changeNormal", &GameManager::changeNormal);
}

GLYPH_COMPONENT(GameManager);

}  // namespace glyph::game
