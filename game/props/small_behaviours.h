#pragma once
// Small behaviours that levels put on props and effects:
// - `ballsprite`, on a sign board of a ball level: a runner reaching the board unsolved (or any
//   runner, on a board that serves the opponents) halts the board's ball group for 1.6 s; a
//   board the player solved goes away 2 s after he reaches it. The group's animation plays
//   exactly while the group rolls.
// - `selfdestruct`, on every spawned effect and pop-up: it goes 3 s after it is switched on, and
//   one made while sound effects are off never makes a sound.
// - `sample`: shows the screen size in two labels.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class Text;
}  // namespace glyph

namespace glyph::game {

class ballmanager;

class ballsprite : public Behaviour {
public:
    Ref<Animator> anim;    // the ball group's animation
    Ref<ballmanager> b;    // the group this board controls
    bool enemy = false;    // serves the opponents: halts the group whatever the board shows

    static constexpr float kHalt = 1.6f;
    static constexpr float kSolvedBoardLife = 2;

    void update() override;
    void onTriggerEnter(Collider& other) override;
    void Startball();      // delayed call: the group rolls again

    static void reflect(Reflect<ballsprite>& r);
};

class selfdestruct : public Behaviour {
public:
    static constexpr float kLife = 3;

    void awake() override;
    void onEnable() override;

    static void reflect(Reflect<selfdestruct>& r);
};

class sample : public Behaviour {
public:
    Ref<Text> Height;
    Ref<Text> Width;

    void start() override;

    static void reflect(Reflect<sample>& r);
};

}  // namespace glyph::game
