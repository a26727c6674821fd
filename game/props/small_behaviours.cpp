/*
 * Gives props and effects their small reactions: a board that halts and restarts its ball group,
 * an effect that times its own removal, and labels filled in with the screen size. A board and its
 * group share the stopBall flag: the board's trigger and the delayed Startball write it, and
 * update switches the animation to match it every frame.
 */
#include "game/props/small_behaviours.h"

#include <string>

#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/props/ballmanager.h"

namespace glyph::game {

// ----------------------------------------------------------------------------------------------
// Ball boards

void ballsprite::update() { anim->setEnabled(!b->stopBall); }

void ballsprite::onTriggerEnter(Collider&) {
    const SpriteRenderer* shape = gameObject().getComponent<SpriteRenderer>();
    // A switched-off picture is what marks the board as solved. A board without a SpriteRenderer,
    // or one marked enemy, goes on to the halt.
    if (!enemy && shape && !shape->enabled()) {
        world().remove(gameObject(), kSolvedBoardLife);
        return;
    }
    anim->setEnabled(false);
    b->stopBall = true;
    // Entries at 0 s and 1 s book calls for 1.6 s and 2.6 s, and the earlier call already sets the
    // group rolling.
    invoke("Startball", kHalt);   // each entry books its own call
}

// Booked by name, so the string given to invoke and the one registered in reflect have to change
// with it.
void ballsprite::Startball() {
    anim->setEnabled(true);
    b->stopBall = false;
}

void ballsprite::reflect(Reflect<ballsprite>& r) {
    r.onEntry("halts its ball group for 1.6 s, unless the player solved it first (then it goes)");
    r.summary("a ball board: a sign board of a ball level that halts its ball group for a moment");
    r.field("anim", &ballsprite::anim).required("the ball group's animation")
        .field("b", &ballsprite::b).required("the ball group it halts")
        .field("enemy", &ballsprite::enemy).note("serves the opponents: halts the group whatever the board shows")
        .method("Startball", &ballsprite::Startball);
}

GLYPH_COMPONENT(ballsprite);

// ----------------------------------------------------------------------------------------------
// Spawned effects

void selfdestruct::awake() {
    if (!canvasmanager::sfx) return;
    // Gone for good, not merely switched off: switching effects back on before the effect goes
    // must not start a sound asked for while they were off.
    for (AudioSource* source : gameObject().getComponents<AudioSource>()) {
        // Silenced and switched off ahead of the removal, so the silence does not depend on when
        // that takes effect.
        source->stop();
        source->setEnabled(false);
        world().remove(*source);
    }
}

void selfdestruct::onEnable() { world().remove(gameObject(), kLife); }

void selfdestruct::reflect(Reflect<selfdestruct>& r) {
    r.summary("an effect that removes itself 3 s after it shows, silent while sound effects are off");
}

GLYPH_COMPONENT(selfdestruct);

// ----------------------------------------------------------------------------------------------
// Screen size labels

void sample::start() {
    // Read once, so the labels keep these numbers if the screen is resized later; without a Screen
    // service they show the size of a default Screen.
    const Screen* screen = world().tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    Height->text = "Height is " + std::to_string(size.height);
    Width->text = "Width is " + std::to_string(size.width);
}

void sample::reflect(Reflect<sample>& r) {
    r.summary("two labels that show the screen's size");
    r.field("Height", &sample::Height).required("the label of the height")
        .field("Width", &sample::Width).required("the label of the width");
}

GLYPH_COMPONENT(sample);

}  // namespace glyph::game
