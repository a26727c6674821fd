/*
 * Each sample updates a smoothed speed, which sets how closely the position follows, and the pixel
 * output comes last; without a reset, a new press reads as a jump.
 */
#include "engine/input/pointer_smoother.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace glyph {

namespace {

constexpr float kTwoPi = 6.2831853f;

// The weight of a new sample in an exponential smoothing with this cut-off, after `dt` seconds.
float weight(float cutoff, float dt) {
    const float r = kTwoPi * cutoff * dt;
    // At 1 Hz and 1/60 s, r is about 0.105 and the weight about 0.095.
    return r / (r + 1.0f);
}

glm::ivec2 nearestPixel(glm::vec2 p) { return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))}; }

} // namespace

void PointerSmoother::reset(glm::vec2 at) {
    value_ = at;
    speed_ = glm::vec2(0.0f);
    out_ = nearestPixel(at);
}

glm::ivec2 PointerSmoother::next(glm::vec2 raw, float dt, float referencePerPixel) {
    // The negated test also rejects a NaN dt, which would otherwise stick in value_ until a reset.
    if (!(dt > 0.0f) || !std::isfinite(raw.x) || !std::isfinite(raw.y)) return out_;
    const glm::vec2 measured = (raw - value_) / dt * referencePerPixel;
    speed_ += (measured - speed_) * weight(settings_.derivativeCutoff, dt);
    const float cutoff = settings_.minCutoff + settings_.beta * glm::length(speed_);
    value_ += (raw - value_) * weight(cutoff, dt);
    // With hold 1.2 the limit is 1.7: from pixel 100, 101.6 stays and 101.8 gives 102.
    const float leave = 0.5f + settings_.hold;
    for (int axis = 0; axis < 2; ++axis)
        if (std::abs(value_[axis] - static_cast<float>(out_[axis])) > leave)
            out_[axis] = static_cast<int>(std::lround(value_[axis]));
    return out_;
}

} // namespace glyph
