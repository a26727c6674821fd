/*
 * Runs an opponent through the race on a list of outcomes drawn up when it wakes. Each physics
 * step casts a ray ahead; when it meets a sign board and `makedes` is set, the next outcome goes
 * into `doit` and `makedes` closes until a set-back or `animfinish` opens it again. On a track the
 * follower `sF` does the moving, so set-backs switch it off, place body and track position
 * together, then switch it on. Without a track the body is pushed forward directly.
 */
#include "game/opponents/ai.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "game/layers.h"
#include "game/opponents/standings.h"
#include "game/race/game_manager.h"
#include "game/race/model_script.h"
#include "game/race/sign_props.h"

namespace glyph::game {

namespace {

constexpr int kScriptLength = 10;
constexpr int kAlwaysFailingEntry = 2;     // the third decision of every race fails
constexpr float kSetBackDelay = 1.6f;
constexpr float kRunSpeed = 5;
constexpr float kSideMoveSpeed = 9;        // units per second of physics time
constexpr float kSideMoveReach = 1;
constexpr float kRespawnStepBack = 15;     // `r` moves the body back this far along world z
const Color kPassedGreen{0, 1, 0, 1};

}  // namespace

// The order matters: `setUp` searches the children for a ModelScript, so the model must have been
// spawned first, and `sizee` is counted last so that it fits either the drawn script or the one
// the level gave.
void AI::awake() {
    if (!changeChar) chooseModel();
    setUp();
    if (!stopRandom) generateScript();
    sizee = static_cast<int>(whattodo.size());
}

void AI::chooseModel() {
    // Both opponents draw from the race manager's list and take their model out of it, so they
    // never wear the same one. The last entry is never drawn while two or more remain.
    auto& models = GameManager::Instance->aIPrefabs;
    const int count = static_cast<int>(models.size());
    // With three models left this draws index 0 or 1; with one left, index 0.
    const int index = world().random().range(0, count - 1);
    const GameObject& model = *models.at(static_cast<size_t>(index));
    GameObject& copy = world().spawn(model, &gameObject());
    copy.transform().setLocalPosition(glm::vec3(0.0f));
    // Erased only after the spawn, by the same index, so the opponent that wakes next chooses from
    // a list without this model.
    models.erase(models.begin() + index);
}

void AI::setUp() {
    ModelScript& script = need(gameObject().getComponentInChildren<ModelScript>(), "the model's ModelScript");
    // A model already in the scene may wake after this behaviour: its own controller is what
    // its ModelScript is about to hold.
    modelanim = script.anim ? script.anim : script.gameObject().ref<Animator>();
    a1 = modelanim;
    a1->setEnabled(true);
    rotvalue = 0;
    rd = gameObject().ref<Rigidbody>();
    sF = gameObject().ref<TrackFollower>();
    // The follower stays off until `makerun` switches it on, which holds the opponent at its
    // start.
    sF->setEnabled(false);
    const GameObject& smoke = *GameManager::Instance->smokeEffect;
    GameObject& copy = world().spawn(smoke, &gameObject());
    copy.setActive(false);
    smokeEffect = copy.self();
}

// Entries are 0, 1 or 2, and `decisionmaker` counts anything above 0 as a pass, so a drawn board
// passes about two times in three. Entry 2 is always 0, so even the luckiest script holds one
// failure.
void AI::generateScript() {
    whattodo.clear();
    for (int entry = 0; entry < kScriptLength; ++entry)
        whattodo.push_back(entry == kAlwaysFailingEntry ? 0 : world().random().range(0, 3));
}

void AI::fixedUpdate() {
    Transform& body = rd->transform();
    // Only for levels without a track; on a track this push would compete with the follower, which
    // sets the position itself.
    if (run && noSpline) body.translate(body.forward() * speed * world().deltaTime(), true);
    a1->setBool("idle", !run);
    lookAhead();
    if (movedirectionBool) movePos();
}

// Looks only at the first thing the ray hits, so an object standing in front of a board hides it
// until the opponent is past.
void AI::lookAhead() {
    const Transform& body = rd->transform();
    const glm::vec3 origin = body.position() + glm::vec3(0, kRayHeight, 0);
    const auto hit = Physics::of(world()).raycast(origin, body.forward(), kLookAheadLength);
    if (!hit || !onSignBoardLayer(hit->object())) return;
    log(hit->object().name());
    if (!makedes) return;
    // The ray meets the same board in many successive steps. Closing the latch before drawing
    // makes one board use up one entry rather than one per step.
    makedes = false;
    decisionmaker();
    if (doit && !GameManager::Instance->ballMethod) lightIndicator(hit->object());
}

// Example: with `k` at 2 a generated script yields 0, so `doit` becomes false and `k` moves to 3.
// Once `k` equals `sizee` neither `k` nor `i` changes any more.
void AI::decisionmaker() {
    if (k < sizee) {
        i = whattodo.at(static_cast<size_t>(k));
        ++k;
        doit = i > 0;
        log("adding");
        return;
    }
    // A used-up script passes every later board.
    doit = true;
    log(std::to_string(k));
}

void AI::lightIndicator(GameObject& signBoard) {
    // The indicator of this opponent's lane is child `posNo` of the board's obstacle. A lane
    // without an indicator (or one without its colours) lights nothing.
    GameObject* obstacle = signBoard.parent();
    GameObject* indicator = obstacle ? obstacle->child(posNo) : nullptr;
    auto* colours = indicator ? indicator->getComponent<moaterialcolors>() : nullptr;
    if (!colours) return;
    if (auto* flag = indicator->getComponent<Animator>()) flag->setEnabled(true);
    colours->anim = true;
    // Mesh references that are empty and renderers without materials are skipped, so the remaining
    // meshes still turn green.
    for (auto& mesh : colours->mats)
        if (auto* renderer = mesh.get(); renderer && !renderer->materials.empty())
            renderer->material().color = kPassedGreen;
}

// Rewrites the whole rotation each frame, which keeps the body upright. A turn has to go through
// `rotvalue`; a rotation set directly on the body is lost at the next update.
void AI::update() {
    rd->transform().setEulerAngles(glm::vec3(0, rotvalue, 0));
}

void AI::killtheplayer() {
    a1->setTrigger("kill");
    startRoutine(RespawnDistance());
}

// Sets the opponent back relative to where it stands on the track: at 0.40 with a respawn distance
// of 0.05 it resumes at 0.35. Body and follower get the same position before the follower is
// enabled, so it carries on from there without a jump. Setting `makedes` last lets the board ahead
// draw a fresh outcome.
Routine AI::RespawnDistance() {
    sF->setEnabled(false);
    co_await wait(kSetBackDelay);
    // The respawn distance is read now, not when the opponent failed.
    const double back = sF->result() - GameManager::Instance->respawnDis;
    rd->transform().setPosition(sF->evaluatePosition(back));
    sF->setPercent(back);
    sF->setEnabled(true);
    a1->setTrigger("run");
    makedes = true;
}

// Unlike `RespawnDistance`, the caller gives an absolute track position, taken from the row of
// stones. The follow speed must be restored here because the stones and the boat lower it.
// `makedes` keeps its value, so a fall by itself does not allow another draw.
Routine AI::RockRespawn(double pos) {
    sF->setEnabled(false);
    co_await wait(kSetBackDelay);
    rd->transform().setPosition(sF->evaluatePosition(pos));
    sF->setPercent(pos);
    sF->setEnabled(true);
    a1->setTrigger("run");
    sF->followSpeed = kRunSpeed;
    log("AiPos");
}

// Runs each physics step from `fallReaction` until `groundReaction` clears `movedirectionBool`.
// Only x and z are steered; the height is left to whatever else moves the body. The reach test
// does include height, so a body more than 1 unit above the target is still held over it. With a
// step of 0.02 s it moves at most 0.18 units.
void AI::movePos() {
    Transform& body = rd->transform();
    const glm::vec3 target = moveDirPos->transform().position();
    if (glm::distance(body.position(), target) <= kSideMoveReach) return;
    const glm::vec3 level{target.x, body.position().y, target.z};
    body.setPosition(moveTowards(body.position(), level, kSideMoveSpeed * Time::fixedDeltaTime));
}

// Both switches are needed: `run` ends the idle animation, and the follower has been off since
// `setUp`.
void AI::makerun() {
    run = true;
    sF->setEnabled(true);
}

// Takes effect at once, with no delay, and steps back along world z whatever the heading.
void AI::r() {
    run = true;
    Transform& body = rd->transform();
    body.setPosition(body.position() - glm::vec3(0, 0, kRespawnStepBack));
    a1->setTrigger("run");
    sF->followSpeed = kRunSpeed;
    makedes = true;
}

// Opens the latch for the next board without touching position, speed or animation.
void AI::animfinish() {
    makedes = true;
}

void AI::reflect(Reflect<AI>& r) {
    r.summary("an opponent runner, \"aj (1)\" or \"aj (2)\": passes or fails each board by its outcome script");
    r.reactsTo(reactionTags())
        .layer(layers::kSign, "its look-ahead ray draws the next outcome at a volume here; it carries the outcome out on entry")
        .layer(layers::kSolved, "solved boards count as boards for it too");
    r.field("rd", &AI::rd)
        .field("speed", &AI::speed).unit("units per second", "forward speed on a level without a track (noSpline)")
        .field("a1", &AI::a1)
        .field("rotvalue", &AI::rotvalue).unit("degrees", "heading about the vertical axis; the turn volumes add or take 90")
        .field("run", &AI::run).note("racing")
        .field("doit", &AI::doit).note("the decision for the sign board ahead: pass")
        .field("i", &AI::i)
        .field("endd", &AI::endd).required("the shared finish counter")
        .field("whattodo", &AI::whattodo).note("the outcome script: above 0 passes a board, 0 fails it; drawn anew unless stopRandom")
        .field("sizee", &AI::sizee)
        .field("k", &AI::k).note("the next entry of whattodo to draw")
        .field("posNo", &AI::posNo).atLeast(0, "lane", "the opponent's lane, 0 or 2: the indicator child it lights on an obstacle and its entry in a drop's lane lists")
        .field("makedes", &AI::makedes).note("a new decision may be drawn at the next sign board")
        .field("sF", &AI::sF)
        .field("modelanim", &AI::modelanim)
        .field("smokeEffect", &AI::smokeEffect)
        .field("changeChar", &AI::changeChar).note("keep the character model already under the opponent and draw none")
        .field("boatObj", &AI::boatObj)
        .field("sharkObj", &AI::sharkObj).note("its own shark (a level with a shark ride needs it)")
        .field("moveDirPos", &AI::moveDirPos)
        .field("movedirectionBool", &AI::movedirectionBool)
        .field("respawnPos", &AI::respawnPos).range(0, 1, "track position", "where a sideways drop lands")
        .field("birdAnim", &AI::birdAnim).note("the eagle's Animator (a level with an eagle ride needs it)")
        .field("stopRandom", &AI::stopRandom).note("keep whattodo as the level gives it")
        .field("noSpline", &AI::noSpline).note("no track: move straight ahead at speed");
    // Every name the opponent's stunt sequences book with `invoke`, such as "EagleSpeed" or
    // "enableMotion", appears in this list; when renaming a method, keep both spellings in step.
    r.method("decisionmaker", &AI::decisionmaker)
        .method("killtheplayer", &AI::killtheplayer)
        .method("movePos", &AI::movePos)
        .method("makerun", &AI::makerun)
        .method("r", &AI::r)
        .method("animfinish", &AI::animfinish)
        .method("speedup", &AI::speedup)
        .method("stopanim", &AI::stopanim)
        .method("punchanim", &AI::punchanim)
        .method("superfastAnim", &AI::superfastAnim)
        .method("SideWalk", &AI::SideWalk)
        .method("enableMotion", &AI::enableMotion)
        .method("Boatparentmethod", &AI::Boatparentmethod)
        .method("SharkMethod", &AI::SharkMethod)
        .method("EagleSpeed", &AI::EagleSpeed);
}

GLYPH_COMPONENT(AI);

}  // namespace glyph::game
