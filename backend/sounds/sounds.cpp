#include "backend/sounds/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

namespace glyph::sfx {

namespace {

// ---- One-shot effects -----------------------------------------------------------------------

// A fitting drawing: a rising C major arpeggio of bell-like notes, each with an octave shimmer.
Samples chime() {
    Samples out(samples_for(0.5));
    const int notes[] = {84, 88, 91};   // C6 E6 G6
    for (int i = 0; i < 3; ++i) {
        double start = 0.07 * i;
        double length = 0.5 - start;
        double hz = note_hz(notes[i]);
        float amp = 0.3f + 0.05f * static_cast<float>(i);   // the last note rings loudest
        add_tone(out, {.start = start, .length = length, .hz = hz, .amp = amp,
                       .attack = 0.003, .decay = 0.16, .release = 0.1});
        add_tone(out, {.start = start, .length = length, .hz = 2 * hz, .amp = amp * 0.3f,
                       .attack = 0.003, .decay = 0.07, .release = 0.1});
    }
    return out;
}

// A wrong drawing: two slightly detuned low waves that beat against each other and sag in pitch.
Samples buzz() {
    Samples out(samples_for(0.3));
    add_tone(out, {.length = 0.3, .hz = 98, .end_hz = 82, .amp = 0.4f, .wave = Wave::Saw,
                   .attack = 0.006, .release = 0.08, .cutoff = 900});
    add_tone(out, {.length = 0.3, .hz = 103.5, .end_hz = 87, .amp = 0.35f, .wave = Wave::Square,
                   .attack = 0.006, .release = 0.08, .cutoff = 700});
    return out;
}

// A runner stumbling at a sign board: a low thump that drops in pitch, with a dull knock of noise.
Samples thud() {
    Samples out(samples_for(0.4));
    add_tone(out, {.length = 0.4, .hz = 130, .end_hz = 42, .amp = 0.6f, .attack = 0.002, .decay = 0.12, .release = 0.15});
    add_tone(out, {.length = 0.2, .hz = 65, .end_hz = 40, .amp = 0.3f, .wave = Wave::Square,
                   .attack = 0.002, .release = 0.08, .cutoff = 400});
    Noise noise(0x7AD5u);
    add_noise(out, {.length = 0.12, .amp = 0.35f, .decay = 0.05, .release = 0.04, .hz = 500, .q = 0.9}, noise);
    return out;
}

// Coin pick-up: a short note jumping up a fourth, the second one ringing out.
Samples coin() {
    Samples out(samples_for(0.25));
    add_tone(out, {.length = 0.07, .hz = note_hz(83), .amp = 0.3f, .wave = Wave::Square,
                   .attack = 0.002, .release = 0.012, .cutoff = 5000});
    add_tone(out, {.start = 0.06, .length = 0.19, .hz = note_hz(88), .amp = 0.3f, .wave = Wave::Square,
                   .attack = 0.002, .decay = 0.09, .release = 0.05, .cutoff = 5000});
    add_tone(out, {.start = 0.06, .length = 0.19, .hz = 2 * note_hz(88), .amp = 0.08f,
                   .attack = 0.002, .decay = 0.05, .release = 0.05});
    return out;
}

// Glass breaking: a bright crack of noise, smaller cracks as pieces fall, and high inharmonic
// shards ringing briefly, fewer and quieter towards the end.
Samples glass() {
    const double total = 0.8;
    Samples out(samples_for(total));
    Noise noise(0x61A55u);
    add_noise(out, {.length = 0.15, .amp = 0.7f, .decay = 0.03, .release = 0.03, .hz = 3500,
                    .pass = Pass::High}, noise);
    add_noise(out, {.length = 0.3, .amp = 0.5f, .decay = 0.07, .release = 0.05, .hz = 5200, .q = 2.5},
              noise);
    for (int i = 0; i < 7; ++i) {
        double start = noise.uniform(0.03, 0.4);
        add_noise(out, {.start = start, .length = 0.08, .amp = static_cast<float>(noise.uniform(0.1, 0.3)),
                        .decay = 0.02, .hz = noise.uniform(4000, 9000), .q = 3}, noise);
    }
    for (int i = 0; i < 16; ++i) {
        double start = i < 4 ? 0.0 : noise.uniform(0.01, 0.55);
        double decay = noise.uniform(0.04, 0.18);
        double length = std::min(4 * decay, total - 0.02 - start);
        float amp = static_cast<float>(noise.uniform(0.06, 0.16) * (1 - start));
        add_tone(out, {.start = start, .length = length, .hz = noise.uniform(2500, 7500), .amp = amp,
                       .attack = 0.001, .decay = decay, .release = 0.015});
    }
    return out;
}

// A win: a brass-like triplet pickup into a held C major chord, with a sparkling arpeggio on top.
Samples cheer() {
    Samples out(samples_for(1.5));
    auto brass = [&](double start, double length, int midi, float amp) {
        add_tone(out, {.start = start, .length = length, .hz = note_hz(midi), .amp = amp, .wave = Wave::Saw,
                       .attack = 0.02, .release = std::min(0.4, length / 2), .vibrato_hz = 5.5,
                       .vibrato_depth = 0.08, .cutoff = 2400});
    };
    for (int i = 0; i < 3; ++i) brass(0.1 * i, 0.09, 67, 0.3f);   // G4 G4 G4
    for (int midi : {48, 60, 64, 67, 72}) brass(0.3, 1.15, midi, 0.16f);   // C major, low C to C5
    const int sparkle[] = {84, 88, 91, 96};   // C6 E6 G6 C7
    for (int i = 0; i < 4; ++i)
        add_tone(out, {.start = 0.3 + 0.06 * i, .length = 0.9, .hz = note_hz(sparkle[i]), .amp = 0.12f,
                       .attack = 0.003, .decay = 0.25, .release = 0.3});
    return out;
}

// Pop: a bubble's quick upward blip with a tiny click of noise on top.
Samples pop() {
    Samples out(samples_for(0.15));
    add_tone(out, {.length = 0.09, .hz = 420, .end_hz = 1400, .amp = 0.7f,
                   .attack = 0.002, .decay = 0.03, .release = 0.03});
    Noise noise(0x9090u);
    add_noise(out, {.length = 0.02, .amp = 0.25f, .decay = 0.005, .release = 0.008, .hz = 2500}, noise);
    return out;
}

// Whoosh: noise through a band-pass whose centre rises and falls with the loudness, like air
// rushing past.
Samples whoosh() {
    const double length = 0.5;
    Samples out(samples_for(length));
    Noise noise(0x5005u);
    Filter filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = seconds_of(i);
        double swell = fade_in_out(t, length, 0.3, 0.2);
        double centre = 250 * std::pow(14.0, swell);
        out[i] = static_cast<float>(swell * filter.step(noise.next(), centre, 1.2).band);
    }
    return out;
}

// ---- Music ----------------------------------------------------------------------------------

// A loop of whole 4/4 bars. Tempos are chosen so one beat is a whole number of samples.
struct Song {
    double bpm;
    int bars;
    double beat() const { return 60.0 / bpm; }
    double bar() const { return 4 * beat(); }
    Samples buffer() const { return Samples(samples_for(bars * bar())); }
};

struct Chord {
    int root;                    // MIDI note of the bass
    std::array<int, 4> tones;    // MIDI notes of the pad and melody
};

// Calm menu loop, 72 BPM: I vi IV V in C with a soft pad, a plain bass and a music-box
// arpeggio. Notes sounding at the loop point wrap into the start, so it loops without a seam.
Samples menu_music() {
    const Song song{72, 4};
    const Chord chords[] = {{36, {60, 64, 67, 71}}, {33, {57, 60, 64, 67}},
                            {41, {53, 57, 60, 64}}, {43, {55, 59, 62, 67}}};
    const int arp[8] = {0, -1, 2, 1, 3, -1, 2, -1};   // chord tone per eighth; -1 rests
    Samples out = song.buffer();
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& chord = chords[bar];
        double at = bar * song.bar();
        for (int tone : chord.tones)
            add_tone(out, {.start = at, .length = song.bar() + 0.6, .hz = note_hz(tone), .amp = 0.07f,
                           .wave = Wave::Triangle, .attack = 0.6, .release = 0.9, .cutoff = 1200}, true);
        for (int half = 0; half < 2; ++half)
            add_tone(out, {.start = at + half * 2 * song.beat(), .length = 2 * song.beat(),
                           .hz = note_hz(chord.root), .amp = 0.22f, .attack = 0.04, .release = 0.5}, true);
        for (int eighth = 0; eighth < 8; ++eighth) {
            if (arp[eighth] < 0) continue;
            double hz = note_hz(chord.tones[static_cast<std::size_t>(arp[eighth])] + 12);
            add_tone(out, {.start = at + eighth * song.beat() / 2, .length = 1.0, .hz = hz, .amp = 0.11f,
                           .attack = 0.004, .decay = 0.35, .release = 0.3}, true);
        }
    }
    return out;
}

// Drum voices of the race loop, each short enough to end before the next eighth.
void kick(Samples& out, double at) {
    add_tone(out, {.start = at, .length = 0.18, .hz = 150, .end_hz = 45, .amp = 0.5f,
                   .attack = 0.002, .decay = 0.07, .release = 0.03});
}

void snare(Samples& out, Noise& noise, double at) {
    add_noise(out, {.start = at, .length = 0.18, .amp = 0.5f, .decay = 0.05, .release = 0.03, .hz = 1800,
                    .q = 0.8}, noise);
    add_tone(out, {.start = at, .length = 0.1, .hz = 190, .amp = 0.2f, .wave = Wave::Triangle,
                   .attack = 0.001, .decay = 0.04, .release = 0.02});
}

void hat(Samples& out, Noise& noise, double at) {
    add_noise(out, {.start = at, .length = 0.05, .amp = 0.3f, .decay = 0.015, .release = 0.01, .hz = 8000,
                    .pass = Pass::High}, noise);
}

// Upbeat race loop, 140 BPM: vi IV I V in C, played twice, with drums, an octave-bouncing bass
// and a square lead; the second time a pad joins in. Every note ends before the loop point.
Samples race_music() {
    const Song song{140, 8};
    const Chord chords[] = {{33, {57, 60, 64, 69}}, {29, {53, 57, 60, 65}},
                            {36, {55, 60, 64, 67}}, {31, {55, 59, 62, 67}}};
    const int melody[4][8] = {{69, 72, 76, 72, 81, 79, 76, 72},
                              {77, -1, 76, 72, 69, 72, 77, 76},
                              {79, -1, 76, 79, 84, 79, 76, 72},
                              {74, 76, 79, -1, 83, -1, 79, 76}};
    const double eighth = song.beat() / 2;
    Samples out = song.buffer();
    Noise noise(0x7ACEu);
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& chord = chords[bar % 4];
        const double at = bar * song.bar();
        for (int beat = 0; beat < 4; ++beat) {
            kick(out, at + beat * song.beat());
            if (beat % 2 == 1) snare(out, noise, at + beat * song.beat());
            hat(out, noise, at + beat * song.beat() + eighth);
        }
        for (int e = 0; e < 8; ++e) {
            int bass = chord.root + (e % 2 == 0 ? 0 : 12);
            add_tone(out, {.start = at + e * eighth, .length = 0.85 * eighth, .hz = note_hz(bass), .amp = 0.22f,
                           .wave = Wave::Saw, .attack = 0.004, .release = 0.04, .cutoff = 700});
            int note = melody[bar % 4][e];
            if (note < 0) continue;
            int held = (e + 1 < 8 && melody[bar % 4][e + 1] < 0) ? 2 : 1;   // a rest lets the note ring
            add_tone(out, {.start = at + e * eighth, .length = (held - 0.1) * eighth, .hz = note_hz(note),
                           .amp = 0.14f, .wave = Wave::Square, .attack = 0.004, .release = 0.05,
                           .cutoff = 3000});
        }
        if (bar >= 4) {
            for (int tone : chord.tones)
                add_tone(out, {.start = at, .length = song.bar(), .hz = note_hz(tone), .amp = 0.04f,
                               .wave = Wave::Saw, .attack = 0.08, .release = 0.3, .cutoff = 1500});
        }
    }
    return out;
}

// The themes of the later races: one loop shape (drums, a bass on the chord roots, a lead over
// four chords, a pad the second time round), each with its own key, tempo, tune and voices.
struct Theme {
    double bpm;                  // one beat a whole number of samples
    Chord chords[4];
    int melody[4][8];            // MIDI notes per eighth; -1 rests (the note before rings on)
    Wave lead;
    double lead_cutoff;
    bool drums;                  // a full kit; without, a soft kick on the downbeats only
    bool walking_bass;           // the bass walks up the chord; otherwise it bounces an octave
};

Samples theme_music(const Theme& theme) {
    const Song song{theme.bpm, 8};
    const double eighth = song.beat() / 2;
    Samples out = song.buffer();
    Noise noise(0x7E3Au);
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& chord = theme.chords[bar % 4];
        const double at = bar * song.bar();
        for (int beat = 0; beat < 4; ++beat) {
            if (theme.drums || beat % 2 == 0) kick(out, at + beat * song.beat());
            if (!theme.drums) continue;
            if (beat % 2 == 1) snare(out, noise, at + beat * song.beat());
            hat(out, noise, at + beat * song.beat() + eighth);
        }
        for (int e = 0; e < 8; ++e) {
            const int bass = theme.walking_bass ? chord.tones[static_cast<std::size_t>(e % 4)] - 24
                                                : chord.root + (e % 2 == 0 ? 0 : 12);
            add_tone(out, {.start = at + e * eighth, .length = 0.85 * eighth, .hz = note_hz(bass), .amp = 0.2f,
                           .wave = Wave::Saw, .attack = 0.004, .release = 0.04, .cutoff = 650});
            const int note = theme.melody[bar % 4][e];
            if (note < 0) continue;
            const int held = (e + 1 < 8 && theme.melody[bar % 4][e + 1] < 0) ? 2 : 1;
            add_tone(out, {.start = at + e * eighth, .length = (held - 0.1) * eighth, .hz = note_hz(note),
                           .amp = 0.13f, .wave = theme.lead, .attack = 0.005, .release = 0.05,
                           .cutoff = theme.lead_cutoff});
        }
        if (bar >= 4)
            for (int tone : chord.tones)
                add_tone(out, {.start = at, .length = song.bar(), .hz = note_hz(tone), .amp = 0.04f,
                               .wave = Wave::Triangle, .attack = 0.08, .release = 0.3, .cutoff = 1500});
    }
    return out;
}

// The lily pond: G major, 112 BPM, a light triangle tune, soft drums.
Samples pond_music() {
    return theme_music({112, {{31, {55, 59, 62, 67}}, {28, {52, 55, 59, 64}}, {36, {55, 60, 64, 67}}, {38, {57, 62, 66, 69}}},
                        {{67, 71, 74, -1, 71, 69, 67, 62}, {64, -1, 67, 71, 72, 71, 67, 64},
                         {64, 67, 72, -1, 76, 74, 72, 67}, {66, 69, 74, -1, 72, 69, 66, 62}},
                        Wave::Triangle, 2500, false, true});
}
// The river run: D major, 126 BPM, a square lead over a walking bass.
Samples river_music() {
    return theme_music({126, {{38, {62, 66, 69, 74}}, {43, {62, 67, 71, 74}}, {35, {59, 62, 66, 71}}, {45, {61, 64, 69, 73}}},
                        {{74, 73, 74, 78, 81, -1, 78, 74}, {79, -1, 78, 74, 71, 74, 79, 78},
                         {71, 74, 78, -1, 83, 81, 78, 74}, {73, 76, 81, -1, 85, -1, 81, 76}},
                        Wave::Square, 2800, true, true});
}
// Shark bay: A minor, 135 BPM, a bright saw lead and a bouncing bass.
Samples bay_music() {
    return theme_music({135, {{33, {57, 60, 64, 69}}, {41, {57, 60, 65, 69}}, {43, {59, 62, 67, 71}}, {40, {56, 59, 64, 68}}},
                        {{69, 72, 76, 81, 76, 72, 69, -1}, {77, 76, 72, 69, 65, -1, 69, 72},
                         {74, 71, 67, 71, 74, 79, -1, 74}, {76, -1, 71, 68, 64, 68, 71, 76}},
                        Wave::Saw, 2200, true, false});
}
// The canyon: E minor, 105 BPM, a slow square tune with room to breathe.
Samples canyon_music() {
    return theme_music({105, {{28, {52, 55, 59, 64}}, {36, {52, 55, 60, 64}}, {38, {54, 57, 62, 66}}, {35, {54, 59, 63, 66}}},
                        {{64, -1, 67, 71, 76, -1, 71, 67}, {72, -1, 71, 67, 64, -1, 60, 64},
                         {66, 69, 74, -1, 78, -1, 74, 69}, {71, -1, 75, 78, 83, -1, 78, 75}},
                        Wave::Square, 1800, false, true});
}
// The cliffs: F major, 147 BPM, a falling saw line.
Samples cliff_music() {
    return theme_music({147, {{41, {60, 65, 69, 72}}, {38, {57, 62, 65, 69}}, {34, {58, 62, 65, 70}}, {36, {60, 64, 67, 72}}},
                        {{84, 81, 77, 72, 77, 81, 84, -1}, {81, 77, 74, 69, 74, 77, 81, -1},
                         {82, 77, 74, 70, 74, 77, 82, 79}, {79, -1, 76, 72, 67, 72, 76, -1}},
                        Wave::Saw, 3000, true, false});
}
// The bear woods: D minor, 100 BPM, a low triangle tune and a heavy kick.
Samples woods_music() {
    return theme_music({100, {{38, {57, 62, 65, 69}}, {34, {58, 62, 65, 70}}, {36, {55, 60, 64, 67}}, {33, {57, 61, 64, 69}}},
                        {{62, -1, 65, 69, 74, 72, 69, -1}, {70, -1, 69, 65, 62, -1, 58, 62},
                         {67, 64, 60, -1, 64, 67, 72, -1}, {69, -1, 73, 76, 81, -1, 76, 73}},
                        Wave::Triangle, 1600, true, true});
}
// The marble hills: C major, 150 BPM, a bouncy square lead.
Samples marble_music() {
    return theme_music({150, {{36, {60, 64, 67, 72}}, {41, {60, 65, 69, 72}}, {43, {59, 62, 67, 71}}, {36, {60, 64, 67, 72}}},
                        {{72, 76, 79, 76, 84, 79, 76, 72}, {77, 81, 84, 81, 77, -1, 72, 77},
                         {79, 83, 86, 83, 79, 74, 71, 74}, {76, 79, 84, -1, 79, 76, 72, -1}},
                        Wave::Square, 3200, true, false});
}

constexpr Sound kSounds[] = {
    {"chime", false, chime},
    {"buzz", false, buzz},
    {"thud", false, thud},
    {"coin", false, coin},
    {"glass", false, glass},
    {"cheer", false, cheer},
    {"pop", false, pop},
    {"whoosh", false, whoosh},
    {"menu_music", true, menu_music},
    {"race_music", true, race_music},
    {"pond_music", true, pond_music},
    {"river_music", true, river_music},
    {"bay_music", true, bay_music},
    {"canyon_music", true, canyon_music},
    {"cliff_music", true, cliff_music},
    {"woods_music", true, woods_music},
    {"marble_music", true, marble_music},
};

} // namespace

std::span<const Sound> all_sounds() { return kSounds; }

const Sound* find_sound(std::string_view name) {
    for (const Sound& sound : kSounds)
        if (name == sound.name) return &sound;
    return nullptr;
}

Samples render(const Sound& sound) {
    Samples s = sound.compose();
    if (!sound.loops) fade_edges(s, 0.004);
    normalize(s, kTargetPeak);
    return s;
}

std::vector<std::uint8_t> wav(const Sound& sound) { return encode_wav(render(sound)); }

void write_all(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const Sound& sound : all_sounds()) {
        Samples s = render(sound);
        float loudest = peak(s);
        if (!(loudest > 0.05f && loudest < kMaxPeak))
            throw std::runtime_error(std::string(sound.name) + ": peak " + std::to_string(loudest) +
                                     " is outside the safe range");
        std::vector<std::uint8_t> bytes = encode_wav(s);
        const std::filesystem::path path = dir / (std::string(sound.name) + ".wav");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace glyph::sfx
