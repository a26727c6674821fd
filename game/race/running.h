#pragma once
// The player's runner (the scene object "aj"): dresses itself in the chosen character, runs the
// start glide of the camera and starts the race, casts the forward ray that finds and reveals the
// sign board ahead, judges the player's strokes against it, rubs its way over stepping-stone and
// boat stretches, reacts to the obstacle volumes it enters and is set back after a failure.
//
// The methods live in several files: game/race/running.cpp (life outside obstacles),
// game/race/sign_check.cpp (detection, checking, prefect1), game/obstacles/player_reactions.cpp
// (trigger entry, stunt table, coins), game/obstacles/finish_line.cpp (the finish) and
// game/obstacles/player_stunt_sequences.cpp (stones, boat, shark, eagle, drops).
//
// Fields are public: the opponents, the front end, the shop, the zipline and the tutorial read
// and write several of them.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/render/components.h"

namespace glyph {
class Animator;
class Camera;
class Collider;
class GameObject;
class Rigidbody;
class SpriteRenderer;
class TrackFollower;
}  // namespace glyph

namespace glyph::game {

class AI;
class direction;
class ending;
class king;

class running : public Behaviour {
public:
    Ref<Rigidbody> rd;              // own body, found at start
    std::string sn;                 // the stroke under check
    Ref<Animator> a1;               // the model's controller (same as modelanim)
    Ref<Collider> hit;              // latest forward-ray hit (its object is the hit transform)
    bool idel = true;               // the race is live for this runner
    Ref<Camera> cam1;               // race camera
    Ref<Camera> cam2;               // menu camera, glided onto cam1
    float speed = 0;                // forward speed on levels without a track
    Material m2;                    // material given to a solved board's obstacle
    Ref<GameObject> speedeffect;    // speed lines
    Ref<AI> ai;                     // the two opponents, started by live()
    Ref<AI> ai1;
    Ref<direction> dir;             // the stroke recogniser on "mainscr", found at start
    Ref<ending> endd;               // the shared finish counter
    Ref<king> King;                 // the crown
    float camSpeed1 = 7;            // rotation rate of the start glide
    float rayDistance = 0;          // distance to the object the ray last hit
    bool animatorOn = false;        // a sign reveal is pending
    Ref<SpriteRenderer> renderers;  // sprite of the object the ray last hit
    Ref<TrackFollower> sF;          // own track follower, found at start
    bool over = false;              // finished
    bool right = false;             // rub seen in the current rub window
    bool left = false;
    bool stone = false;             // on a stepping-stone or boat stretch
    float timer = 0;                // age of the rub window, game seconds
    bool forward = false;           // rubbing fast enough: accelerate
    bool rockKill = false;          // fell on a stepping-stone stretch
    Ref<Animator> modelanim;        // the model's controller
    std::string we;                 // tag of the object the ray last hit
    std::string wehave;             // expected pattern of the sign ahead
    std::string revshape;           // reverse pattern of the sign ahead
    std::string selected;           // last tag handed to detection
    bool stopDraw = false;          // failing at a board: strokes are not judged
    Ref<GameObject> smokeEffect;    // both: the runner's own smoke effect
    Ref<GameObject> smokeprefabs;
    int charNo = -1;                // stored character choice, read at start
    bool zoomout = false;           // field-of-view drift direction on falling levels
    bool movedirectionBool = false; // being pulled toward moveDirPos
    bool fallinglevel = false;      // the level has drops
    bool activetrail = false;       // switch the model's trails on
    Ref<GameObject> moveDirPos;     // target of the pull
    bool NoSpline = false;          // no track: run straight ahead at `speed`
    bool run = false;               // straight-ahead running is on
    bool SlowMo = false;            // tutorial level
    // Used by the obstacle reactions and special stunts.
    Ref<GameObject> DownSpeedObj;   // slow-down marker of "forcejump"
    Ref<GameObject> boatObj;        // the boat of the current boat stretch
    double respawnPos = 0;          // landing track position of a sideways drop
    Ref<Animator> birdAnim;         // the eagle's controller
    float eagelY = -24.1f;          // vertical offset during the eagle ride
    int birdNo = 0;                 // eagle ride variant

    static constexpr float kRunSpeed = 5;       // follow speed set by speedup
    static constexpr float kRayLength = 20;
    static constexpr float kRayHeight = 1;      // the forward ray starts this far above the feet
    static constexpr float kRevealDelay = 0.6f;
    static constexpr float kSetBackDelay = 1.6f;

    // --- life outside obstacles (running.cpp) --------------------------------------------
    void start() override;
    void update() override;
    void fixedUpdate() override;

    void live();                 // starts the race for everybody
    void MouseXMethod();         // one frame of the rub gesture
    void movePos();              // one physics step of the pull toward moveDirPos
    Routine RespawnDistance();   // set back after failing at a board
    Routine RockRespawn(double pos);
    void TurnOnRend();           // reveals the sign ahead (delayed call)
    void speedup();              // follow speed 5
    void r();                    // trigger "run" (animation event)

    // --- sign reading and stroke check (sign_check.cpp) ----------------------------------
    void detection(std::string f);
    void checking(std::string sname);
    Routine prefect1();

    // --- obstacle reactions (player_reactions.cpp) ---------------------------------------
    void onTriggerEnter(Collider& other) override;
    void stopanim();        // follow speed 1
    void punchanim();       // follow speed 0
    void superfastAnim();   // follow speed 10
    void SideWalk();        // bool "stable" false
    Routine DownSpeedEffect();
    Routine DestroyCoins(Ref<GameObject> objects, float timer, Ref<GameObject> coins);
    void seastonesMethod();   // trigger "runjump" (animation event)
    void normalAnimMethod();  // playback speed 1 (animation event)

    // --- the finish (finish_line.cpp) ----------------------------------------------------
    void reachFinish();

    // --- special sequences (player_stunt_sequences.cpp) -----------------------------------
    // One reaction per volume tag, run by the trigger-entry dispatch.
    void stoneStartReaction(Collider& other);   // "stonestart"
    void stoneEndReaction(Collider& other);     // "stoneend"
    void dieReaction(Collider& other);          // "die"
    void sharkStartReaction(Collider& other);   // "sharkstart"
    void sharkEndReaction(Collider& other);     // "sharkend"
    void eagleReaction(Collider& other);        // "eagle"
    void eagleObsReaction(Collider& other);     // "eagleobs"
    void eagleEndReaction(Collider& other);     // "eagleEnd"
    void fallReaction(Collider& other);         // "fall"
    void groundReaction(Collider& other);       // "ground"
    // Their delayed calls and routine.
    void Boatparentmethod();
    void SharkMethod();
    void SharkEndMethod();
    void EagleSpeed();
    void eagleMethod();
    void enableMotion();
    Routine yvalueMethod(Ref<GameObject> other);

    static void reflect(Reflect<running>& r);
    // Every volume tag the trigger-entry handler reacts to (its stunt and special tables).
    static std::vector<std::string> reactionTags();

private:
    // running.cpp
    void dressInCharacter();
    void startGlide();
    void driftFieldOfView();
    void castForwardRay();
    void revealSign(GameObject& board);
    void endRubWindow();
    // player_reactions.cpp
    bool runStunt(const std::string& tag);
    bool runSpecial(const std::string& tag, Collider& other);
    void pickCoin(GameObject& coin);
    void failAtBoardIfUnsolved(GameObject& volume);
    // sign_check.cpp
    void rewardFit(GameObject& board);
};

}  // namespace glyph::game
