/*
 * Builds sounds by adding them sample by sample into a float buffer the caller has sized. add_tone
 * and add_noise share one path: seconds become sample counts, place finds the slot, and a source
 * value is filtered, scaled by envelope and added, so overlapping sounds sum. Nothing limits that
 * sum on the way, so levels are settled afterwards by normalize, and encode_wav clamps what is
 * left. Oscillator phase and filter memory belong to one call, while the Noise state carries on
 * from call to call.
 */
#include "backend/sounds/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glyph::sfx {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Polynomial band-limited step: rounds the jump of a saw or square over one sample each side,
// which removes most of the aliasing a naive wave would fold back into the audible range.
double blep(double t, double dt) {
    // Just after the jump, t / dt runs from 0 to 1 and the correction from -1 to 0. At phase 0 a
    // saw is thus -1 + 1 = 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// `phase` in [0, 1), `dt` = cycles per sample.
double oscillate(Wave wave, double phase, double dt) {
    switch (wave) {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    case Wave::Triangle: return 1 - 4 * std::abs(phase - 0.5);
    case Wave::Saw: return 2 * phase - 1 - blep(phase, dt);
    case Wave::Square: {
        double v = phase < 0.5 ? 1 : -1;
        // A square jumps up at phase 0 and down at 0.5, so the second correction is shifted half a
        // cycle and subtracted.
        return v + blep(phase, dt) - blep(std::fmod(phase + 0.5, 1.0), dt);
    }
    }
    return 0;
}

double tone_hz(const Tone& tone, double t) {
    double hz = tone.hz;
    // Equal times give equal pitch ratios: 130 to 42 Hz passes about 74 Hz halfway, not 86. The
    // ratio divides by tone.hz, so a glide needs a non-zero start pitch.
    if (tone.end_hz > 0) hz *= std::pow(tone.end_hz / tone.hz, std::min(t / tone.length, 1.0));
    if (tone.vibrato_depth > 0)
        hz *= std::pow(2.0, tone.vibrato_depth / 12 * std::sin(kTwoPi * tone.vibrato_hz * t));
    return hz;
}

// Index in `out` of the i-th sample of a sound starting at `first`, or nothing once past the end.
bool place(const Samples& out, std::size_t first, std::size_t i, bool wrap, std::size_t& at) {
    at = first + i;
    if (at < out.size()) return true;
    if (!wrap) return false;
    // The modulo lets a sound longer than the buffer wrap repeatedly. It needs a non-empty buffer,
    // which both callers check first.
    at %= out.size();
    return true;
}

float pick(const Filter::Out& o, Pass pass) {
    switch (pass) {
    case Pass::Low: return o.low;
    case Pass::Band: return o.band;
    case Pass::High: return o.high;
    }
    return 0;
}

} // namespace

std::size_t samples_for(double seconds) {
    return static_cast<std::size_t>(std::lround(std::max(seconds, 0.0) * kSampleRate));
}

double seconds_of(std::size_t samples) { return static_cast<double>(samples) / kSampleRate; }

double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

void add_tone(Samples& out, const Tone& tone, bool wrap) {
    if (out.empty()) return;
    std::size_t first = samples_for(tone.start);
    std::size_t count = samples_for(tone.length);
    Filter filter;
    double phase = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count && place(out, first, i, wrap, at); ++i) {
        double t = seconds_of(i);
        // Phase is accumulated from each sample's own step, so glides and vibrato bend the pitch
        // without a jump in the wave.
        double dt = tone_hz(tone, t) / kSampleRate;
        double v = oscillate(tone.wave, phase, dt);
        if (tone.cutoff > 0) v = filter.step(static_cast<float>(v), tone.cutoff, 0.707).low;
        double gain = envelope(t, tone.length, tone.attack, tone.decay, tone.release);
        out[at] += static_cast<float>(tone.amp * gain * v);
        phase += dt;
        phase -= std::floor(phase);
    }
}

// Each sample written draws one value from the caller's generator, so changing a burst's length or
// the order of calls alters all later noise from it.
void add_noise(Samples& out, const Burst& burst, Noise& noise, bool wrap) {
    if (out.empty()) return;
    std::size_t first = samples_for(burst.start);
    std::size_t count = samples_for(burst.length);
    Filter filter;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count && place(out, first, i, wrap, at); ++i) {
        double t = seconds_of(i);
        float v = pick(filter.step(noise.next(), burst.hz, burst.q), burst.pass);
        double gain = envelope(t, burst.length, burst.attack, burst.decay, burst.release);
        out[at] += static_cast<float>(burst.amp * gain * v);
    }
}

float Noise::next() {
    // These shifts never turn a non-zero state into zero, but zero would stay zero forever, hence
    // the constructor's replacement of seed 0.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ / 2147483648.0 - 1.0);
}

double Noise::uniform(double lo, double hi) { return lo + (hi - lo) * (next() + 1.0) / 2.0; }

Filter::Out Filter::step(float in, double cutoff_hz, double q) {
    // The tangent shoots up towards half the sample rate, so the cutoff is capped at 19845 Hz.
    double nyquist_safe = std::min(cutoff_hz, 0.45 * kSampleRate);
    double g = std::tan(std::numbers::pi * nyquist_safe / kSampleRate);
    double k = 1 / q;
    double a1 = 1 / (1 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = in - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // The two integrator memories carry the filter from sample to sample, so step must run once
    // per sample, in order.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(in - k * v1 - v2)};
}

double envelope(double t, double length, double attack, double decay, double release) {
    double gain = fade_in_out(t, length, attack, release);
    if (decay > 0) gain *= std::exp(-t / decay);
    return gain;
}

double fade_in_out(double t, double length, double rise, double fall) {
    // Both ends are exactly zero even when rise or fall is 0.
    if (t <= 0 || t >= length) return 0;
    auto smooth = [](double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0)); };
    double in = rise > 0 ? smooth(t / rise) : 1;
    double out = fall > 0 ? smooth((length - t) / fall) : 1;
    return in * out;
}

float peak(const Samples& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

void normalize(Samples& s, float target_peak) {
    float p = peak(s);
    // A silent or empty buffer stays as it is, avoiding a division by zero.
    if (p <= 0) return;
    for (float& v : s) v *= target_peak / p;
}

void fade_edges(Samples& s, double seconds) {
    if (s.empty()) return;
    // Measured to the last sample, not one past it, so that sample's gain is exactly zero.
    double length = seconds_of(s.size() - 1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = seconds_of(i);
        if (t > seconds && t < length - seconds) continue;
        s[i] *= static_cast<float>(fade_in_out(t, length, seconds, seconds));
    }
}

std::vector<std::uint8_t> encode_wav(const Samples& s) {
    const auto data_size = static_cast<std::uint32_t>(s.size() * 2);
    std::vector<std::uint8_t> bytes(44 + data_size);
    std::size_t at = 0;
    auto text = [&](const char* four) {
        for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<std::uint8_t>(four[i]);
    };
    auto u16 = [&](std::uint32_t v) {
        bytes[at++] = static_cast<std::uint8_t>(v & 0xff);
        bytes[at++] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff); u16(v >> 16); };

    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data.
    u32(36 + data_size);
    text("WAVE");
    text("fmt ");
    u32(16);                 // PCM format chunk size
    u16(1);                  // PCM
    u16(1);                  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);    // bytes per second
    u16(2);                  // bytes per frame
    u16(16);                 // bits per sample
    text("data");
    u32(data_size);
    for (float v : s) {
        // Clamping first keeps the value within 16 bits; 0.8 becomes 26214.
        long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return bytes;
}

} // namespace glyph::sfx
