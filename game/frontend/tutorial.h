#pragma once
// A tutorial step: a trigger volume on the track of the tutorial race. When the player's runner
// enters it, the front end's tutorial panel shows its hint and, by the step's mode, the runner
// crawls or the whole game runs in slow motion for a moment. The step ends when the race
// manager's `tutorialBool` is set (by the first fitting drawing on a tutorial level, or by the
// step's own clock): the panel goes, the runner gets a burst of speed and the step removes
// itself, so it never runs again.
//
// Modes, from the three flags:
//   swipedemo              the runner crawls; the panel shows the shape's arrow ("arrow")
//   neither                the runner crawls; the hint without the arrow
//   movefingers            the finger hint ("movefingers"); the clock ends it after 2 s
//   movefingers + stopMoveFinger
//                          the same in slow motion (time scale 0.2, the panel's hint twice as
//                          fast); the clock ends it after 1 s of game time (5 s of real time)
// In the finger-hint modes the runner keeps its speed; a fitting drawing ends every mode early.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class GameObject;
class TrackFollower;
}  // namespace glyph

namespace glyph::game {

class running;

// The step's `start` flag shares its name with the start handler, so it lives in a base of its own.
struct TutorialStepState {
    bool start = false;             // the runner has entered the step
};

class tutorial : public Behaviour, public TutorialStepState {
public:
    Ref<running> player;            // the runner the step acts on
    Ref<TrackFollower> sF;          // its track follower
    Ref<Animator> anim;             // the runner's model controller, taken on entry
    // (start: see TutorialStepState)
    bool swipedemo = false;         // mode flags (see above)
    bool movefingers = false;
    bool stopMoveFinger = false;
    bool timer = false;             // the step's own clock runs
    float timeRemain = 0;           // game seconds counted by the clock
    Ref<GameObject> arrowImage;     // optional: shown on entry
    Ref<Animator> tutorialAnim;     // the tutorial panel's controller, taken at start

    static constexpr float kCrawlFollowSpeed = 0.2f;
    static constexpr float kCrawlAnimSpeed = 0.1f;
    static constexpr float kFingerSeconds = 2;
    static constexpr float kSlowFingerSeconds = 1;
    static constexpr float kSlowTimeScale = 0.2f;
    static constexpr float kBurstScale = 1.3f;   // playback and time scale at the end
    static constexpr float kRunSpeed = 5;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;

    static void reflect(Reflect<tutorial>& r);

private:
    void crawl();
    void runClock();
    void end();
};

}  // namespace glyph::game
