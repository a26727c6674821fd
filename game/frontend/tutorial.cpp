/*
 * Runs one step of the tutorial race. Entering the trigger opens the panel and either makes the
 * runner crawl or starts the step's clock. From then on `update` waits for the race manager's
 * `tutorialBool`, which `runClock` sets when its time is up and `end` clears again. `end` then
 * closes the panel, restores speed and removes the step.
 */
#include "game/frontend/tutorial.h"

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/track/track_follower.h"
#include "game/frontend/canvasmanager.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::game {

void tutorial::start() {
    GameObject& panel = *canvasmanager::Instance->tutorialPanel;
    tutorialAnim = refTo(&need(panel.getComponent<Animator>(), "the tutorial panel's Animator"));
}

void tutorial::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    if (arrowImage) arrowImage->setActive(true);
    anim = player->a1;
    canvasmanager::Instance->tutorialPanel->setActive(true);
    TutorialStepState::start = true;
    // Without `movefingers` the clock never starts, so a crawling step waits until something else
    // sets `tutorialBool`. `stopMoveFinger` counts only together with `movefingers`.
    if (!movefingers) {
        // Passing the flag, rather than true, also turns off an arrow that an earlier step left
        // on: the steps share one panel.
        tutorialAnim->setBool("arrow", swipedemo);
        crawl();
        if (!swipedemo) log("Start Tutorial!!");
        return;
    }
    if (stopMoveFinger) {
        tutorialAnim->setBool("movefingers", true);
        timer = true;
        tutorialAnim->speed = 2;
        log("SlowMO");
    } else {
        log("Colliding!!!");
        tutorialAnim->setBool("movefingers", true);
        timer = true;
    }
}

// The swipe demo and the plain step hold the runner almost still until the player draws.
void tutorial::crawl() {
    anim->speed = kCrawlAnimSpeed;
    sF->followSpeed = kCrawlFollowSpeed;
}

void tutorial::update() {
    // The clock goes first, so a step whose time is up ends in this same update.
    if (timer) runClock();
    // `tutorialBool` is shared by the steps; testing `start` keeps a step not yet entered from
    // reacting to it and removing itself.
    if (GameManager::Instance->tutorialBool && TutorialStepState::start) end();
}

// The slow-motion step holds the game at 0.2 while its clock counts: its second of game time
// lasts five seconds of real time.
void tutorial::runClock() {
    if (stopMoveFinger) {
        if (timeRemain > kSlowFingerSeconds) {
            // Lasts only until `end`, later in the same update, sets the burst scale.
            world().setTimeScale(1);
            GameManager::Instance->tutorialBool = true;
        } else {
            world().setTimeScale(kSlowTimeScale);
            timeRemain += world().deltaTime();
        }
        return;
    }
    // `timeRemain` counts up. The strict test comes before the addition, so a total of exactly 2
    // adds one more frame and the step ends in the update after that.
    if (timeRemain > kFingerSeconds)
        GameManager::Instance->tutorialBool = true;
    else
        timeRemain += world().deltaTime();
}

void tutorial::end() {
    log("Done!!!");
    // Cleared here, or the next step would end as soon as the runner entered it.
    GameManager::Instance->tutorialBool = false;
    canvasmanager::Instance->tutorialPanel->setActive(false);
    anim->speed = kBurstScale;
    sF->followSpeed = kRunSpeed;
    world().setTimeScale(kBurstScale);
    world().remove(gameObject());
}

void tutorial::reflect(Reflect<tutorial>& r) {
    r.onEntry("starts the step when the player's runner (tagged \"Player\") enters");
    r.summary("a tutorial step: when the player's runner enters its volume the tutorial panel shows its hint and, by its mode, the runner crawls or the game slows");
    r.field("player", &tutorial::player).required("the runner the step acts on")
        .field("sF", &tutorial::sF).required("the runner's TrackFollower")
        .field("anim", &tutorial::anim)
        .field<bool>("start", &TutorialStepState::start)
        .field("swipedemo", &tutorial::swipedemo).note("mode: the hint lays out the whole path with an arrow")
        .field("movefingers", &tutorial::movefingers).note("mode: the finger hint, the runner keeps its speed")
        .field("stopMoveFinger", &tutorial::stopMoveFinger).note("mode: the finger hint in slow motion")
        .field("timer", &tutorial::timer)
        .field("timeRemain", &tutorial::timeRemain).unit("seconds of game time", "counted by the step's clock")
        .field("arrowImage", &tutorial::arrowImage).note("shown on entry, if set")
        .field("tutorialAnim", &tutorial::tutorialAnim);
}

GLYPH_COMPONENT(tutorial);

}  // namespace glyph::game
