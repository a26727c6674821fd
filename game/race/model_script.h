#pragma once
// The handle of a character model (a runner's model or a shop display model): its animation
// controller, the crown anchor, its trail effects, a display pose number and the height the
// zipline raises and lowers.
#include <array>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class GameObject;
}  // namespace glyph

namespace glyph::game {

class ModelScript : public Behaviour {
public:
    Ref<GameObject> crownPos;                  // where the crown sits on this model
    Ref<Animator> anim;                        // the model's own controller, found at creation
    bool shopUse = false;                      // a shop display model
    std::array<Ref<GameObject>, 4> tailsObj;   // trail effects, inactive until switched on
    bool GoUp = false;                         // rise to changeYpos (zipline)
    bool goDown = false;                       // return to the rest position (zipline)
    float changeYpos = 0;                      // local height to rise to

    static constexpr float kHeightSpeed = 7;   // units per second of game time

    void awake() override;
    void onEnable() override;
    void update() override;

    void activetrials();   // switches every trail effect on

    static void reflect(Reflect<ModelScript>& r);
};

}  // namespace glyph::game
