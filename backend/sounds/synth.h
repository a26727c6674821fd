#pragma once
// A tiny synthesiser toolkit for the build-time sound generator: a mono float buffer, tones with
// envelopes, seeded noise, a resonant filter and a 16-bit WAV encoder. Everything is plain arithmetic
// on doubles and a fixed-seed generator, so every build writes the same bytes.
#include <cstdint>
#include <vector>

namespace glyph::sfx {

constexpr int kSampleRate = 44100;

using Samples = std::vector<float>;

std::size_t samples_for(double seconds);
double seconds_of(std::size_t samples);

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
double note_hz(int midi);

enum class Wave { Sine, Triangle, Square, Saw };

// One note. The pitch glides exponentially from hz to end_hz (0 = no glide). Loudness rises over
// `attack`, decays with time constant `decay` (0 = held), and falls to zero over the last `release`
// seconds, so a tone never starts or stops with a step. A `cutoff` above 0 softens the wave with a
// low-pass filter.
struct Tone {
    double start = 0, length = 0.1;
    double hz = 440, end_hz = 0;
    float amp = 0.5f;
    Wave wave = Wave::Sine;
    double attack = 0.005, decay = 0, release = 0.02;
    double vibrato_hz = 0, vibrato_depth = 0;   // depth in semitones
    double cutoff = 0;
};

// Mixes the tone into `out`. With `wrap`, the part that runs past the end is mixed into the start,
// which makes a buffer of whole bars loop without a seam.
void add_tone(Samples& out, const Tone& tone, bool wrap = false);

// Xorshift white noise in [-1, 1); the seed fixes the sequence.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float next();
    double uniform(double lo, double hi);   // for random choices made while composing a sound
private:
    std::uint32_t state_;
};

enum class Pass { Low, Band, High };

// A burst of filtered noise with the same envelope shape as a tone: the bodies of drums,
// breaking glass and hits.
struct Burst {
    double start = 0, length = 0.1;
    float amp = 0.5f;
    double attack = 0.001, decay = 0.05, release = 0.01;
    double hz = 2000, q = 0.7;
    Pass pass = Pass::Band;
};

void add_noise(Samples& out, const Burst& burst, Noise& noise, bool wrap = false);

// Zero-delay-feedback state variable filter: stable at any cutoff, which may change per sample.
class Filter {
public:
    struct Out { float low, band, high; };
    Out step(float in, double cutoff_hz, double q);
private:
    double ic1_ = 0, ic2_ = 0;
};

// Gain of a sound `t` seconds in: fade_in_out times an exponential decay (decay 0 = none).
double envelope(double t, double length, double attack, double decay, double release);

// Smooth 0 -> 1 -> 0 gain: a raised-cosine rise over `rise`, a fall over the last `fall` seconds.
double fade_in_out(double t, double length, double rise, double fall);

float peak(const Samples& s);
void normalize(Samples& s, float target_peak);
void fade_edges(Samples& s, double seconds);   // forces a one-shot to start and end at silence

// RIFF/WAVE, PCM 16-bit, mono, kSampleRate. Samples are clamped to [-1, 1].
std::vector<std::uint8_t> encode_wav(const Samples& s);

} // namespace glyph::sfx
