// The player's special sequences across several volumes: stepping stones and the boat ride, the
// shark ride, the eagle ride, and the drop with its landing. Each runs from the trigger-entry
// dispatch, after the boost end and before the sign-board failure; a missing part of the level
// (a row without its `stoneobs`, a ride volume without its data) stops the reaction there.
#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/track/track_follower.h"
#include "game/obstacles/animals.h"
#include "game/obstacles/falling.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {
constexpr float kBoatStartSpeed = 1.9f;
constexpr float kSharkStartSpeed = 2;
constexpr float kEagleTimeScale = 0.5f;
constexpr float kEagleHoldSpeed = 4;
constexpr float kEagleFastHoldSpeed = 15;   // the second ride variant (birdNo 1)
constexpr float kEagleSitSpeed = 15;
constexpr float kEagleFlySpeed = 7;
constexpr float kEagleLetGoSpeed = 9;
constexpr float kDropSpeed = 9;
constexpr int kPlayerLane = 1;

GameManager& manager() { return *GameManager::Instance; }

eagleScript& eagleOf(const Ref<Animator>& birdAnim) {
    return need(birdAnim->gameObject().getComponent<eagleScript>(), "the eagle's eagleScript");
}
}  // namespace

// ----------------------------------------------------------------------------------------------
// Stepping stones and the boat ride

void running::stoneStartReaction(Collider& other) {
    GameObject& volume = other.gameObject();
    if (manager().boat) {
        boatObj = need(volume.child(0), "the boat (the volume's first child)").self();
        sF->followSpeed = kBoatStartSpeed;
        a1->setTrigger("boatstart");
        invoke("stopanim", 1);
        invoke("speedup", 2.38f);
        invoke("Boatparentmethod", 1);
        return;
    }
    need(volume.getComponent<stoneobs>(), "the row's stoneobs").strt = true;
    stone = true;
    rd->useGravity = true;
}

void running::stoneEndReaction(Collider&) {
    if (manager().boat) {
        boatObj->transform().setParent(nullptr);   // the boat stays where it is
        sF->followSpeed = kRunSpeed;
        stone = false;
        a1->setTrigger("boatend");
        a1->speed = 1;
        return;
    }
    sF->followSpeed = kRunSpeed;
    stone = false;
    a1->setBool("speedrun", false);
}

void running::dieReaction(Collider& other) {
    if (rockKill) return;   // one fall at a time
    rockKill = true;
    a1->setBool("falldeath", true);
    a1->setBool("speedrun", false);
    rd->useGravity = false;
    stone = false;
    sF->setEnabled(false);
    sF->followSpeed = 0;
    GameObject& row = need(other.gameObject().parent(), "the row of stones over the water");
    startRoutine(RockRespawn(need(row.getComponent<stoneobs>(), "the row's stoneobs").respawnPos));
}

void running::Boatparentmethod() {
    boatObj->transform().setParent(&transform());
    stone = true;
}

// ----------------------------------------------------------------------------------------------
// The shark ride

void running::sharkStartReaction(Collider&) {
    sF->followSpeed = kSharkStartSpeed;
    a1->setTrigger("sharkstart");
    invoke("speedup", 1.2f);
    invoke("SharkMethod", 1.2f);
}

void running::sharkEndReaction(Collider&) {
    sF->followSpeed = kSharkStartSpeed;
    a1->setTrigger("boatend");
    invoke("speedup", 1);
    invoke("SharkEndMethod", 0.01f);
}

// The shark comes under the runner and the model sits on it; both keep their world poses.
void running::SharkMethod() {
    GameObject& shark = *manager().shark;
    shark.transform().setParent(&transform());
    modelanim->transform().setParent(&shark.transform());
    need(shark.getComponent<Animator>(), "the shark's Animator").setEnabled(true);
}

void running::SharkEndMethod() {
    GameObject& shark = *manager().shark;
    modelanim->transform().setParent(&transform());
    shark.transform().setParent(nullptr);
    need(shark.getComponent<Animator>(), "the shark's Animator").setEnabled(false);
}

// ----------------------------------------------------------------------------------------------
// The eagle ride

void running::eagleReaction(Collider& other) {
    world().setTimeScale(kEagleTimeScale);
    sF->followX = false;
    sF->followY = false;
    eagelY = need(other.gameObject().getComponent<eagleObs>(), "the volume's eagleObs").yValue;
    sF->motionOffset = {0, eagelY};
    log("Eagle Method");
    sF->followSpeed = kEagleHoldSpeed;
    a1->setTrigger("eagle");
    invoke("speedup", 1);
    invoke("eagleMethod", 1);
    eagleOf(birdAnim).start = true;
    a1->setInteger("birno", birdNo);
    if (birdNo == 1) sF->followSpeed = kEagleFastHoldSpeed;
}

void running::eagleObsReaction(Collider&) {
    sF->followSpeed = kEagleSitSpeed;
    birdAnim->setTrigger("isSitting");
    invoke("EagleSpeed", 0.8f);
}

void running::eagleEndReaction(Collider& other) {
    startRoutine(yvalueMethod(other.gameObject().self()));
    sF->followX = true;
    sF->followY = false;
    eagleOf(birdAnim).end = true;
    log("EagleEnd");
    sF->followSpeed = kEagleLetGoSpeed;
    rd->isKinematic = false;
    a1->setBool("eagelEnd", true);
}

void running::EagleSpeed() {
    sF->followSpeed = kEagleFlySpeed;
    birdAnim->setBool("isFlying", true);
    birdAnim->setBool("isSitting", false);
}

void running::eagleMethod() {
    world().setTimeScale(1);
    rd->isKinematic = true;
}

// Two seconds after letting go the runner takes the height of the end volume again.
Routine running::yvalueMethod(Ref<GameObject> other) {
    co_await wait(2);
    sF->followY = true;
    eagelY = need(other->getComponent<eagleObs>(), "the end volume's eagleObs").yValue;
    sF->motionOffset = {0, eagelY};
    a1->setBool("eagelEnd", false);
}

// ----------------------------------------------------------------------------------------------
// Drops and landings

void running::fallReaction(Collider& other) {
    GameObject& volume = other.gameObject();
    sF->followSpeed = kDropSpeed;
    a1->setTrigger("fall");
    sF->followY = false;
    sF->followX = false;
    const fallobsScript& drop = need(volume.getComponent<fallobsScript>(), "the volume's fallobsScript");
    sF->motionOffset = {drop.motionXValue.at(kPlayerLane), drop.motionyValue};
    const int number = stuntNumberOf(volume);
    log("Stunt no Is " + std::to_string(number));
    a1->setInteger("stuntno", number);
    zoomout = true;
    if (drop.Dir != directions::Diff) return;
    sF->followSpeed = 0;
    movedirectionBool = true;
    moveDirPos = drop.movePos.at(kPlayerLane);
    respawnPos = drop.respawnPos;
}

void running::groundReaction(Collider&) {
    if (movedirectionBool) sF->setPercent(respawnPos);
    sF->followX = true;
    sF->followSpeed = kDropSpeed;
    movedirectionBool = false;
    a1->setTrigger("ground");
    invoke("enableMotion", 0.5f);
    zoomout = false;
}

void running::enableMotion() { sF->followY = true; }

}  // namespace glyph::game
