#pragma once
// The light jitter filter between a real mouse or finger and the game's pointer. A finger on
// glass shakes by a pixel or three from frame to frame, and the stroke reader counts every pixel
// of a change of direction, so a shaky hand adds direction codes nobody drew. The filter is the
// well-known low-latency one: an exponential smoothing whose cut-off frequency rises with the
// finger's speed, so a resting or slow finger is held steady while a quick stroke, and the
// corners of a deliberate one, come through with hardly any lag. Speeds are measured on the
// 1080-wide reference screen, so the filter behaves the same on every screen size.
//
// The smoothed position is handed on in whole pixels with a little hold: it moves on only when
// it leaves its current pixel by more than `hold` beyond the half, so a value hovering at a
// pixel's edge does not flicker between two pixels.
//
// Scripted input (input scripts, the player bot) never passes here: it stays exact, so that runs
// and bug reports repeat.
#include <glm/vec2.hpp>

namespace glyph {

struct SmootherSettings {
    // Tuned with bench/stroke_acceptance_bench: a shake of up to 3 px at rest stays inside the
    // hold, and a stroke of 400 px in a fifth of a second still turns its corners.
    float minCutoff = 1.0f;         // Hz: the cut-off of a finger at rest
    float beta = 0.01f;             // Hz per reference pixel a second of speed
    float derivativeCutoff = 3.0f;  // Hz: smoothing of the speed estimate itself
    float hold = 1.2f;              // pixels beyond the half before the output pixel moves
};

class PointerSmoother {
public:
    explicit PointerSmoother(SmootherSettings settings = {}) : settings_(settings) {}

    // A press: the filter starts exactly where the finger landed, at rest.
    void reset(glm::vec2 at);
    // The finger's raw position after `dt` real seconds; returns the position to hand on.
    // `referencePerPixel` converts this screen's pixels to the reference screen's.
    glm::ivec2 next(glm::vec2 raw, float dt, float referencePerPixel = 1.0f);
    glm::ivec2 position() const { return out_; }
    glm::vec2 smoothed() const { return value_; }
    const SmootherSettings& settings() const { return settings_; }

private:
    SmootherSettings settings_;
    glm::vec2 value_{0.0f};
    glm::vec2 speed_{0.0f};
    glm::ivec2 out_{0};
};

} // namespace glyph
