#pragma once
// Seeded random draws, identical on every machine for the same seed (`--seed`), so a race can be
// replayed exactly. Integer ranges exclude the upper bound; float ranges include both ends.
#include <cstdint>
#include <random>

namespace glyph {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : rng_(seed) {}
    void seed(std::uint32_t s) { rng_.seed(s); }

    // lo <= n < hi; returns lo when the range is empty.
    int range(int lo, int hi);
    // lo <= x <= hi.
    float range(float lo, float hi);
    // 0 <= x <= 1.
    float value();

private:
    std::mt19937 rng_;
};

} // namespace glyph
