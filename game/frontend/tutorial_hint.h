#pragma once
// How the tutorial panel shows a shape: a finger that draws the sign ahead over a large copy of
// its picture, leaving a trail of dots behind it, again and again while the panel is shown. The
// panel's animation controller says how: its bool "arrow" also lays the whole path out in faint
// dots ahead of the finger, and its playback speed runs the finger faster or slower (it moves in
// game time, so the slow motion of a tutorial step slows it too).
//
// `failureHint` opens the same panel in any race: after the second failure in a row at one sign
// board the panel plays the hint for that board's shape, and keeps doing so until the board is
// solved. Nothing about the race changes; the panel only shows how.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class GameObject;
class Image;
class RectTransform;
}  // namespace glyph

namespace glyph::game {

class running;

class tutorialHint : public Behaviour {
public:
    Ref<running> player;            // whose sign ahead is shown ("aj" when left empty)
    Ref<RectTransform> area;        // the square the shape is drawn in
    Ref<Image> card;                // shows the sign's picture
    Ref<RectTransform> finger;      // moves along the shape; its pivot is the fingertip
    int dots = 28;                  // trail dots along the path
    float dotSize = 34;             // reference pixels
    float strokeSeconds = 1.4f;     // one drawing of the shape at playback speed 1
    float pauseSeconds = 0.6f;      // the finger rests at the end before drawing it again
    float margin = 0.2f;            // free border of the area, as in the sign pictures
    std::string pattern;            // the pattern being shown (read from the player each frame)
    float phase = 0;                // seconds into the current drawing

    void start() override;
    void onEnable() override;
    void update() override;

    static void reflect(Reflect<tutorialHint>& r);

private:
    void showPattern(const std::string& pattern);
    void place(float fraction, bool arrow);

    std::vector<Ref<GameObject>> trail_;
    std::vector<glm::vec2> path_;   // the pattern's corners in 0 ... 1
    std::vector<float> along_;      // arc length up to each corner, 0 ... 1
};

class failureHint : public Behaviour {
public:
    Ref<running> player;            // the runner watched ("aj" when left empty)
    Ref<GameObject> panel;          // the panel opened (the front end's tutorial panel when empty)
    int failuresToHint = 2;         // failures in a row at one board before the hint shows
    int failures = 0;               // failures in a row at the board below
    Ref<GameObject> board;          // the board those failures were at
    bool showing = false;           // this behaviour opened the panel

    void start() override;
    void update() override;

    static void reflect(Reflect<failureHint>& r);

private:
    void noteFailure();
    bool boardSolved() const;
    void show(bool shown);

    bool wasFailing_ = false;
};

}  // namespace glyph::game
