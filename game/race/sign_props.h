#pragma once
// What a sign board and its obstacle carry for the runners: the board's set-back distance, and
// per lane indicator the flag animation, the meshes that turn green and an opening movement.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class GameObject;
class MeshRenderer;
}  // namespace glyph

namespace glyph::game {

// On each sign board.
class respawndistanceScrpt : public Behaviour {
public:
    double respawnValue = 0;       // set-back distance, a fraction of the whole track
    bool takerespawnPos = false;   // keep the race manager's respawnDis as it is

    static void reflect(Reflect<respawndistanceScrpt>& r);
};

// On each lane indicator child of an obstacle (child index = lane number).
class moaterialcolors : public Behaviour {
public:
    std::vector<Ref<MeshRenderer>> mats;   // coloured green when the lane's runner passes
    Ref<Animator> flagAnim;                // enabled when the player reveals the sign
    bool anim = false;                     // the lane's runner has passed this sign
    bool moveObs = false;                  // the obstacle opens by moving two parts
    Ref<GameObject> movePos;               // target of the first part
    Ref<GameObject> movePos1;              // target of the second part
    Ref<GameObject> p1Pos;                 // first moving part
    Ref<GameObject> p2Pos;                 // second moving part
    float speed = 0;                       // units per second of game time

    void update() override;

    static void reflect(Reflect<moaterialcolors>& r);
};

}  // namespace glyph::game
