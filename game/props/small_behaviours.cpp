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
    if (!enemy && shape && !shape->enabled()) {
        world().remove(gameObject(), kSolvedBoardLife);
        return;
    }
    anim->setEnabled(false);
    b->stopBall = true;
    invoke("Startball", kHalt);   // each entry books its own call
}

void ballsprite::Startball() {
    anim->setEnabled(true);
    b->stopBall = false;
}

void ballsprite::reflect(Reflect<ballsprite>& r) {
    r.field("anim", &ballsprite::anim)
        .field("b", &ballsprite::b)
        .field("enemy", &ballsprite::enemy)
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
        source->stop();
        source->setEnabled(false);
        world().remove(*source);
    }
}

void selfdestruct::onEnable() { world().remove(gameObject(), kLife); }

void selfdestruct::reflect(Reflect<selfdestruct>&) {}

GLYPH_COMPONENT(selfdestruct);

// ----------------------------------------------------------------------------------------------
// Screen size labels

void sample::start() {
    const Screen* screen = world().tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    Height->text = "Height is " + std::to_string(size.height);
    Width->text = "Width is " + std::to_string(size.width);
}

void sample::reflect(Reflect<sample>& r) { r.field("Height", &sample::Height).field("Width", &sample::Width); }

GLYPH_COMPONENT(sample);

}  // namespace glyph::game
