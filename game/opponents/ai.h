#pragma once
// An opponent runner ("aj (1)", "aj (2)"). It does not draw: it follows an outcome script drawn
// at creation, taking the next entry whenever its short look-ahead ray meets a sign board, and
// passes or fails that board when it runs into it. It also dresses itself in a random character
// model and carries the stunt methods its obstacle reactions schedule by name.
//
// The trigger-entry handler (the reaction table) and the stunt methods live in
// game/obstacles/opponent_reactions.cpp; the special sequences of stones, shark, eagle and drops
// in game/obstacles/opponent_stunt_sequences.cpp.
#include <string>
#include <vector>

#include "engine/anim/animator_component.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/track/track_follower.h"
#include "game/layers.h"

namespace glyph::game {

class ending;

class AI : public Behaviour {
private:
    Ref<Rigidbody> rd;              // the opponent's own body, taken at creation
    float speed = 5;                // own forward speed, used only with `noSpline`
public:
    Ref<Animator> a1;               // receives every animation parameter (= modelanim)
    float rotvalue = 0;             // yaw in degrees applied to the body every frame
    bool run = false;               // the opponent is racing
    bool doit = false;              // the current decision: pass the next sign board
private:
    int i = 0;                      // the entry last drawn from `whattodo`
public:
    Ref<ending> endd;               // the shared finish counter
    std::vector<int> whattodo;      // the outcome script: > 0 pass, 0 fail
    int sizee = 0;                  // entries in `whattodo`, taken at creation
    int k = 0;                      // index of the next entry to draw
    int posNo = 0;                  // the opponent's lane (its indicator child on an obstacle)
    bool makedes = true;            // a new decision may be drawn
    Ref<TrackFollower> sF;          // the opponent's own follower, taken at creation
    Ref<Animator> modelanim;        // the controller of the character model in use
    Ref<GameObject> smokeEffect;    // the opponent's own (hidden) copy of the smoke effect
    bool changeChar = false;        // keep the model already under the opponent
private:
    Ref<GameObject> boatObj;        // the boat of the current boat stretch
public:
    Ref<GameObject> sharkObj;       // the opponent's own shark
    Ref<GameObject> moveDirPos;     // target of the sideways move
private:
    bool movedirectionBool = false; // while set, `movePos` runs every physics step
    double respawnPos = 0;          // landing track position of a sideways drop
public:
    Ref<Animator> birdAnim;         // the eagle's controller
    bool stopRandom = false;        // keep the designer's `whattodo`
    bool noSpline = false;          // run straight ahead at `speed` instead of on the track

    void awake() override;
    void fixedUpdate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;

    // Draws the next outcome into `doit`.
    void decisionmaker();
    // The opponent's own failure at a sign board: "kill", then the set-back.
    void killtheplayer();
    Routine RespawnDistance();
    Routine RockRespawn(double pos);
    // One physics step of the sideways move toward `moveDirPos`.
    void movePos();
    void makerun();
    void r();
    void animfinish();

    // Stunt methods scheduled by name from the reaction table.
    void speedup();
    void stopanim();
    void punchanim();
    void superfastAnim();
    void SideWalk();
    void enableMotion();
    void Boatparentmethod();
    void SharkMethod();
    void EagleSpeed();

    static void reflect(Reflect<AI>& r);
    // Every volume tag the trigger-entry handler reacts to.
    static std::vector<std::string> reactionTags();

    // Opponents take every volume on these layers for a sign board: unsolved boards sit on 0,
    // boards the player has solved on 13, and both still count for the opponents.
    static constexpr float kLookAheadLength = 5;   // the opponent sees a sign board this far ahead
    static constexpr float kRayHeight = 1;         // its look-ahead ray starts this far above the feet

    static constexpr int kUnsolvedSignLayer = layers::kSign;
    static constexpr int kSolvedSignLayer = layers::kSolved;
    static bool onSignBoardLayer(const GameObject& object);

private:
    void chooseModel();
    void setUp();
    void generateScript();
    void lookAhead();
    void lightIndicator(GameObject& signBoard);
    void carryOutDecision(GameObject& volume);
    // The reaction of the volume's tag: a stunt row, a heading marker, a special sequence or
    // the finish. A missing reference throws out of it and so skips the decision step too.
    bool runStunt(const std::string& tag);
    bool runSpecial(const std::string& tag, Collider& other);
    void reachFinish();

    // Special sequences, one per volume tag (game/obstacles/opponent_stunt_sequences.cpp).
    void stoneStartReaction(Collider& other);   // "stonestart"
    void stoneEndReaction(Collider& other);     // "stoneend"
    void dieReaction(Collider& other);          // "die"
    void sharkStartReaction(Collider& other);   // "sharkstart"
    void eagleReaction(Collider& other);        // "eagle"
    void eagleObsReaction(Collider& other);     // "eagleobs"
    void eagleEndReaction(Collider& other);     // "eagleEnd"
    void fallReaction(Collider& other);         // "fall"
    void groundReaction(Collider& other);       // "ground"
};

}  // namespace glyph::game
