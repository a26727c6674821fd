// The player's runner outside obstacle reactions: dressing, the start glide, the forward ray and
// sign reveal, the rub gesture, the pull of a sideways drop and the set-back routines.
#include "game/race/running.h"

#include <sstream>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/services/prefs_store.h"
#include "engine/track/track_follower.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/opponents/ai.h"
#include "game/opponents/standings.h"
#include "game/race/game_manager.h"
#include "game/race/model_script.h"
#include "game/race/sign_props.h"
#include "game/layers.h"

namespace glyph::game {

namespace {
constexpr float kGlideSpeed = 10;          // start glide, units per second of game time
constexpr float kGlideArrived = 0.01f;
constexpr float kGlideClearance = 6;       // height over the player's feet where the glide passes it
constexpr float kGlideArch = 0.12f;        // how quickly that rise falls off with distance
constexpr float kGlideTurnReach = 4;       // the last stretch, turned toward the race view
constexpr float kGlideBehind = 1.5f;       // this far behind the player, the glide turns to the race view
constexpr float kPullSpeed = 9;            // sideways drop, units per second of physics time
constexpr float kRubThreshold = 0.3f;      // horizontal pointer axis of one rub
constexpr float kRubWindow = 0.4f;         // a left-and-right pair must fall within this
constexpr float kRubStep = 0.3f;           // follow speed change per frame on a rub stretch
constexpr float kRubFloor = 2;
constexpr float kRubCapBoat = 5.2f;
constexpr float kRubCap = 4.5f;
constexpr float kRevealEffectLife = 1.5f;

std::string number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

GameManager& manager() { return *GameManager::Instance; }
}  // namespace

// ----------------------------------------------------------------------------------------------
// Start

void running::start() {
    dressInCharacter();
    rd = gameObject().ref<Rigidbody>();
    a1 = modelanim;
    a1->setEnabled(true);
    dir = need(world().find("mainscr"), "the object \"mainscr\"").ref<direction>();
    cam1->gameObject().setActive(true);
    a1->setBool("idle", true);
    speedeffect->setActive(false);
    sF = gameObject().ref<TrackFollower>();
    sF->setEnabled(false);   // the runner stands still until the race goes live

    GameObject& smoke = world().spawn(*manager().smokeEffect);
    smoke.transform().setParent(&transform());
    smoke.transform().setLocalPosition(glm::vec3(0));
    smoke.setActive(false);
    smokeEffect = smoke.self();
    smokeprefabs = smokeEffect;
}

void running::dressInCharacter() {
    charNo = world().service<PrefsStore>().getInt("char", -1);
    GameManager& gm = manager();
    // A stored choice that is no index of the list (a damaged or hand-edited store) is treated
    // like no choice at all: the runner wears the default model instead of crashing the level.
    const bool chosen = charNo >= 0 && charNo < static_cast<int>(gm.charcterPrefabs.size());
    const GameObject& model = chosen ? *gm.charcterPrefabs[static_cast<size_t>(charNo)] : *gm.normalchar;

    GameObject& copy = world().spawn(model);
    copy.transform().setParent(&transform());   // keeps its world rotation and scale
    copy.transform().setLocalPosition(glm::vec3(0));

    ModelScript& script = need(gameObject().getComponentInChildren<ModelScript>(), "the model's ModelScript");
    modelanim = script.anim;
    if (activetrail) script.activetrials();
}

// ----------------------------------------------------------------------------------------------
// Each frame

void running::update() {
    if (run && NoSpline) {
        Transform& body = transform();
        body.setPosition(body.position() + body.forward() * speed * world().deltaTime());
    }
    if (stone) {
        log("StoneMethod");
        MouseXMethod();
    }
    if (!manager().moveCam) startGlide();
    if (fallinglevel) driftFieldOfView();
}

// A menu camera in front of the runners has to get round behind them. Turned toward the race
// camera's rotation from the start, it would swing its view sideways over the grass and fly on
// with the runners behind it. So while it is still in front of the player, it rises over the
// runners and keeps the player in view; from behind the player it turns to the race view.
void running::startGlide() {
    Transform& menu = cam2->transform();
    const Transform& race = cam1->transform();
    const float dt = world().deltaTime();
    glm::vec3 next = moveTowards(menu.position(), race.position(), kGlideSpeed * dt);
    const glm::vec3 runner = transform().position();
    const glm::vec3 onward = race.forward() * glm::vec3(1, 0, 1);
    const bool inFront = glm::length(onward) > 1e-3f && glm::dot(next - runner, glm::normalize(onward)) > -kGlideBehind;
    glm::quat goal = race.rotation();
    if (inFront && glm::distance(next, race.position()) > kGlideTurnReach) {
        const glm::vec2 across(next.x - runner.x, next.z - runner.z);
        next.y = std::max(next.y, runner.y + kGlideClearance - kGlideArch * glm::dot(across, across));
        const glm::vec3 look = runner + glm::vec3(0, 1, 0) - next;
        if (glm::length(look) > 1e-3f) goal = glm::quatLookAtLH(glm::normalize(look), glm::vec3(0, 1, 0));
    }
    menu.setPosition(next);
    // On a long frame camSpeed1 x dt passes 1; the blend stops at the goal rather than swinging
    // past it.
    menu.setRotation(glm::slerp(menu.rotation(), goal, std::min(1.0f, camSpeed1 * dt)));
    if (glm::distance(race.position(), menu.position()) >= kGlideArrived) return;

    cam2->gameObject().setActive(false);
    king& crown = *manager().KingScript;
    crown.takePos = true;   // before showing it: showing it runs the runner look-up
    crown.gameObject().setActive(true);
    manager().moveCam = true;
    live();
}

void running::driftFieldOfView() {
    Camera& camera = need(Camera::main(world()), "the main camera");
    if (zoomout && camera.fieldOfView > 50) camera.fieldOfView -= 0.5f;
    if (!zoomout && camera.fieldOfView < 60) camera.fieldOfView += 0.5f;
}

void running::live() {
    log("Live");
    canvasmanager::Instance->distanceMeter->setActive(true);
    if (NoSpline) {
        idel = true;
        ai->run = true;
        ai1->run = true;
        run = true;
    } else {
        sF->setEnabled(true);
        idel = true;
        ai->run = true;
        ai1->run = true;
        ai->sF->setEnabled(true);
        ai1->sF->setEnabled(true);
    }
    dir->alive = true;
}

// ----------------------------------------------------------------------------------------------
// Each physics step: the forward ray

void running::fixedUpdate() {
    if (!stone && !over) {
        if (idel) {
            a1->setBool("idle", false);
            cam1->gameObject().setActive(true);
        }
        castForwardRay();
    }
    if (movedirectionBool) movePos();
}

void running::castForwardRay() {
    const glm::vec3 origin = transform().position() + glm::vec3(0, kRayHeight, 0);
    auto found = Physics::of(world()).raycast(origin, transform().forward(), kRayLength);
    if (!found) {
        // Nothing ahead: no board to judge a stroke against. `we` keeps the last tag, so the
        // same board coming back into the ray is not handed to detection twice.
        hit.reset();
        return;
    }
    hit = refTo(found->collider);
    GameObject& object = found->object();
    we = object.tag;
    rayDistance = glm::distance(transform().position(), object.transform().position());
    revealSign(object);
    if (selected != we) {
        detection(we);
        selected = object.tag;
        log("Called!!");
    }
}

void running::revealSign(GameObject& board) {
    SpriteRenderer* sprite = board.getComponent<SpriteRenderer>();
    if (sprite == renderers.get()) return;
    renderers = refTo(sprite);
    if (!sprite || sprite->enabled() || animatorOn) return;

    auto& distanceSetting = need(board.getComponent<respawndistanceScrpt>(), "the board's respawndistanceScrpt");
    if (!distanceSetting.takerespawnPos) manager().respawnDis = distanceSetting.respawnValue;
    animatorOn = true;
    invoke("TurnOnRend", kRevealDelay);
    if (!manager().ballMethod) {
        GameObject& obstacle = need(board.parent(), "the board's obstacle");
        GameObject& indicator = need(obstacle.child(1), "the obstacle's lane-1 indicator");
        need(indicator.getComponent<moaterialcolors>(), "the indicator's moaterialcolors").flagAnim->setEnabled(true);
    }
}

void running::TurnOnRend() {
    if (SpriteRenderer* sprite = renderers.get()) sprite->setEnabled(true);
    animatorOn = false;
    if (Collider* board = hit.get()) {
        const Transform& at = board->transform();
        world().remove(world().spawn(*manager().obsEffects, at.position(), at.rotation()), kRevealEffectLife);
    }
}

// ----------------------------------------------------------------------------------------------
// Rub stretches and drops

void running::MouseXMethod() {
    float follow = sF->followSpeed;
    if (!forward) {
        log("StartValue " + number(follow));
        if (follow > kRubFloor) {
            follow -= kRubStep;
            log(number(follow));
        }
    } else if (follow < (manager().boat ? kRubCapBoat : kRubCap)) {
        follow += kRubStep;
        log(number(follow));
    }
    sF->followSpeed = follow;
    timer += world().deltaTime();

    const Pointer& pointer = Pointer::of(world());
    if (pointer.held()) {
        const float axis = pointer.axisX();
        if (axis >= kRubThreshold)
            right = true;
        else if (axis <= -kRubThreshold)
            left = true;
        if (right && left && timer < kRubWindow) {
            timer = 0;
            log("IncreaseSpeed");
            forward = true;
            if (manager().boat)
                a1->speed = 1;
            else
                a1->setBool("speedrun", true);
            speedeffect->setActive(true);
            right = false;
            left = false;
        } else if (timer > kRubWindow) {
            endRubWindow();
            speedeffect->setActive(false);
            if (manager().boat)
                a1->speed = 0.5f;
            else
                a1->setBool("speedrun", false);
        }
    } else if (timer > kRubWindow) {
        endRubWindow();
        a1->setBool("speedrun", false);
        speedeffect->setActive(false);
    }
}

void running::endRubWindow() {
    forward = false;
    timer = 0;
    right = false;
    left = false;
    log("minus");
}

void running::movePos() {
    const glm::vec3 here = transform().position();
    const glm::vec3 target = moveDirPos->transform().position();
    if (glm::distance(here, target) <= 1) return;
    const glm::vec3 level{target.x, here.y, target.z};
    transform().setPosition(moveTowards(here, level, kPullSpeed * Time::fixedDeltaTime));
}

// ----------------------------------------------------------------------------------------------
// Set-backs

Routine running::RespawnDistance() {
    sF->setEnabled(false);
    co_await wait(kSetBackDelay);
    // A position below 0 goes to the follower unchanged; it clamps it.
    const double back = sF->result() - manager().respawnDis;
    transform().setPosition(sF->evaluatePosition(back));
    sF->setPercent(back);
    sF->setEnabled(true);
    a1->setTrigger("run");
    stopDraw = false;
}

Routine running::RockRespawn(double pos) {
    sF->setEnabled(false);
    co_await wait(kSetBackDelay);
    transform().setPosition(sF->evaluatePosition(pos));
    sF->setPercent(pos);
    sF->setEnabled(true);
    a1->setTrigger("run");
    stone = false;
    sF->followSpeed = kRunSpeed;
    rockKill = false;
}

void running::speedup() { sF->followSpeed = kRunSpeed; }
void running::r() { a1->setTrigger("run"); }

// ----------------------------------------------------------------------------------------------

void running::reflect(Reflect<running>& r) {
    r.findsByName("mainscr", "the stroke recogniser");
    r.summary("the player's runner, \"aj\": reads the sign ahead, judges the player's strokes, runs the stunts");
    r.reactsTo(reactionTags())
        .layer(layers::kSign, "its forward ray reveals the unsolved sign board ahead; reaching one still here fails")
        .layer(layers::kSolved, "a fitting stroke moves the board here, so reaching it no longer fails");
    r.field("rd", &running::rd)
        .field("sn", &running::sn)
        .field("a1", &running::a1)
        .field("hit", &running::hit)
        .field("idel", &running::idel).note("the race is live for this runner: strokes are judged")
        .field("cam1", &running::cam1).required("the race camera")
        .field("cam2", &running::cam2).required("the menu camera, glided onto the race camera at the start")
        .field("speed", &running::speed).unit("units per second", "forward speed on a level without a track (NoSpline)")
        .field("m2", &running::m2).note("the material a solved sign board's obstacle takes")
        .field("speedeffect", &running::speedeffect).required("the speed lines shown after a fitting stroke")
        .field("ai", &running::ai).required("an opponent, set running when the race goes live")
        .field("ai1", &running::ai1).required("the other opponent")
        .field("dir", &running::dir)
        .field("endd", &running::endd).required("the shared finish counter")
        .field("King", &running::King).required("the crown")
        .field("camSpeed1", &running::camSpeed1).range(0, 1000, "per second of game time", "how fast the start glide turns the menu camera")
        .field("rayDistance", &running::rayDistance).unit("units", "distance to what the forward ray last hit")
        .field("animatorOn", &running::animatorOn)
        .field("renderers", &running::renderers)
        .field("sF", &running::sF)
        .field("over", &running::over)
        .field("right", &running::right)
        .field("left", &running::left)
        .field("stone", &running::stone)
        .field("timer", &running::timer).unit("seconds of game time", "age of the current rub window")
        .field("forward", &running::forward)
        .field("rockKill", &running::rockKill)
        .field("modelanim", &running::modelanim)
        .field("we", &running::we).note("the tag of what the forward ray last hit")
        .field("wehave", &running::wehave).note("the expected stroke of the sign board ahead")
        .field("revshape", &running::revshape).note("the same shape drawn the other way round")
        .field("selected", &running::selected)
        .field("stopDraw", &running::stopDraw).note("failing at a sign board: strokes are not judged")
        .field("smokeEffect", &running::smokeEffect)
        .field("smokeprefabs", &running::smokeprefabs)
        .field("charNo", &running::charNo)
        .field("zoomout", &running::zoomout)
        .field("movedirectionBool", &running::movedirectionBool)
        .field("fallinglevel", &running::fallinglevel).note("the level has drops: the race camera's field of view drifts during them")
        .field("activetrail", &running::activetrail).note("switch the character model's trails on")
        .field("moveDirPos", &running::moveDirPos)
        .field("NoSpline", &running::NoSpline).note("the level has no track: the runner moves straight ahead at speed")
        .field("run", &running::run)
        .field("SlowMo", &running::SlowMo).note("the tutorial race: the first solved sign board ends the tutorial step")
        .field("DownSpeedObj", &running::DownSpeedObj).note("the slow-down marker shown after a \"forcejump\" volume (a level with one needs it)")
        .field("boatObj", &running::boatObj)
        .field("respawnPos", &running::respawnPos).range(0, 1, "track position", "where a sideways drop lands")
        .field("birdAnim", &running::birdAnim).note("the eagle's Animator (a level with an eagle ride needs it)")
        .field("eagelY", &running::eagelY).unit("units", "vertical offset from the track during the eagle ride")
        .field("birdNo", &running::birdNo).note("the eagle ride's variant")
        .method("live", &running::live)
        .method("MouseXMethod", &running::MouseXMethod)
        .method("movePos", &running::movePos)
        .method("TurnOnRend", &running::TurnOnRend)
        .method("speedup", &running::speedup)
        .method("r", &running::r)
        .method("detection", &running::detection)
        .method("checking", &running::checking)
        .method("stopanim", &running::stopanim)
        .method("punchanim", &running::punchanim)
        .method("superfastAnim", &running::superfastAnim)
        .method("SideWalk", &running::SideWalk)
        .method("seastonesMethod", &running::seastonesMethod)
        .method("normalAnimMethod", &running::normalAnimMethod)
        .method("Boatparentmethod", &running::Boatparentmethod)
        .method("SharkMethod", &running::SharkMethod)
        .method("SharkEndMethod", &running::SharkEndMethod)
        .method("EagleSpeed", &running::EagleSpeed)
        .method("eagleMethod", &running::eagleMethod)
        .method("enableMotion", &running::enableMotion);
}

GLYPH_COMPONENT(running);

}  // namespace glyph::game
