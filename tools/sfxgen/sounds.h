#pragma once
// Every sound of the game, composed from the synth toolkit. The game loads them by file name from
// the folder the build writes them to.
#include "tools/sfxgen/synth.h"

#include <filesystem>
#include <span>

namespace glyph::sfx {

// Loudest sample of every written file, as a fraction of full scale: headroom below clipping.
constexpr float kTargetPeak = 0.8f;
constexpr float kMaxPeak = 0.9f;

struct Sound {
    const char* file;
    bool loops;          // music: whole bars whose end runs on into the start
    Samples (*compose)();
};

std::span<const Sound> all_sounds();

// The finished sound: composed, faded in and out at the edges if it is a one-shot, and brought to
// kTargetPeak.
Samples render(const Sound& sound);

// Writes every sound as a WAV file into `dir` (created if missing). Throws std::runtime_error when
// a file cannot be written or a sound is silent or too loud.
void write_all(const std::filesystem::path& dir);

} // namespace glyph::sfx
