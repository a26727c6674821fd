/*
 * Splits a runner's entry into a zipline segment into what happens at once (the model's height,
 * and the release of prevHook unless secounTime is set) and what is left to a delayed call and
 * routines. The playerBool flag picks the runner component that is looked for. The timed parts
 * read the segment's fields when they wake, so a change made during the wait counts.
 */
#include "game/opponents/zipline.h"

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/opponents/ai.h"
#include "game/race/model_script.h"
#include "game/race/running.h"

namespace glyph::game {

void zipline::onTriggerEnter(Collider& other) {
    GameObject& runner = other.gameObject();
    if (playerBool)
        charcterMethod(runner);
    else
        AiCharacterMethod(runner);
    log("setParent!!");
    // With the default waitTime a follow-on segment attaches its hook at 0.05 s and lets prevHook
    // go at 0.15 s, so the two overlap for 0.1 s. A first segment names its own hook as prevHook,
    // so the release has to come before StartFollowMethod attaches it; a late one would take the
    // hook off the runner again.
    if (secounTime)
        invoke("UnparentMethod", kLateRelease);
    else
        UnparentMethod();
    if (ropeend) startRoutine(NewAnimMethod(runner.self()));
    startRoutine(StartFollowMethod(runner.self()));
}

void zipline::UnparentMethod() { prevHook->transform().setParent(nullptr); }

void zipline::charcterMethod(GameObject& other) {
    running& runner = need(other.getComponent<running>(), "the entering runner's running");
    setModelHeight(runner.modelanim->gameObject());
}

void zipline::AiCharacterMethod(GameObject& other) {
    AI& runner = need(other.getComponent<AI>(), "the entering runner's AI");
    setModelHeight(runner.modelanim->gameObject());
}

// The first segment raises the model to hang from the hook, the end segment lowers it again; a
// follow-on segment leaves it where it is.
void zipline::setModelHeight(GameObject& model) {
    ModelScript& script = need(model.getComponent<ModelScript>(), "the model's ModelScript");
    // "hanging" holds the model in its hanging pose after the grab, until "ropeend" drops it.
    Animator* pose = model.getComponent<Animator>();
    // Tested first, so an end segment that is also marked secounTime still lowers the model.
    if (ropeend) {
        script.goDown = true;
        if (pose) pose->setBool("hanging", false);
    } else if (!secounTime) {
        script.GoUp = true;
        if (pose) pose->setBool("hanging", true);
    }
}

Routine zipline::StartFollowMethod(Ref<GameObject> other) {
    co_await wait(waitTime);
    GameObject& runner = *other;
    parentObj = other;
    Transform& hook = Hook->transform();
    // Parented first, then placed in world space: with the runner at z 10 the hook lands at 10.246
    // and keeps its own x and y.
    hook.setParent(&runner.transform());
    const glm::vec3 at = hook.position();
    hook.setPosition({at.x, at.y, runner.transform().position().z + kHookLead});
}

Routine zipline::NewAnimMethod(Ref<GameObject> other) {
    co_await wait(kEndAnimDelay);
    // The flag was set when this routine was started; clearing it during the half second calls the
    // trigger off.
    if (!ropeend) co_return;
    GameObject& runner = *other;
    if (playerBool)
        need(runner.getComponent<running>(), "the entering runner's running").a1->setTrigger("ropeend");
    else
        need(runner.getComponent<AI>(), "the entering runner's AI").a1->setTrigger("ropeend");
}

// The delays in these texts are typed out, so they have to change along with kLateRelease and
// kEndAnimDelay.
void zipline::reflect(Reflect<zipline>& r) {
    r.onEntry("hangs the entering runner (running or AI, as playerBool says) on Hook and lets prevHook go");
    r.summary("a zipline segment: hangs the runner it serves on its hook and lets the previous hook go");
    r.field("Hook", &zipline::Hook).required("the hook that attaches to the runner")
        .field("prevHook", &zipline::prevHook).required("the hook it lets go; the first segment's own")
        .field("parentObj", &zipline::parentObj)
        .field("waitTime", &zipline::waitTime).range(0, 10, "seconds of game time", "from the entry to the hook attaching")
        .field("secounTime", &zipline::secounTime).note("a follow-on segment: the previous hook goes 0.15 s after the entry and the model is not raised again")
        .field("ropeend", &zipline::ropeend).note("the end segment: the model is lowered and \"ropeend\" triggered 0.5 s later")
        .field("playerBool", &zipline::playerBool).note("serves the player's runner; otherwise an opponent")
        .method("UnparentMethod", &zipline::UnparentMethod);
}

GLYPH_COMPONENT(zipline);

}  // namespace glyph::game
