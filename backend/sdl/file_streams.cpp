/*
 * Serves reads, views and existence tests, asking PlainFiles first whether a path is a file on
 * disk. That answer picks the route: view() lets PlainFiles handle a disk file and sends the rest
 * through read(), which uses an SDL stream. Refused paths and failed reads end in FileError, which
 * exists() turns into false. No state is kept between calls.
 */
#include "backend/sdl/file_streams.h"

#include <algorithm>
#include <memory>

#include <SDL2/SDL.h>

namespace glyph::sdl {

namespace {

struct CloseStream {
    void operator()(SDL_RWops* stream) const { SDL_RWclose(stream); }
};
using Stream = std::unique_ptr<SDL_RWops, CloseStream>;

// A limit of whole MiB is worded so, another in bytes: 2097152 gives "2 MiB", 1500 gives "1500
// bytes".
std::string tooLarge(std::size_t largest) {
    return "is larger than the " +
           (largest % (1u << 20) == 0 ? std::to_string(largest >> 20) + " MiB" : std::to_string(largest) + " bytes") +
           " a data file may hold";
}

} // namespace

std::string StreamFiles::read(const std::string& path, std::size_t largest) const {
    const bool onDisk = PlainFiles::checkOnDisk(path, largest);   // throws for what is no data file
    Stream stream(SDL_RWFromFile(path.c_str(), "rb"));
    if (!stream) throw FileError(path, onDisk ? std::string("cannot be opened (") + SDL_GetError() + ")" : "does not exist");
    // SDL gives a negative size when it cannot tell; nothing is reserved then, and the loop alone
    // enforces the limit.
    const Sint64 size = SDL_RWsize(stream.get());
    if (size > 0 && static_cast<std::uint64_t>(size) > largest) throw FileError(path, tooLarge(largest));
    std::string text;
    text.reserve(size > 0 ? static_cast<std::size_t>(size) : 0);
    char chunk[65536];
    while (text.size() <= largest) {
        // With largest 10 and 10 bytes held, one more is asked for: getting it proves the file too
        // long.
        const std::size_t want = std::min(sizeof chunk, largest + 1 - text.size());
        const std::size_t got = SDL_RWread(stream.get(), chunk, 1, want);
        if (got == 0) break;
        text.append(chunk, got);
    }
    if (text.size() > largest) throw FileError(path, tooLarge(largest));
    return text;
}

FileBytes StreamFiles::view(const std::string& path, std::size_t largest) const {
    if (PlainFiles::checkOnDisk(path, largest)) return PlainFiles().view(path, largest);
    return FileBytes(read(path, largest));
}

bool StreamFiles::exists(const std::string& path) const {
    try {
        PlainFiles::checkOnDisk(path, kLargestDataFile);
    } catch (const FileError&) {
        return false;
    }
    // The temporary stream closes again as this statement ends.
    return Stream(SDL_RWFromFile(path.c_str(), "rb")) != nullptr;
}

std::vector<std::string> StreamFiles::list(const std::string& folder) const { return PlainFiles().list(folder); }

std::string programFolder() {
    std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
    return base ? std::string(base.get()) : std::string();
}

} // namespace glyph::sdl
