#pragma once
// The animal obstacles. A bear (`bearScript`) runs at one runner once he is near and, when they
// meet, dies if that runner got past the sign board ahead of it, or attacks him again and again.
// An eagle (`eagleScript`) carries a runner over a gap: it flies to its reach point when the
// runner takes hold of it and to its end point when he lets go. `eagleObs` carries the height
// offset of an eagle-ride volume. The runners' side of these obstacles is in their reactions.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class SpriteRenderer;
class TrackFollower;
}  // namespace glyph

namespace glyph::game {

class bearScript : public Behaviour {
public:
    Ref<GameObject> playerPos;       // the runner this bear is for
    Ref<Animator> anim;              // the bear's own controller, found at creation
    float distance = 0;              // to playerPos, refreshed every frame
    bool correct = false;            // the runner got past the sign board ahead
    Ref<SpriteRenderer> sprites;     // that board's shape (the player's lane)
    float speed = 3;                 // running speed, units per second
    bool run = false;                // started running
    bool animbool = false;           // an attack is under way
    bool AI = false;                 // the runner is an opponent: its decision tells `correct`

    static constexpr float kWakeDistance = 30;
    static constexpr float kMeetDistance = 3;
    static constexpr float kRunSpeed = 3;
    static constexpr float kAttackPause = 2.2f;
    static constexpr float kRemoveAfterDeath = 2.5f;

    void awake() override;
    void update() override;
    void Beardie();   // delayed call: trigger "die"
    void SpeedUp();   // delayed call: back to running after an attack

    static void reflect(Reflect<bearScript>& r);
};

class eagleScript : public Behaviour {
public:
    bool start = false;           // fly to reachPos (set by a runner taking hold)
    bool end = false;             // fly to endPos (set by a runner letting go)
    Ref<GameObject> reachPos;     // where the runner is picked up, in the eagle's parent's frame
    Ref<GameObject> endPos;       // where the eagle goes after the ride, same frame
    float speed = 5;              // units per second
    Ref<TrackFollower> sF;        // the carried runner's follower: height following resumes on arrival

    static constexpr float kArrived = 0.1f;

    void update() override;

    static void reflect(Reflect<eagleScript>& r);

private:
    // Moves toward the target's local position; true on arrival.
    bool flyTo(const GameObject& target);
};

class eagleObs : public Behaviour {
public:
    float yValue = 0;   // the runner's height offset from the volume on

    static void reflect(Reflect<eagleObs>& r);
};

}  // namespace glyph::game
