/*
 * Two watchers of the runner, each playing a short effect timed by its own `age`: negative means
 * idle, a trigger sets it to 0, and lateUpdate() advances it in unscaled time until the effect
 * ends and it returns to -1. failureFlash triggers in update() and draws in lateUpdate().
 * ignoredCue does both in lateUpdate(), since its test needs the gesture already read and judged
 * in that frame. A new trigger during an effect restarts it from the beginning.
 */
#include "game/frontend/race_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/gesture/strokes.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {

Ref<running> thePlayer(World& world) { return need(world.find("aj"), "the object \"aj\"").ref<running>(); }

// Changes the opacity and leaves the image's red, green and blue as the scene set them; values
// outside 0 to 1 are clamped.
void setAlpha(Image& image, float alpha) { image.color.a = std::clamp(alpha, 0.0f, 1.0f); }

}  // namespace

// ----------------------------------------------------------------------------------------------

void failureFlash::start() {
    if (!player) player = thePlayer(world());
    setAlpha(*flash, 0);
}

void failureFlash::update() {
    // The failure is taken on the frame stopDraw turns true. While it stays true the flash is not
    // restarted, and it must go back to false before another failure can count.
    const bool failing = player->stopDraw;
    if (failing && !wasFailing_) {
        age = 0;
        // The switch is true when effects are off, hence the negation.
        if (sound && !canvasmanager::sfx) sound->play();
    }
    wasFailing_ = failing;
}

// After every other late handler, the race camera's follow included: the shake sits on top of
// where the camera was put this frame. It is a fixed wobble, not a random one, so a seeded run
// draws the same numbers with or without failures.
void failureFlash::lateUpdate() {
    if (age < 0) return;
    age += world().time().unscaledDeltaTime;
    // A linear fade: at the defaults the opacity is 0.42 at first and 0.21 after 0.225 s. Once age
    // passes flashSeconds the factor would turn negative, so it is held at 0 while a longer shake
    // plays on.
    setAlpha(*flash, flashAlpha * std::max(0.0f, 1 - age / flashSeconds));
    if (age < shakeSeconds) {
        if (Camera* camera = Camera::main(world())) {
            const float fade = 1 - age / shakeSeconds;
            // The sideways sine swings about 11.3 times a second and the vertical one about 8.4
            // times, at 0.6 of the size, so the two drift apart instead of tracing one slanted
            // line.
            const glm::vec3 wobble(std::sin(age * 71.0f), std::sin(age * 53.0f + 1.3f) * 0.6f, 0);
            Transform& t = camera->transform();
            // The camera's rotation turns the wobble into its own right and up directions. At the
            // defaults, 0.1 s in, fade is 0.75 and the offset is scaled by 0.165 units.
            t.setPosition(t.position() + t.rotation() * wobble * (shakeSize * fade));
        }
    }
    // The longer effect decides the end. The alpha written above is 0 by then, so no tint stays on
    // the screen.
    if (age >= std::max(flashSeconds, shakeSeconds)) age = -1;
}

void failureFlash::reflect(Reflect<failureFlash>& r) {
    r.summary("a failure at a sign board thuds, flashes the screen red and shakes the race camera");
    r.field("player", &failureFlash::player).note("the runner watched (\"aj\" when left empty)")
        .field("flash", &failureFlash::flash).note("a full-screen image, shown red as it fades")
        .field("sound", &failureFlash::sound).note("played at each failure unless effects are off")
        .field("flashSeconds", &failureFlash::flashSeconds).range(0, 10, "seconds")
        .field("flashAlpha", &failureFlash::flashAlpha).range(0, 1, "opacity", "of the flash at its start")
        .field("shakeSeconds", &failureFlash::shakeSeconds).range(0, 10, "seconds")
        .field("shakeSize", &failureFlash::shakeSize).atLeast(0, "units", "of the race camera's shake at its start")
        .field("age", &failureFlash::age).unit("seconds", "since the last failure; below 0 none is playing");
}

GLYPH_COMPONENT(failureFlash);

// ----------------------------------------------------------------------------------------------

void ignoredCue::start() {
    if (!player) player = thePlayer(world());
    puff->gameObject().setActive(false);
}

// After the recogniser's frame: on the frame of a lift-off, the stroke it handed over is still in
// its `dir`, and the runner has judged it. Only the length test decides whether it was ignored.
void ignoredCue::lateUpdate() {
    // The pointer, the reader and the runner are read afresh each frame; the reader may be null
    // and is tested before its members are used.
    const Pointer& pointer = Pointer::of(world());
    const direction* reader = direction::instance.get();
    const running& runner = *player;
    // The length test comes last, after the conditions that a drawing was possible at all: a live
    // reader, `idel` set, no failure under way and a non-empty `wehave`.
    if (pointer.released() && reader && reader->alive && runner.idel && !runner.stopDraw && !runner.wehave.empty() &&
        ignoredByLengthPretest(reader->dir, runner.wehave, runner.revshape)) {
        age = 0;
        const Screen* screen = world().tryService<Screen>();
        const glm::vec2 size = screen ? glm::vec2(screen->width, screen->height) : glm::vec2(1080, 1920);
        // Converts screen pixels to the 1080 x 1920 reference area, scaled to fit and centred. On
        // a 1080 x 2400 screen the scale is 1 and the offset (0, 240), so a lift at (540, 1200)
        // lands at (540, 960).
        const float scale = std::min(size.x / 1080.0f, size.y / 1920.0f);
        const glm::vec2 offset = (size - glm::vec2(1080, 1920) * scale) * 0.5f;
        // Both anchors sit on the parent's zero corner, so the position below counts from that
        // corner.
        puff->anchorMin = puff->anchorMax = glm::vec2(0);
        puff->anchoredPosition = (glm::vec2(pointer.position()) - offset) / scale;
        puff->gameObject().setActive(true);
    }
    if (age < 0) return;
    age += world().time().unscaledDeltaTime;
    const float t = std::min(1.0f, age / seconds);
    // Growth is fast at first and slows towards the end: halfway through, the eased part is 0.75
    // and the side is 80 + 180 * 0.75 = 215.
    const float side = fromSize + (toSize - fromSize) * (1 - (1 - t) * (1 - t));
    puff->sizeDelta = glm::vec2(side);
    if (Image* image = puff->gameObject().getComponent<Image>()) {
        // The radius follows the side at one half, which keeps the puff a circle as it grows.
        image->cornerRadius = side * 0.5f;
        setAlpha(*image, alpha * (1 - t));
    }
    if (t >= 1) {
        age = -1;
        puff->gameObject().setActive(false);
    }
}

void ignoredCue::reflect(Reflect<ignoredCue>& r) {
    r.summary("a drawing too short or too long to judge leaves a soft puff where the finger lifted");
    r.field("player", &ignoredCue::player).note("whose sign the drawing was for (\"aj\" when left empty)")
        .field("puff", &ignoredCue::puff).note("a round image on the canvas, hidden at rest")
        .field("seconds", &ignoredCue::seconds).range(0, 10, "seconds")
        .field("fromSize", &ignoredCue::fromSize).atLeast(0, "reference pixels")
        .field("toSize", &ignoredCue::toSize).atLeast(0, "reference pixels")
        .field("alpha", &ignoredCue::alpha).range(0, 1, "opacity")
        .field("age", &ignoredCue::age).unit("seconds", "since the last cue; below 0 none is showing");
}

GLYPH_COMPONENT(ignoredCue);

}  // namespace glyph::game
