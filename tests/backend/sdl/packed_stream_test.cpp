// A stream over a packed WAV file answers every read, seek and size as SDL's stream over the
// file's bytes in memory does, so the mixer plays a loop from it as it played one from its bytes.
#include "backend/sdl/packed_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/sounds/sounds.h"

namespace glyph::sdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Step {
    enum Kind { Seek, Read } kind;
    Sint64 offset;   // Seek: where to; Read: the size of an object
    Sint64 whence;   // Seek: from where; Read: how many objects
};

TEST(PackedStream, ReadsSeeksAndSizesAsAStreamOverTheBytes) {
    const Bytes wav = sfx::wav(*sfx::find_sound("chime"));
    std::optional<sfx::PackedWav> packed = sfx::PackedWav::pack(wav);
    ASSERT_TRUE(packed.has_value());
    SDL_RWops* plain = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    SDL_RWops* stream = packedStream(std::make_shared<const sfx::PackedWav>(std::move(*packed)));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(SDL_RWsize(stream), SDL_RWsize(plain));
    const auto size = static_cast<Sint64>(wav.size());
    const Step steps[] = {
        {Step::Read, 4, 3},        // the header's first tags
        {Step::Read, 1, 37},       // through the header into the samples
        {Step::Read, 2, 5000},     // over a block's end
        {Step::Seek, 10, RW_SEEK_SET},
        {Step::Read, 3, 7},
        {Step::Seek, -5, RW_SEEK_CUR},
        {Step::Read, 4096, 1},
        {Step::Seek, -100, RW_SEEK_END},
        {Step::Read, 64, 2},       // one whole object is there and part of another, read too
        {Step::Read, 1, 10},       // nothing left
        {Step::Seek, size + 50, RW_SEEK_SET},   // past the end: at the end
        {Step::Read, 1, 4},
        {Step::Seek, -3 * size, RW_SEEK_CUR},   // before the start: at the start
        {Step::Read, 2, size},     // the whole file
        {Step::Seek, 44, RW_SEEK_SET},
        {Step::Read, 0, 10},
        {Step::Read, 10, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.kind == Step::Seek) {
            EXPECT_EQ(SDL_RWseek(stream, s.offset, static_cast<int>(s.whence)), SDL_RWseek(plain, s.offset, static_cast<int>(s.whence)));
            continue;
        }
        const auto bytes = static_cast<std::size_t>(s.offset) * static_cast<std::size_t>(s.whence);
        Bytes want(bytes + 1, 0xEE), got(bytes + 1, 0xEE);
        EXPECT_EQ(SDL_RWread(stream, got.data(), static_cast<std::size_t>(s.offset), static_cast<std::size_t>(s.whence)),
                  SDL_RWread(plain, want.data(), static_cast<std::size_t>(s.offset), static_cast<std::size_t>(s.whence)));
        EXPECT_EQ(got, want);
        EXPECT_EQ(SDL_RWtell(stream), SDL_RWtell(plain));
    }
    const std::uint8_t byte = 1;
    EXPECT_EQ(SDL_RWwrite(stream, &byte, 1, 1), 0u) << "a packed file is read only";
    EXPECT_EQ(SDL_RWclose(stream), 0);
    SDL_RWclose(plain);
}

} // namespace
} // namespace glyph::sdl
