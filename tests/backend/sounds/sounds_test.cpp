// The synthesised sounds: valid files, safe levels, no clicks at the edges, seamless music loops,
// and the same bytes every time they are made.
#include "backend/sounds/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using glyph::sfx::Samples;
using glyph::sfx::Sound;
using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian number of up to four bytes, starting from its highest byte: 44 AC 00 00
// gives 0xAC44, which is 44100. at() throws when the field runs past the end of the file.
std::uint32_t le(const Bytes& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Does no bounds check, so the caller must know that four bytes follow `at`; parse_wav makes sure
// of it by returning early on files under 44 bytes.
std::string tag(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Reads a canonical 44-byte-header PCM WAV, checking every field a player relies on.
std::vector<float> parse_wav(const Bytes& b) {
    std::vector<float> out;
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line leaves by hand.
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44) return out;
    EXPECT_EQ(tag(b, 0), "RIFF");
    // The RIFF size leaves out the tag and the size field itself, hence the 8.
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(le(b, 16, 4), 16u);
    EXPECT_EQ(le(b, 20, 2), 1u);        // PCM
    EXPECT_EQ(le(b, 22, 2), 1u);        // mono
    EXPECT_EQ(le(b, 24, 4), 44100u);
    EXPECT_EQ(le(b, 28, 4), 88200u);    // bytes per second
    EXPECT_EQ(le(b, 32, 2), 2u);        // block align
    EXPECT_EQ(le(b, 34, 2), 16u);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44);
    EXPECT_EQ(b.size() % 2, 0u);
    // Stops before a lone trailing byte, so a file of odd length is reported by the check above
    // instead of throwing in le(). Dividing by 32768 maps -32768 to exactly -1 and 32767 to just
    // under 1.
    for (std::size_t at = 44; at + 1 < b.size(); at += 2)
        out.push_back(static_cast<std::int16_t>(le(b, at, 2)) / 32768.0f);
    return out;
}

// Hands out a reference so that tests need no null check. With no sound to refer to it ends the
// whole test program, after recording which name was missing. The inner call must stay qualified,
// or this function would call itself.
const Sound& find_sound(const std::string& name) {
    if (const Sound* s = glyph::sfx::find_sound(name)) return *s;
    ADD_FAILURE() << name << " is not in the sound table";
    std::abort();
}

// One row per sound the game must have. The rows drive the per-file tests and are also compared
// with the sound table by name, so a sound added to or removed from the table needs its row
// changed too.
struct Expected {
    const char* name;
    double min_seconds, max_seconds;
    bool loops;
};

const Expected kExpected[] = {
    {"chime", 0.4, 0.7, false},  {"buzz", 0.2, 0.4, false},
    {"thud", 0.3, 0.5, false},
    {"coin", 0.18, 0.35, false}, {"glass", 0.6, 1.0, false},
    {"cheer", 1.2, 1.8, false},  {"pop", 0.1, 0.2, false},
    {"whoosh", 0.4, 0.6, false}, {"menu_music", 8, 16, true},
    {"race_music", 8, 16, true},  {"pond_music", 8, 20, true},
    {"river_music", 8, 20, true}, {"bay_music", 8, 20, true},
    {"canyon_music", 8, 20, true}, {"cliff_music", 8, 20, true},
    {"woods_music", 8, 20, true}, {"marble_music", 8, 20, true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// Expected. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.name; }

class SoundFile : public testing::TestWithParam<Expected> {};

TEST_P(SoundFile, IsValidSafeAndClickFree) {
    const Expected& want = GetParam();
    const Sound& sound = find_sound(want.name);
    EXPECT_EQ(sound.loops, want.loops);

    const Bytes bytes = glyph::sfx::wav(sound);
    const std::vector<float> s = parse_wav(bytes);
    // Fatal on purpose: the edge checks below index up to 17 samples in from either end without
    // testing the length.
    ASSERT_GT(s.size(), 100u);

    const double seconds = static_cast<double>(s.size()) / 44100;
    EXPECT_GE(seconds, want.min_seconds);
    EXPECT_LE(seconds, want.max_seconds);

    float loudest = 0;
    for (float v : s) loudest = std::max(loudest, std::abs(v));
    EXPECT_LT(loudest, 0.9f) << "too close to clipping";
    EXPECT_GT(loudest, 0.3f) << "too quiet";

    if (want.loops) {
        // Played in a loop the last sample is followed by the first: the step between them must
        // look like the steps around it, not like a cut.
        const float seam = std::abs(s.front() - s.back());
        // The largest step among the 16 neighbouring pairs at each end of the loop, used as the
        // measure of how fast the music moves there.
        float around = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            around = std::max(around, std::abs(s[i + 1] - s[i]));
            around = std::max(around, std::abs(s[s.size() - 1 - i] - s[s.size() - 2 - i]));
        }
        EXPECT_LT(seam, 0.02f) << "the loop seam clicks";
        // Scales the limit to the music: if the largest step nearby is 0.004, the seam may be up
        // to 0.0081. The extra 1e-4, about three 16-bit steps, keeps a nearly silent edge from
        // failing over rounding.
        EXPECT_LE(seam, 2 * around + 1e-4f) << "the loop seam is a step the music around it never makes";
    } else {
        // A one-shot starts from silence and ends in it, so its first and last four samples must
        // each be close to zero.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(s[i], 0.0f, 0.01f) << "starts with a click at sample " << i;
            EXPECT_NEAR(s[s.size() - 1 - i], 0.0f, 0.01f) << "ends with a click at sample " << i;
        }
    }
}

// Makes the sound twice in one process, which catches a generator whose state carries over from
// one call to the next.
TEST_P(SoundFile, SameBytesEveryTime) {
    const Sound& sound = find_sound(GetParam().name);
    EXPECT_EQ(glyph::sfx::wav(sound), glyph::sfx::wav(sound));
}

INSTANTIATE_TEST_SUITE_P(AllSounds, SoundFile, testing::ValuesIn(kExpected),
                         [](const testing::TestParamInfo<Expected>& info) {
                             std::string name = info.param.name;
                             // Test names are built from letters and digits here, because
                             // GoogleTest reserves the underscore for its own use: "menu_music"
                             // becomes "menumusic". The shortened names must stay distinct.
                             std::erase(name, '_');
                             return name;
                         });

TEST(SoundTable, HoldsExactlyTheGameSounds) {
    std::vector<std::string> have, want;
    for (const Sound& s : glyph::sfx::all_sounds()) have.push_back(s.name);
    for (const Expected& e : kExpected) want.push_back(e.name);
    // Sorting makes the order of the table irrelevant, while comparing lists and not sets still
    // exposes a sound entered twice.
    std::sort(have.begin(), have.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(have, want);
    // Pieced together from parts of real names, so a lookup that matched by prefix or suffix would
    // be caught.
    EXPECT_EQ(glyph::sfx::find_sound("chime_music"), nullptr);
    EXPECT_EQ(glyph::sfx::find_sound(""), nullptr);
}

// A file that cannot be opened reads as empty, so a missing sound fails the comparison instead of
// throwing. Binary mode keeps the bytes untranslated.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A scratch folder of this test process, removed even when a test fails half-way.
struct ScratchDir {
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("sounds_test_" + std::to_string(::getpid()));
    ScratchDir() { std::filesystem::create_directories(path); }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

TEST(WriteAll, WritesEverySoundIntoANewFolder) {
    const ScratchDir scratch;
    // Two levels are missing, so write_all has to create the parent folder as well.
    const auto dir = scratch.path / "nested" / "sounds";
    glyph::sfx::write_all(dir);
    for (const Sound& s : glyph::sfx::all_sounds())
        EXPECT_EQ(read_file(dir / (std::string(s.name) + ".wav")), glyph::sfx::wav(s)) << s.name;
}

TEST(WriteAll, FailsWhenTheFolderCannotBeMade) {
    const ScratchDir scratch;
    const auto blocker = scratch.path / "blocker";
    // The temporary stream closes at the end of this statement, so a regular file is in place
    // before write_all tries to make a folder beneath it.
    std::ofstream(blocker) << "a file where the folder should go";
    // std::filesystem::filesystem_error derives from runtime_error, so an error passed on from the
    // library satisfies this as well.
    EXPECT_THROW(glyph::sfx::write_all(blocker / "sounds"), std::runtime_error);
}

// A note that runs past the end of a loop must reappear at its start, exactly as it would have
// sounded had the buffer been longer.
TEST(Toolkit, WrappedToneFoldsItsTailIntoTheStart) {
    // The note ends at 0.13 s in a buffer of 0.1 s, so its last 0.03 s, about 1323 samples, has to
    // wrap round to the start.
    const glyph::sfx::Tone tone{.start = 0.08, .length = 0.05, .hz = 330, .amp = 0.5f};
    Samples looped(glyph::sfx::samples_for(0.1));
    glyph::sfx::add_tone(looped, tone, true);
    // Twice the length holds the whole note, and its second half is just the part that the looped
    // buffer must fold back.
    Samples longer(2 * looped.size());
    glyph::sfx::add_tone(longer, tone);
    for (std::size_t i = 0; i < looped.size(); ++i)
        ASSERT_FLOAT_EQ(looped[i], longer[i] + longer[i + looped.size()]) << "sample " << i;

    Samples cut(looped.size());
    glyph::sfx::add_tone(cut, tone);
    // The note starts at 0.08 s, so the first sample can be non-zero only through wrapping; exact
    // zero is the right test.
    EXPECT_EQ(cut[0], 0.0f) << "without wrap the tail is dropped";
}

TEST(Toolkit, EncoderClampsOverloudSamples) {
    const std::vector<float> s = parse_wav(glyph::sfx::encode_wav({1.5f, -1.5f, 0.5f}));
    ASSERT_EQ(s.size(), 3u);
    // The encoder's full scale is 32767 while parse_wav divides by 32768, so a clamped sample
    // reads back just short of 1. The negative side stops at -32767 to match.
    EXPECT_FLOAT_EQ(s[0], 32767 / 32768.0f);
    EXPECT_FLOAT_EQ(s[1], -32767 / 32768.0f);
    EXPECT_NEAR(s[2], 0.5f, 1e-4f);
}

} // namespace
