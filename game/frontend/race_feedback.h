#pragma once
// What the screen says about the player's last moment, beyond the race rules themselves:
//
//   failureFlash   the runner stumbled at a board: a thud, a short red flash over the screen and
//                  a shake of the race camera, so a failure never passes unnoticed.
//   ignoredCue     a drawing too short or too long to be judged was let go: a soft puff where the
//                  finger lifted, so the player sees the drawing was read and set aside.
//
// Both sit on objects of the front end's canvas and only watch: they change nothing in the race.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class AudioSource;
class Image;
class RectTransform;
}  // namespace glyph

namespace glyph::game {

class running;

class failureFlash : public Behaviour {
public:
    Ref<running> player;            // the runner watched ("aj" when left empty)
    Ref<Image> flash;               // a full-screen image, shown in red as it fades
    Ref<AudioSource> sound;         // played at each failure (unless effects are off)
    float flashSeconds = 0.45f;
    float flashAlpha = 0.42f;
    float shakeSeconds = 0.4f;
    float shakeSize = 0.22f;        // world units of the race camera's shake at its start
    float age = -1;                 // seconds since the last failure; below 0 none is playing

    void start() override;
    void update() override;
    void lateUpdate() override;

    static void reflect(Reflect<failureFlash>& r);

private:
    bool wasFailing_ = false;
};

class ignoredCue : public Behaviour {
public:
    Ref<running> player;            // whose sign the drawing was meant for ("aj" when left empty)
    Ref<RectTransform> puff;        // the cue: a round image on the canvas, hidden at rest
    float seconds = 0.4f;
    float fromSize = 80;            // reference pixels
    float toSize = 260;
    float alpha = 0.7f;
    float age = -1;                 // seconds since the last cue; below 0 none is showing

    void start() override;
    void lateUpdate() override;

    static void reflect(Reflect<ignoredCue>& r);
};

}  // namespace glyph::game
