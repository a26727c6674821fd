// What an opponent does on entering an obstacle volume: the stunt of the volume's tag, then the
// outcome of its drawn decision when the volume is a sign board. The rows mirror the player's
// stunts so the three runners perform side by side; where the opponent differs, the row says so.
#include <array>
#include <optional>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/opponents/ai.h"
#include "game/opponents/standings.h"

namespace glyph::game {

namespace {

constexpr float kRunSpeed = 5;
constexpr float kPassRearm = 0.5f;   // a pass arms the next decision this much later
constexpr float kTurn = 90;          // degrees per heading marker

// How a stunt sets the opponent's own `speed` (which moves it only on levels without a track).
enum class OwnSpeed { Keep, Value, PlaybackSpeed };

struct DelayedCall {
    std::string_view method;
    float delay;
};

struct StuntRow {
    std::string_view tag;
    std::optional<float> follow;     // follow speed on entry; none leaves it as it is
    OwnSpeed ownSpeed = OwnSpeed::Keep;
    float speedValue = 0;
    std::string_view trigger;        // animation trigger fired on entry
    std::string_view boolTrue;       // or an animation bool set true instead
    std::string_view logLine;        // written after the animation parameter
    std::array<DelayedCall, 3> calls{};
};

constexpr std::nullopt_t kKeep = std::nullopt;

// Every ordinary stunt of the opponent. Rows marked "differs" are not the player's values.
const std::array<StuntRow, 31> kStunts{{
    {"godown", 6.0f, OwnSpeed::Keep, 0, "godown", {}, {}, {{{"stopanim", 1.2f}, {"speedup", 1.8f}}}},
    {"seastone", 7.0f, OwnSpeed::Keep, 0, "seastone", {}, {}, {{{"stopanim", 3.5f}, {"speedup", 2.0f}, {"speedup", 4.2f}}}},
    {"left", kKeep, OwnSpeed::Value, 5, "left", {}, "1", {}},
    {"right", kKeep, OwnSpeed::Value, 5, "right", {}, {}, {}},
    {"roll", 2.6f, OwnSpeed::Keep, 0, "roll", {}, {}, {{{"speedup", 1.0f}}}},
    {"highjump", 6.0f, OwnSpeed::Keep, 0, "highjump", {}, {}, {{{"stopanim", 1.95f}, {"speedup", 2.38f}}}},
    {"flyjump", 1.65f, OwnSpeed::Keep, 0, "flyjump", {}, {}, {{{"stopanim", 1.2f}, {"speedup", 2.0f}}}},
    // differs: no slow-down marker for opponents
    {"forcejump", 6.0f, OwnSpeed::Keep, 0, "forcejump", {}, {}, {{{"superfastAnim", 0.7f}, {"stopanim", 2.0f}, {"speedup", 2.9f}}}},
    {"jumpdown", 6.0f, OwnSpeed::Keep, 0, "jumpdown", {}, {}, {{{"stopanim", 1.4f}, {"speedup", 2.1f}}}},
    {"deadjump", kKeep, OwnSpeed::Value, 3.185f, "deadjump", {}, {}, {{{"speedup", 2.267f}}}},
    {"runjump", kKeep, OwnSpeed::Value, 5, "runjump", {}, {}, {{{"speedup", 1.2f}}}},
    // differs: back to running after 2 s
    {"stonejump", 6.0f, OwnSpeed::Keep, 0, "stonejump", {}, {}, {{{"speedup", 2.0f}}}},
    // differs: the follow speed is kept, the own speed follows the animation
    {"framejump", kKeep, OwnSpeed::PlaybackSpeed, 0, "framejump", {}, {}, {{{"speedup", 2.2f}}}},
    {"flip2", kKeep, OwnSpeed::PlaybackSpeed, 0, "flip2", {}, {}, {{{"speedup", 2.2f}}}},
    {"sliderbig", 7.0f, OwnSpeed::Keep, 0, "sliderbig", {}, {}, {{{"stopanim", 4.1f}, {"speedup", 4.4f}}}},
    {"sliderbigend", 7.0f, OwnSpeed::Keep, 0, "sliderbigend", {}, {}, {{{"speedup", 4.0f}}}},
    {"rope", 2.0f, OwnSpeed::Keep, 0, "rope", {}, {}, {{{"speedup", 0.2f}}}},
    {"jumprope", 1.0f, OwnSpeed::Keep, 0, "rope", {}, {}, {{{"speedup", 0.6f}}}},
    {"dive", 4.0f, OwnSpeed::Keep, 0, "dive", {}, {}, {{{"speedup", 1.0f}}}},
    {"downbar", 4.0f, OwnSpeed::Keep, 0, "backsprint", {}, {}, {{{"speedup", 1.533f}}}},
    {"sprint", 2.0f, OwnSpeed::Keep, 0, "sprint", {}, {}, {{{"speedup", 2.133f}}}},
    {"kick", kKeep, OwnSpeed::Value, 2.672f, "kick", {}, {}, {{{"speedup", 2.767f}}}},
    // differs: a longer stop at the punch
    {"punch", 1.0f, OwnSpeed::Keep, 0, "punch", {}, {}, {{{"punchanim", 1.8f}, {"speedup", 2.2f}}}},
    {"glass", 6.0f, OwnSpeed::Keep, 0, "glass", {}, {}, {{{"stopanim", 1.0f}, {"speedup", 2.5f}}}},
    // differs: slower through the sty
    {"sty", 0.7f, OwnSpeed::Keep, 0, "sty", {}, {}, {{{"speedup", 1.2f}}}},
    // differs: the own speed is set too
    {"oru", kKeep, OwnSpeed::Value, 5, "oru", {}, {}, {}},
    {"stable", 1.5f, OwnSpeed::Keep, 0, {}, "stable", {}, {{{"speedup", 4.0f}, {"SideWalk", 4.0f}}}},
    {"swinend", 4.0f, OwnSpeed::Keep, 0, "swimend", {}, {}, {{{"speedup", 1.0f}}}},
    {"bearhunt", 0.0f, OwnSpeed::Keep, 0, "bearhunt", {}, {}, {{{"speedup", 2.267f}}}},
    {"sharkhang", 2.0f, OwnSpeed::Keep, 0, "sharkhang", {}, {}, {{{"speedup", 1.0f}}}},
    {"sharkswing", 2.0f, OwnSpeed::Keep, 0, "sharkswing", {}, {}, {}},
}};

const StuntRow* findStunt(std::string_view tag) {
    for (const StuntRow& row : kStunts)
        if (row.tag == tag) return &row;
    return nullptr;
}

}  // namespace

bool AI::onSignBoardLayer(const GameObject& object) {
    return object.layer() == kUnsolvedSignLayer || object.layer() == kSolvedSignLayer;
}

void AI::onTriggerEnter(Collider& other) {
    // No finish check and no boost here: the opponent reacts to every volume, also after it
    // has finished. A reaction that fails on a missing reference skips the outcome step too.
    GameObject& volume = other.gameObject();
    const std::string tag = volume.tag;
    if (!runStunt(tag)) runSpecial(tag, other);
    carryOutDecision(volume);
}

bool AI::runStunt(const std::string& tag) {
    if (tag == "leftai" || tag == "rightai") {
        rotvalue += tag == "leftai" ? -kTurn : kTurn;
        return true;
    }
    const StuntRow* row = findStunt(tag);
    if (!row) return false;
    if (row->follow) sF->followSpeed = *row->follow;
    if (row->ownSpeed == OwnSpeed::Value) speed = row->speedValue;
    if (row->ownSpeed == OwnSpeed::PlaybackSpeed) speed = a1->speed;
    if (!row->trigger.empty()) a1->setTrigger(std::string(row->trigger));
    if (!row->boolTrue.empty()) a1->setBool(std::string(row->boolTrue), true);
    if (!row->logLine.empty()) log(std::string(row->logLine));
    for (const DelayedCall& call : row->calls)
        if (!call.method.empty()) invoke(std::string(call.method), call.delay);
    return true;
}

std::vector<std::string> AI::reactionTags() {
    std::vector<std::string> tags{"leftai", "rightai"};
    for (const StuntRow& row : kStunts) tags.emplace_back(row.tag);
    for (const char* special : {"stonestart", "stoneend", "die", "sharkstart", "eagle", "eagleobs", "eagleEnd", "fall",
                                "ground", "ending"})
        tags.emplace_back(special);
    return tags;
}

bool AI::runSpecial(const std::string& tag, Collider& other) {
    if (tag == "stonestart") stoneStartReaction(other);
    else if (tag == "stoneend") stoneEndReaction(other);
    else if (tag == "die") dieReaction(other);
    else if (tag == "sharkstart") sharkStartReaction(other);
    else if (tag == "eagle") eagleReaction(other);
    else if (tag == "eagleobs") eagleObsReaction(other);
    else if (tag == "eagleEnd") eagleEndReaction(other);
    else if (tag == "fall") fallReaction(other);
    else if (tag == "ground") groundReaction(other);
    else if (tag == "ending") reachFinish();
    else return false;
    return true;
}

void AI::reachFinish() {
    speed = 0;
    run = false;
    if (endd->reached() == 1) {
        // The winner keeps its follow speed and runs on through the finish.
        a1->setTrigger("ending");
        return;
    }
    sF->followSpeed = 0;
    a1->setTrigger("sad");
    log("here");
}

void AI::carryOutDecision(GameObject& volume) {
    if (!onSignBoardLayer(volume)) return;
    if (doit) {
        makedes = false;
        invoke("animfinish", kPassRearm);
        return;
    }
    killtheplayer();
}

// --- stunt methods, scheduled by name ------------------------------------------------------

void AI::speedup() { sF->followSpeed = kRunSpeed; }
void AI::stopanim() { sF->followSpeed = 1; }
void AI::punchanim() { sF->followSpeed = 0; }
void AI::superfastAnim() { sF->followSpeed = 10; }
void AI::SideWalk() { a1->setBool("stable", false); }
void AI::enableMotion() { sF->followY = true; }

void AI::Boatparentmethod() {
    boatObj->transform().setParent(&transform(), true);
    sF->followSpeed = world().random().range(3.8f, 4.5f);
}

void AI::SharkMethod() {
    sharkObj->transform().setParent(&transform(), true);
    modelanim->transform().setParent(&sharkObj->transform(), true);
    need(sharkObj->getComponent<Animator>(), "the shark's Animator").setEnabled(true);
    sF->followSpeed = kRunSpeed;
}

void AI::EagleSpeed() {
    sF->followSpeed = kRunSpeed;
    birdAnim->setBool("isFlying", true);
    birdAnim->setBool("isSitting", false);
}

}  // namespace glyph::game
