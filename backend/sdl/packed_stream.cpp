/*
 * Builds an SDL_RWops whose callbacks read from a packed WAV. The Stream behind it hangs from
 * hidden.unknown.data1, where of() finds it again. Seek and read share its position, so a read
 * goes on where the last call stopped.
 */
#include "backend/sdl/packed_stream.h"

#include <algorithm>
#include <span>

namespace glyph::sdl {

namespace {

struct Stream {
    explicit Stream(std::shared_ptr<const sfx::PackedWav> w) : wav(std::move(w)), reader(*wav) {}
    // Declared before reader, which is built from *wav: members are initialised in this order and
    // destroyed in reverse.
    std::shared_ptr<const sfx::PackedWav> wav;
    sfx::PackedWav::Reader reader;
    Sint64 at = 0;
};

Stream& of(SDL_RWops* rw) { return *static_cast<Stream*>(rw->hidden.unknown.data1); }

Sint64 streamSize(SDL_RWops* rw) { return static_cast<Sint64>(of(rw).wav->size()); }

Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    Stream& s = of(rw);
    // -1 marks an unknown origin. At position 40, RW_SEEK_CUR with offset -60 gives base 40, and
    // the resulting -20 is clamped to 0.
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s.at : whence == RW_SEEK_END ? streamSize(rw) : -1;
    if (base < 0) return SDL_SetError("packed stream: unknown seek origin");
    // As a stream over memory does: a place outside the file is taken as its nearest end.
    s.at = std::clamp<Sint64>(base + offset, 0, streamSize(rw));
    return s.at;
}

// As a stream over memory reads: as many bytes as asked for or left, counted in whole objects.
size_t streamRead(SDL_RWops* rw, void* into, size_t size, size_t count) {
    Stream& s = of(rw);
    // The product can wrap around; dividing it back by count reveals that, and nothing is read.
    if (size == 0 || count == 0 || size * count / count != size) return 0;
    const size_t left = static_cast<size_t>(streamSize(rw) - s.at);
    const size_t bytes = std::min(size * count, left);
    const size_t got = s.reader.read(static_cast<std::size_t>(s.at), std::span(static_cast<std::uint8_t*>(into), bytes));
    s.at += static_cast<Sint64>(got);
    return got / size;
}

size_t streamWrite(SDL_RWops*, const void*, size_t, size_t) {
    SDL_SetError("packed stream: read only");
    return 0;
}

int streamClose(SDL_RWops* rw) {
    if (rw) {
        // of() reads the pointer out of rw, so the Stream goes before rw is freed.
        delete &of(rw);
        SDL_FreeRW(rw);
    }
    return 0;
}

} // namespace

SDL_RWops* packedStream(std::shared_ptr<const sfx::PackedWav> wav) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    // From here the SDL_RWops owns the Stream, and streamClose frees it.
    rw->hidden.unknown.data1 = new Stream(std::move(wav));
    return rw;
}

} // namespace glyph::sdl
