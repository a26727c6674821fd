#include "engine/core/random.h"

#include <algorithm>

namespace glyph {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Our own mapping (not std::uniform_int_distribution, which differs between libraries).
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    do {
        draw = rng_();
    } while (draw >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(draw % span));
}

float Random::value() { return static_cast<float>(static_cast<double>(rng_()) / 4294967295.0); }

float Random::range(float lo, float hi) {
    // Rounding can carry lo + (hi - lo) * 1 a step past hi; the range's ends are its limits.
    return std::clamp(lo + (hi - lo) * value(), std::min(lo, hi), std::max(lo, hi));
}

} // namespace glyph
