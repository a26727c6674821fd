#pragma once
// Every sound of the game, composed from the synth toolkit. Nothing is stored: the game
// synthesises a clip when it first needs it (the sound player does, off the frame's thread), so
// the same few kilobytes of code stand for what would be megabytes of recorded music, and every
// sample is exactly as composed. tools/sfxgen writes them out as WAV files to listen to.
#include "backend/sounds/synth.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace glyph::sfx {

// Loudest sample of every written file, as a fraction of full scale: headroom below clipping.
constexpr float kTargetPeak = 0.8f;
constexpr float kMaxPeak = 0.9f;

struct Sound {
    const char* name;    // the clip name scenes give an AudioSource ("chime", "race_music")
    bool loops;          // music: whole bars whose end runs on into the start
    Samples (*compose)();
};

std::span<const Sound> all_sounds();
// The sound of that clip name, or null.
const Sound* find_sound(std::string_view name);

// The finished sound: composed, faded in and out at the edges if it is a one-shot, and brought to
// kTargetPeak.
Samples render(const Sound& sound);

// The finished sound as a WAV file's bytes (see encode_wav), ready for the mixer.
std::vector<std::uint8_t> wav(const Sound& sound);

// Writes every sound as NAME.wav into `dir` (created if missing). Throws std::runtime_error when
// a file cannot be written or a sound is silent or too loud.
void write_all(const std::filesystem::path& dir);

} // namespace glyph::sfx
