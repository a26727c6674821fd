#pragma once
// The punch obstacle and the rope-unwind puzzle.
//
//   punchObs                 a glass pane. One second after a runner enters its volume it
//                            shatters: the glass effect and the race manager's glass sound play
//                            where the runner entered, and the pane is gone. The clean-up 1.5 s
//                            later (the sound off, the effect gone) belongs to the race manager,
//                            which outlives the pane. A pane shatters once, however many runners
//                            enter it; the runner's punch itself comes from the "punch" reaction.
//   RotateObject             the puzzle: a rope ("Rope", one piece per wrap) wound round this
//                            object, which the player turns by dragging one finger. Each wrap
//                            carries a marker (a copy of `spawner`, riding on the object) that
//                            bursts into coin and star effects as its wrap comes off; with one
//                            piece left the rope is free and "LevelWinPanel" shows.
//   RopeIgnoreLayerResetter  puts its object on layer 2, which rays skip: the runners' look-ahead
//                            never meets it.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace glyph::game {

class punchObs : public Behaviour {
public:
    Ref<GameObject> glassEffect;   // template: the shatter effect

    static constexpr float kShatterDelay = 1;
    static constexpr float kCleanUpDelay = 1.5f;

    void onTriggerEnter(Collider& other) override;
    Routine shatter(glm::vec3 at);

    static void reflect(Reflect<punchObs>& r) {
        r.summary("a glass pane: shatters when a runner punches through it, with the race manager's glass sound");
        r.onEntry("shatters a second later, spawning glassEffect where the runner entered");
        r.field("glassEffect", &punchObs::glassEffect).required("the shatter effect");
    }
};

class RotateObject : public Behaviour {
public:
    Ref<GameObject> ropeParent;               // "Rope": its children are the wraps' pieces
    std::vector<glm::vec3> cubepose;          // each piece's back end point at creation
    Ref<GameObject> spawner;                  // template: a wrap's marker
    std::vector<Ref<GameObject>> CubeTransform;   // the markers still present, in piece order
private:
    int totalno = 0;                          // markers still present
    bool levelcompleted = false;
    int levelno = 0;                          // build index of this scene
    Ref<GameObject> levelwinpanel;            // "LevelWinPanel"
    float horizontalSpeed = 40;               // yaw degrees per frame second per unit of finger axis
    float verticalSpeed = 40;                 // pitch, likewise
public:
    float timer = 0;                          // seconds the finger has been down
    float threshold = 0.1f;                   // hold time before a drag turns the object
private:
    bool dragging = false;
public:
    Ref<GameObject> Coineffect;               // template: a freed wrap's coin burst
    Ref<GameObject> StarEffect;               // template: its star burst

    static constexpr float kEffectLife = 3;

    void awake() override;
    void update() override;

    void retrylevel();   // reloads this scene (a button)

    static void reflect(Reflect<RotateObject>& r);

private:
    int piecesOnRope() const;
    void updateMarkers(int& lastCount);
    void burstFrontMarker();
    void dragToTurn();
};

class RopeIgnoreLayerResetter : public Behaviour {
public:
    static constexpr int kIgnoredByRays = 2;
    void awake() override;
    static void reflect(Reflect<RopeIgnoreLayerResetter>& r) {
        r.summary("puts its object on the layer rays ignore, as it is created");
        r.layer(kIgnoredByRays, "its object is put here, so no ray stops at it");
    }
};

}  // namespace glyph::game
