#pragma once
// One segment of a zipline: a trigger volume along the cable, serving either the player's runner
// (`playerBool`) or the opponents. A runner entering it takes this segment's hook (it rides
// 0.246 units ahead of the runner from `waitTime` after the entry), lets the previous segment's
// hook go, and has its character model raised to hang from the hook, or lowered again at the end
// of the line, where its controller also gets "ropeend" 0.5 s after the entry.
//
// The runner's own reaction to the segment's tag (speed, the grab animation) comes from the
// reaction tables as for any volume. Segments stay out of the runners' rays (a
// RopeIgnoreLayerResetter on each), so a cable never hides the sign ahead.
//
// The cable is drawn through the segments of one line, in the order their `prevHook` links give:
// each segment's object stands on the cable, its volume hanging below it down to the runners.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace glyph::game {

class zipline : public Behaviour {
public:
    Ref<GameObject> Hook;        // this segment's hook, which attaches to the runner
    Ref<GameObject> prevHook;    // the hook let go when this segment is entered
private:
    Ref<GameObject> parentObj;   // the runner the hook is attached to
public:
    float waitTime = 0.05f;      // seconds from the entry to the attaching of the hook
    bool secounTime = false;     // a follow-on segment: the previous hook goes 0.15 s later, no rise
    bool ropeend = false;        // the end segment: the model is lowered, "ropeend" 0.5 s later
    bool playerBool = false;     // serves the player's runner (else an opponent)

    static constexpr float kHookLead = 0.246f;     // the hook rides this far ahead along world z
    static constexpr float kLateRelease = 0.15f;   // a follow-on segment lets go this much later
    static constexpr float kEndAnimDelay = 0.5f;

    void onTriggerEnter(Collider& other) override;

    void UnparentMethod();                      // lets go of prevHook (a delayed call)
    void charcterMethod(GameObject& other);     // model height of the player's runner
    void AiCharacterMethod(GameObject& other);  // model height of an opponent
    Routine StartFollowMethod(Ref<GameObject> other);
    Routine NewAnimMethod(Ref<GameObject> other);

    static void reflect(Reflect<zipline>& r);

private:
    void setModelHeight(GameObject& model);
};

}  // namespace glyph::game
