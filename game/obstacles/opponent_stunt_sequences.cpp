// The opponent's special sequences: stepping stones and boat, the water below the stones, the
// shark ride, the eagle ride, and the drop with its landing. Each runs from the opponent's
// trigger-entry dispatch before its outcome step. The opponent does not rub: it crosses the
// stones at a steady follow speed of 2 and rides its own shark and its own eagle.
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/obstacles/animals.h"
#include "game/obstacles/falling.h"
#include "game/opponents/ai.h"
#include "game/race/game_manager.h"

namespace glyph::game {

namespace {
constexpr float kStoneSpeed = 2;
constexpr float kBoatStartSpeed = 1.9f;
constexpr float kRunSpeed = 5;
constexpr float kSharkStartSpeed = 1.8f;
constexpr float kEagleSitSpeed = 15;
constexpr float kEagleLetGoSpeed = 9;
constexpr float kDropSpeed = 9;

eagleScript& eagleOf(const Ref<Animator>& birdAnim) {
    return need(birdAnim->gameObject().getComponent<eagleScript>(), "the eagle's eagleScript");
}
}  // namespace

void AI::stoneStartReaction(Collider& other) {
    GameObject& volume = other.gameObject();
    sF->followSpeed = kStoneSpeed;
    if (GameManager::Instance->boat) {
        boatObj = need(volume.child(0), "the boat (the volume's first child)").self();
        sF->followSpeed = kBoatStartSpeed;
        a1->setTrigger("boatstart");
        invoke("stopanim", 1);
        invoke("speedup", 2.38f);
        invoke("Boatparentmethod", 1);
        return;
    }
    a1->setBool("speedrun", true);
    need(volume.getComponent<stoneobs>(), "the row's stoneobs").strt = true;
    rd->useGravity = true;
}

void AI::stoneEndReaction(Collider&) {
    if (GameManager::Instance->boat) {
        boatObj->transform().setParent(nullptr);
        sF->followSpeed = kRunSpeed;
        a1->setTrigger("boatend");
        a1->speed = 1;
        return;
    }
    sF->followSpeed = kRunSpeed;
    a1->setBool("speedrun", false);
}

// No guard against a second fall: each "die" volume entered starts its own set-back.
void AI::dieReaction(Collider& other) {
    a1->setBool("falldeath", true);
    a1->setBool("speedrun", false);
    rd->useGravity = false;
    sF->setEnabled(false);
    GameObject& row = need(other.gameObject().parent(), "the row of stones over the water");
    startRoutine(RockRespawn(need(row.getComponent<stoneobs>(), "the row's stoneobs").respawnPos));
}

void AI::sharkStartReaction(Collider&) {
    sF->followSpeed = kSharkStartSpeed;
    a1->setTrigger("sharkstart");
    invoke("speedup", 1.2f);
    invoke("SharkMethod", 1.2f);
}

void AI::eagleReaction(Collider&) {
    sF->followY = false;
    sF->followX = false;
    log("Eagle Method");
    sF->followSpeed = 0;
    a1->setTrigger("eagle");
    invoke("speedup", 1);
    eagleOf(birdAnim).start = true;
    rd->isKinematic = true;
}

void AI::eagleObsReaction(Collider&) {
    sF->followSpeed = kEagleSitSpeed;
    birdAnim->setTrigger("isSitting");
    invoke("EagleSpeed", 0.8f);
}

void AI::eagleEndReaction(Collider&) {
    eagleOf(birdAnim).end = true;
    log("EagleEnd");
    sF->followSpeed = kEagleLetGoSpeed;
    rd->isKinematic = false;
    a1->setTrigger("eagelEnd");
}

void AI::fallReaction(Collider& other) {
    GameObject& volume = other.gameObject();
    sF->followSpeed = kDropSpeed;
    a1->setTrigger("fall");
    sF->followY = false;
    sF->followX = false;
    const fallobsScript& drop = need(volume.getComponent<fallobsScript>(), "the volume's fallobsScript");
    const auto lane = static_cast<size_t>(posNo);
    sF->motionOffset = {drop.motionXValue.at(lane), drop.motionyValue};
    const int number = stuntNumberOf(volume);
    log("Stunt no Is " + std::to_string(number));
    a1->setInteger("stuntno", number);
    if (drop.Dir != directions::Diff) return;
    // Unlike the player, the opponent keeps running along the track while it is pulled aside.
    movedirectionBool = true;
    moveDirPos = drop.movePos.at(lane);
    respawnPos = drop.respawnPos;
}

void AI::groundReaction(Collider&) {
    if (movedirectionBool) sF->setPercent(respawnPos);
    sF->followX = true;
    sF->followSpeed = kDropSpeed;
    movedirectionBool = false;
    a1->setTrigger("ground");
    invoke("enableMotion", 0.5f);
}

}  // namespace glyph::game
