#pragma once
// An SDL stream over a packed WAV file (sfx::PackedWav): reads, seeks and tells its size as a
// stream over the file's plain bytes would, unpacking a block at a time as it is read. The mixer
// plays a music loop from it, and loads an effect's samples from it, as it would from the file's
// bytes in memory. The stream holds the packed file for as long as it is open; closing it
// (SDL_RWclose) frees both.
#include <memory>

#include <SDL2/SDL_rwops.h>

#include "backend/sounds/packed_wav.h"

namespace glyph::sdl {

SDL_RWops* packedStream(std::shared_ptr<const sfx::PackedWav> wav);

} // namespace glyph::sdl
