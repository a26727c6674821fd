// A packed WAV file reads back as the very bytes it was packed from, from anywhere in it, and the
// game's music loops shrink; files of another kind are left to be kept as they are.
#include "backend/sounds/packed_wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/sounds/sounds.h"
#include "backend/sounds/synth.h"

namespace {

using glyph::sfx::PackedWav;
using Bytes = std::vector<std::uint8_t>;

// A WAV file of these 16-bit samples, as the game writes one.
Bytes wavOf(const std::vector<std::int16_t>& samples) {
    // The encoder is used here for its header; its sample bytes are overwritten below, so rounding
    // in the float round trip cannot change the test data. Dividing -32768 by 32767 gives slightly
    // less than -1, which the encoder clamps to -32767.
    glyph::sfx::Samples s;
    for (std::int16_t v : samples) s.push_back(static_cast<float>(v) / 32767.0f);
    Bytes wav = glyph::sfx::encode_wav(s);
    for (std::size_t i = 0; i < samples.size(); ++i) {   // -32768 too, which the encoder never writes
        // Samples start after the 44-byte header, low byte first. Going through uint16_t keeps the
        // sign bit from smearing into the shift: -7 becomes 0xFFF9 and is stored as F9 FF.
        wav[44 + 2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) & 0xff);
        wav[45 + 2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) >> 8);
    }
    return wav;
}

// Calls the generator in index order from 0, so one that carries state, like the noise below,
// gives a repeatable sequence.
std::vector<std::int16_t> made(std::size_t n, const std::function<std::int16_t(std::size_t)>& sample) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = sample(i);
    return s;
}

// The file read back in runs of `run` bytes, taken out of order: every run, or a few thousand
// of them spread over the file.
void expectReadsBack(const Bytes& wav, const PackedWav& packed, std::size_t run) {
    SCOPED_TRACE("runs of " + std::to_string(run) + " bytes");
    ASSERT_EQ(packed.size(), wav.size());
    // One reader serves the whole loop, so anything it keeps from one read has to survive a jump
    // forwards or backwards in the next.
    PackedWav::Reader reader(packed);
    // Rounds up so that a short last run counts. A one-sample file has 46 bytes: in runs of 3 that
    // makes 16 runs, the last starting at byte 45 and holding one byte. The jump below then steps
    // by 7919 % 16 = 15, which walks the file backwards.
    const std::size_t runs = (wav.size() + run - 1) / run;
    for (std::size_t k = 0; k < std::min<std::size_t>(runs, 3000); ++k) {
        const std::size_t r = (k * 7919) % runs;   // 7919 is prime: every run once, jumping about
        // The filler makes a byte that was counted but never written show up as a mismatch, unless
        // the file happens to hold 0xAB there.
        Bytes out(run, 0xAB);
        const std::size_t got = reader.read(r * run, out);
        ASSERT_EQ(got, std::min(run, wav.size() - r * run)) << "at " << r * run;
        for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(out[i], wav[r * run + i]) << "byte " << r * run + i;
    }
    Bytes past(4);
    EXPECT_EQ(reader.read(wav.size(), past), 0u) << "nothing past the end";
}

struct Signal {
    const char* name;
    std::vector<std::int16_t> samples;
};

TEST(PackedWav, ReadsBackEveryByteOfAnySignal) {
    const std::size_t block = PackedWav::kBlockSamples;
    // A fixed seed gives the same noise on each run. The unsigned product wraps by definition, and
    // the top 16 bits are taken because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t seed = 12345;
    auto noise = [&seed](std::size_t) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int16_t>(seed >> 16);
    };
    const Signal signals[] = {
        {"no samples", {}},
        {"one sample", {-7}},
        {"three samples, fewer than the highest order", {32767, -32768, 5}},
        {"silence over blocks", made(3 * block, [](std::size_t) { return std::int16_t{0}; })},
        {"a block less one", made(block - 1, [](std::size_t i) { return static_cast<std::int16_t>(i * 3); })},
        {"a block and one", made(block + 1, [](std::size_t i) { return static_cast<std::int16_t>(1000 - i); })},
        {"a tone", made(2 * block + 77, [](std::size_t i) { return static_cast<std::int16_t>(20000 * std::sin(i * 0.031)); })},
        {"full-scale steps", made(block + 300, [](std::size_t i) { return static_cast<std::int16_t>(i % 2 ? 32767 : -32768); })},
        {"noise", made(2 * block, noise)},
        {"a tone with a click", made(block, [](std::size_t i) {
             return static_cast<std::int16_t>(i == 900 ? -32768 : 100 * std::sin(i * 0.2));
         })},
    };
    for (const Signal& signal : signals) {
        SCOPED_TRACE(signal.name);
        const Bytes wav = wavOf(signal.samples);
        const std::optional<PackedWav> packed = PackedWav::pack(wav);
        ASSERT_TRUE(packed.has_value());
        EXPECT_LE(packed->packedBytes(), wav.size()) << "a block that does not shrink is kept as it is";
        // Runs of 1 and 3 start at odd offsets too, splitting a sample between two reads; the last
        // size takes the whole file in one call.
        for (std::size_t run : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, wav.size()}) expectReadsBack(wav, *packed, run);
    }
}

TEST(PackedWav, TheGameMusicLoopsShrinkAndReadBackExactly) {
    for (const glyph::sfx::Sound& sound : glyph::sfx::all_sounds()) {
        if (!sound.loops) continue;
        SCOPED_TRACE(sound.name);
        const Bytes wav = glyph::sfx::wav(sound);
        const std::optional<PackedWav> packed = PackedWav::pack(wav);
        ASSERT_TRUE(packed.has_value());
        // Multiplying first matters in integer arithmetic, since 7 / 10 alone would be 0. A file
        // of 1,000,044 bytes must pack to under 700,030.
        EXPECT_LT(packed->packedBytes(), wav.size() * 7 / 10);
        // A loop of 20 s is about 1.76 MB, or 431 runs of this size. That is under the cap of
        // 3000, so the whole file is compared.
        expectReadsBack(wav, *packed, 4096);
    }
}

TEST(PackedWav, RefusesFilesOfAnotherKind) {
    const Bytes plain = wavOf({1, 2, 3, 4});
    struct Case {
        const char* name;
        // Offset of the byte to overwrite. Header numbers are little-endian, so changing the low
        // byte is enough: 6 at offset 40 turns the data size from 8 into 6.
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"not RIFF", 0, 'X'},        {"not WAVE", 8, 'X'},       {"no format first", 12, 'X'},
        {"a longer format", 16, 18}, {"not PCM", 20, 3},         {"stereo", 22, 2},
        {"four bytes a frame", 32, 4}, {"8-bit", 34, 8},          {"no data next", 36, 'X'},
        {"data shorter than the file", 40, 6}, {"a RIFF size that is not the file's", 4, 0},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps a single field wrong at a time, so a refusal can be
        // pinned on that field.
        Bytes wav = plain;
        wav[c.at] = c.value;
        EXPECT_FALSE(PackedWav::pack(wav).has_value()) << c.name;
    }
    EXPECT_FALSE(PackedWav::pack(Bytes(plain.begin(), plain.begin() + 43)).has_value()) << "shorter than a header";
    Bytes odd = plain;
    // The file grows to 53 bytes while its header still declares 8 bytes of data and a RIFF size
    // of 44.
    odd.push_back(0);
    EXPECT_FALSE(PackedWav::pack(odd).has_value()) << "a byte past the data";
}

} // namespace
