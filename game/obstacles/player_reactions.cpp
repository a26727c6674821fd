// What the player's runner does on entering an obstacle volume: the boost end, the dispatch on
// the volume's tag (the stunt table, the coin, the special sequences, the finish) and the
// failure at a sign board that was not solved.
//
// A stunt only shapes the runner's progress with the follow speed and fires an animation
// parameter; its clip carries the look. The delayed calls that end a stunt are never cancelled,
// so a late call of an earlier stunt may override the speed of a later one.
#include <array>
#include <optional>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track_follower.h"
#include "game/race/game_manager.h"
#include "game/layers.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {

struct DelayedCall {
    const char* method;
    float delay;
};

// How the runner's own `speed` changes in a stunt row.
enum class OwnSpeed { Unchanged, Set, AnimationSpeed };

// One row of the stunt table: on entry the follow speed (unless none), the runner's own speed,
// the animation parameter (a trigger, or the bool set true), then the delayed calls.
struct StuntRow {
    std::string_view tag;
    std::optional<float> follow;
    OwnSpeed ownSpeed;
    float speed;
    const char* parameter;
    bool parameterIsBool;
    std::array<DelayedCall, 3> calls;   // unused entries have no method
};

constexpr OwnSpeed kKeep = OwnSpeed::Unchanged;
constexpr OwnSpeed kSet = OwnSpeed::Set;
constexpr std::nullopt_t kDash = std::nullopt;

const std::array<StuntRow, 34> kStunts{{
    {"godown", 6.0f, kKeep, 0, "godown", false, {{{"stopanim", 1.2f}, {"speedup", 1.8f}}}},
    {"seastone", 7.0f, kKeep, 0, "seastone", false, {{{"stopanim", 3.5f}, {"speedup", 2}, {"speedup", 4.2f}}}},
    {"left", kDash, kSet, 5, "left", false, {}},
    {"right", kDash, kSet, 5, "right", false, {}},
    {"roll", 2.6f, kKeep, 0, "roll", false, {{{"speedup", 1}}}},
    {"climd", kDash, kSet, 0.182f, "climd", false, {{{"speedup", 3.388f}}}},
    {"highsjump", 12.0f, kKeep, 0, "sjump", false, {{{"stopanim", 0.7f}, {"speedup", 2.9f}}}},
    {"highjump", 6.0f, kKeep, 0, "highjump", false, {{{"stopanim", 1.95f}, {"speedup", 2.38f}}}},
    {"flyjump", 1.65f, kKeep, 0, "flyjump", false, {{{"stopanim", 1.2f}, {"speedup", 2}}}},
    {"forcejump", 6.0f, kKeep, 0, "forcejump", false,
     {{{"superfastAnim", 0.7f}, {"stopanim", 2}, {"speedup", 2.9f}}}},
    {"jumpdown", 6.0f, kKeep, 0, "jumpdown", false, {{{"stopanim", 1.4f}, {"speedup", 2.1f}}}},
    {"deadjump", kDash, kSet, 3.185f, "deadjump", false, {{{"speedup", 2.267f}}}},
    {"runjump", kDash, kSet, 5, "runjump", false, {{{"speedup", 1.2f}}}},
    {"stonejump", 6.0f, kKeep, 0, "stonejump", false, {{{"speedup", 3}}}},
    {"framejump", 2.0f, kKeep, 0, "framejump", false, {{{"speedup", 2.1f}}}},
    {"rotateup", 2.0f, kKeep, 0, "rotateup", false, {{{"speedup", 2.1f}}}},
    {"flip2", kDash, OwnSpeed::AnimationSpeed, 0, "flip2", false, {{{"speedup", 2.2f}}}},
    {"sliderbig", 7.0f, kKeep, 0, "sliderbig", false, {{{"stopanim", 4.1f}, {"speedup", 4.4f}}}},
    {"sliderbigend", 7.0f, kKeep, 0, "sliderbigend", false, {{{"speedup", 4}}}},
    {"rope", 2.0f, kKeep, 0, "rope", false, {{{"speedup", 0.2f}}}},
    {"jumprope", 1.0f, kKeep, 0, "rope", false, {{{"speedup", 0.6f}}}},
    {"dive", 4.0f, kKeep, 0, "dive", false, {{{"speedup", 1}}}},
    {"downbar", 4.0f, kKeep, 0, "backsprint", false, {{{"speedup", 1.533f}}}},
    {"sprint", 2.0f, kKeep, 0, "sprint", false, {{{"speedup", 2.133f}}}},
    {"kick", kDash, kSet, 2.672f, "kick", false, {{{"speedup", 2.767f}}}},
    {"punch", 1.0f, kKeep, 0, "punch", false, {{{"punchanim", 1.4f}, {"speedup", 1.6f}}}},
    {"glass", 6.0f, kKeep, 0, "glass", false, {{{"stopanim", 1}, {"speedup", 2.5f}}}},
    {"sty", 2.0f, kKeep, 0, "sty", false, {{{"speedup", 1.2f}}}},
    {"oru", kDash, kKeep, 0, "oru", false, {}},
    {"stable", 1.5f, kKeep, 0, "stable", true, {{{"speedup", 4}, {"SideWalk", 4}}}},
    {"swinend", 4.0f, kKeep, 0, "swimend", false, {{{"speedup", 1}}}},
    {"bearhunt", 0.0f, kKeep, 0, "bearhunt", false, {{{"speedup", 2.267f}}}},
    {"sharkhang", 2.0f, kKeep, 0, "sharkhang", false, {{{"speedup", 1}}}},
    {"sharkswing", 2.0f, kKeep, 0, "sharkswing", false, {}},
}};

// The volumes with a sequence of their own.
struct SpecialRow {
    std::string_view tag;
    void (running::*reaction)(Collider&);
};

const std::array<SpecialRow, 10> kSpecials{{
    {"stonestart", &running::stoneStartReaction},
    {"stoneend", &running::stoneEndReaction},
    {"die", &running::dieReaction},
    {"sharkstart", &running::sharkStartReaction},
    {"sharkend", &running::sharkEndReaction},
    {"eagle", &running::eagleReaction},
    {"eagleobs", &running::eagleObsReaction},
    {"eagleEnd", &running::eagleEndReaction},
    {"fall", &running::fallReaction},
    {"ground", &running::groundReaction},
}};

constexpr float kCoinEffectLife = 1;
constexpr int kUnsolvedLayer = layers::kSign;

}  // namespace

std::vector<std::string> running::reactionTags() {
    std::vector<std::string> tags;
    for (const StuntRow& row : kStunts) tags.emplace_back(row.tag);
    for (const SpecialRow& row : kSpecials) tags.emplace_back(row.tag);
    tags.emplace_back("coin");
    tags.emplace_back("ending");
    return tags;
}

void running::onTriggerEnter(Collider& other) {
    if (over) return;
    GameObject& volume = other.gameObject();
    const std::string tag = volume.tag;   // a coin retags itself below
    if (tag != "coin") {
        // The boost of a correct drawing lasts until the next volume that is not a coin.
        speedeffect->setActive(false);
        world().setTimeScale(1);
    }
    if (!runStunt(tag) && !runSpecial(tag, other)) {
        if (tag == "coin")
            pickCoin(volume);
        else if (tag == "ending")
            reachFinish();
    }
    failAtBoardIfUnsolved(volume);
}

bool running::runStunt(const std::string& tag) {
    for (const StuntRow& row : kStunts) {
        if (row.tag != tag) continue;
        // "forcejump" starts its slow-down marker first and books its burst of speed before the
        // trigger fires, so the burst comes even when the model's controller is missing.
        const bool forcejump = tag == "forcejump";
        if (forcejump) startRoutine(DownSpeedEffect());
        if (row.follow) sF->followSpeed = *row.follow;
        if (row.ownSpeed == OwnSpeed::Set) speed = row.speed;
        if (row.ownSpeed == OwnSpeed::AnimationSpeed) speed = a1->speed;
        size_t next = 0;   // the first delayed call not booked yet
        if (forcejump) {
            invoke(row.calls[0].method, row.calls[0].delay);   // superfastAnim
            next = 1;
        }
        if (row.parameterIsBool)
            a1->setBool(row.parameter, true);
        else
            a1->setTrigger(row.parameter);
        if (tag == "left") log("1");
        for (; next < row.calls.size(); ++next)
            if (row.calls[next].method) invoke(row.calls[next].method, row.calls[next].delay);
        return true;
    }
    return false;
}

bool running::runSpecial(const std::string& tag, Collider& other) {
    for (const SpecialRow& row : kSpecials) {
        if (row.tag != tag) continue;
        (this->*row.reaction)(other);
        return true;
    }
    return false;
}

void running::pickCoin(GameObject& coin) {
    coin.tag = "Untagged";   // a second entry no longer counts
    GameObject& effect = world().spawn(*GameManager::Instance->coinEffect, coin.transform().position(),
                                       glm::quat(1, 0, 0, 0));
    startRoutine(DestroyCoins(coin.self(), kCoinEffectLife, effect.self()));
}

// An unsolved sign board (still on layer 0 with its shape shown) stops the runner and sets it
// back. A solved board is on layer 13 with its shape hidden; a board not yet revealed is hidden.
void running::failAtBoardIfUnsolved(GameObject& volume) {
    if (volume.layer() != kUnsolvedLayer) return;
    const SpriteRenderer* shape = volume.getComponent<SpriteRenderer>();
    if (!shape || !shape->enabled()) return;
    stopDraw = true;
    sF->setEnabled(false);
    a1->setTrigger("kill");
    startRoutine(RespawnDistance());
}

void running::stopanim() { sF->followSpeed = 1; }
void running::punchanim() { sF->followSpeed = 0; }
void running::superfastAnim() { sF->followSpeed = 10; }
void running::SideWalk() { a1->setBool("stable", false); }
void running::seastonesMethod() { a1->setTrigger("runjump"); }
void running::normalAnimMethod() { a1->speed = 1; }

Routine running::DownSpeedEffect() {
    co_await wait(0.7f);
    DownSpeedObj->setActive(true);
    co_await wait(1.3f);
    DownSpeedObj->setActive(false);
}

Routine running::DestroyCoins(Ref<GameObject> objects, float timer, Ref<GameObject> coins) {
    world().remove(*objects);
    co_await wait(timer);
    world().remove(*coins);
}

}  // namespace glyph::game
