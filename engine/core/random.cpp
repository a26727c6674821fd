#include "engine/core/random.h"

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

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

} // namespace glyph
