#pragma once
// The stroke recogniser: watches the finger and turns each stroke, from touch-down to lift-off,
// into a stroke string of direction codes ("1 2 3 4 "). On lift-off the string goes to the
// player's runner for judging; it stays readable in `dir` until the next touch-down, which is
// when the roadside pole boards read it. One sits on the object "mainscr" of every race level.
//
// The sampling state (dir, x, y, dirr, start, shapename, rx, ry, xaxis, yaxis, dis, max, final,
// s) is the StrokeState of the stroke logic, so its fields read as `direction` fields. The flag
// `start` is hidden by the start() handler: reach it as `StrokeState::start`.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "game/gesture/strokes.h"

namespace glyph::game {

class running;

class direction : public Behaviour, public StrokeState {
public:
    // Set at creation when it holds no live recogniser.
    static Ref<direction> instance;

    // From StrokeState: dir, x, y, dirr (then level, pos, p below), start, shapename, rx, ry,
    // xaxis, yaxis, dis, max, final, s.
    int level = 0;            // build index of the level scene, recorded at start
    Ref<Text> pos;            // shows the best-fitting shape pattern when `detection` runs
    Ref<Text> p;              // shows the stroke string at each lift-off
    bool alive = false;       // switched on by the runner when the race goes live
    std::vector<std::string> shapes;  // the shape list, built at start
    Ref<running> rm;          // the player's runner; receives each finished stroke

    void awake() override;
    void start() override;
    void update() override;

    // One sampling step while the finger is held.
    void superwhile();
    // Appends code `a` (1 to 4) to the stroke string; other values are ignored.
    void Notedir(int a);
    // Best-fitting shape pattern for `dir` into `final` (fewest extra characters, at most 4).
    void stringmatch(std::string dir);
    // Shows `final` on `pos` and names it; the argument is not used.
    void detection(std::string f);
    void live();
    void restore(float x, float y);
    void restart();
    // Loads the level after this one; the argument is not used.
    void next(int nextl);

    static void reflect(Reflect<direction>& r);

private:
    void liftOff();
};

}  // namespace glyph::game
