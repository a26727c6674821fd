#include "game/opponents/punch_obstacle.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/physics/rope.h"
#include "game/frontend/canvasmanager.h"
#include "game/race/game_manager.h"

namespace glyph::game {

// --- punchObs ------------------------------------------------------------------------------

void punchObs::onTriggerEnter(Collider& other) { startRoutine(shatter(other.transform().position())); }

namespace {
// The end of a shatter, run by the race manager: the pane is gone by then.
Routine cleanUpShatter(Ref<AudioSource> sound, Ref<GameObject> effect) {
    co_await wait(punchObs::kCleanUpDelay);
    if (AudioSource* s = sound.get()) s->setEnabled(false);
    if (GameObject* e = effect.get()) e->world().remove(*e);
}
}  // namespace

Routine punchObs::shatter(glm::vec3 at) {
    co_await wait(kShatterDelay);
    // A second runner's entry in the same frame as the first wakes here too: one shatter only.
    if (gameObject().removalPending()) co_return;
    GameManager& gm = *GameManager::Instance;
    log("glass shattered: " + gameObject().name());
    // With sound effects switched off the glass breaks without a sound.
    if (!canvasmanager::sfx) gm.glassSound->setEnabled(true);
    const GameObject& look = *glassEffect;
    GameObject& effect = world().spawn(look, at, look.transform().rotation());
    world().remove(gameObject());
    gm.startRoutine(cleanUpShatter(gm.glassSound, effect.self()));
}

// --- RotateObject --------------------------------------------------------------------------

void RotateObject::awake() {
    levelwinpanel = need(world().find("LevelWinPanel"), "the object \"LevelWinPanel\"").self();
    levelno = world().sceneIndex();
    GameObject& rope = need(world().find("Rope"), "the object \"Rope\"");
    ropeParent = rope.self();
    // The rope may come after this object in the scene: it is wound before its pieces are read.
    need(rope.getComponent<Rope>(), "the Rope on \"Rope\"").wind();
    cubepose.clear();
    for (GameObject* piece : rope.children())
        cubepose.push_back(need(piece->getComponent<RopePiece>(), "a RopePiece on every child of \"Rope\"").backEnd());
    CubeTransform.clear();
    for (size_t i = 0; i < cubepose.size(); ++i) {
        GameObject& marker = world().spawn(*spawner, cubepose[i], glm::quat(1, 0, 0, 0));
        marker.transform().setParent(&transform());
        marker.setName("Cubes" + std::to_string(i));
        CubeTransform.push_back(marker.self());
    }
    totalno = static_cast<int>(cubepose.size());
    levelwinpanel->setActive(false);
}

// The pieces still on the rope: one taken off this frame is no longer counted, though its
// removal takes effect only at the end of the frame.
int RotateObject::piecesOnRope() const {
    int n = 0;
    for (GameObject* piece : ropeParent->children())
        if (!piece->removalPending()) ++n;
    return n;
}

void RotateObject::update() {
    int lastCount = piecesOnRope();
    updateMarkers(lastCount);
    if (lastCount == 1 && !levelcompleted) {
        levelcompleted = true;
        log("Level Completed");
        levelwinpanel->setActive(true);
    }
    dragToTurn();
}

// Markers go from the front of the list: when several wraps come off at once, one bursts in this
// frame and the rest catch up over the next frames.
void RotateObject::updateMarkers(int& lastCount) {
    for (int i = 0; i < totalno; ++i) {
        lastCount = piecesOnRope();
        if (i < lastCount) {
            CubeTransform.at(static_cast<size_t>(i))->setActive(true);
            continue;
        }
        burstFrontMarker();
    }
}

void RotateObject::burstFrontMarker() {
    GameObject& front = *CubeTransform.front();
    const glm::vec3 at = front.transform().position();
    for (const Ref<GameObject>* effect : {&Coineffect, &StarEffect}) {
        const GameObject& look = **effect;
        world().remove(world().spawn(look, at, look.transform().rotation()), kEffectLife);
    }
    world().remove(front);
    --totalno;
    CubeTransform.erase(CubeTransform.begin());
    if (!CubeTransform.empty()) {
        if (GameObject* next = CubeTransform.front().get()) log(next->name());
    }
}

// A press turns nothing until it has been held past the threshold, so a tap never nudges it.
void RotateObject::dragToTurn() {
    const Pointer& pointer = Pointer::of(world());
    const float dt = world().deltaTime();
    if (pointer.held()) {
        timer += dt;
        if (timer > threshold) {
            dragging = true;
            const float pitch = verticalSpeed * dt * pointer.axisY();
            const float yaw = -(horizontalSpeed * dt * pointer.axisX());
            transform().rotate({pitch, yaw, 0}, true);
        }
    }
    if (pointer.released()) {
        timer = 0;
        dragging = false;
    }
}

void RotateObject::retrylevel() { world().loadScene(levelno); }

void RotateObject::reflect(Reflect<RotateObject>& r) {
    r.findsByName("Rope", "the rope the puzzle unwinds").findsByName("LevelWinPanel", "the puzzle's win panel");
    r.summary("the rope-unwind puzzle: dragging turns the spool; each freed wrap bursts, and the last one wins");
    r.field("ropeParent", &RotateObject::ropeParent).note("\"Rope\": its children are the wraps")
        .field("cubepose", &RotateObject::cubepose)
        .field("spawner", &RotateObject::spawner).required("the wraps' marker")
        .field("CubeTransform", &RotateObject::CubeTransform)
        .field("totalno", &RotateObject::totalno)
        .field("levelcompleted", &RotateObject::levelcompleted)
        .field("levelno", &RotateObject::levelno)
        .field("levelwinpanel", &RotateObject::levelwinpanel)
        .field("horizontalSpeed", &RotateObject::horizontalSpeed).unit("degrees per unit of finger movement per second", "yaw of a drag")
        .field("verticalSpeed", &RotateObject::verticalSpeed).unit("degrees per unit of finger movement per second", "pitch of a drag")
        .field("timer", &RotateObject::timer).unit("seconds", "how long the finger has been down")
        .field("threshold", &RotateObject::threshold).range(0, 10, "seconds", "hold time before a drag turns the spool")
        .field("dragging", &RotateObject::dragging)
        .field("Coineffect", &RotateObject::Coineffect).required("a freed wrap's coin burst")
        .field("StarEffect", &RotateObject::StarEffect).required("a freed wrap's star burst")
        .method("retrylevel", &RotateObject::retrylevel);
}

// --- RopeIgnoreLayerResetter ---------------------------------------------------------------

void RopeIgnoreLayerResetter::awake() { gameObject().setLayer(kIgnoredByRays); }

GLYPH_COMPONENT(punchObs);
GLYPH_COMPONENT(RotateObject);
GLYPH_COMPONENT(RopeIgnoreLayerResetter);

}  // namespace glyph::game
