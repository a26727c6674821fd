// Sound through SDL2_mixer on SDL's "dummy" audio driver, which mixes like a real device without
// one: the player follows the AudioSources, making the game's own clips as they are wanted and
// taking a clip file from the sound folder before them. Without any device the game stays silent.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include "backend/sdl/sound.h"
#include "backend/sounds/sounds.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace glyph::sdl {
namespace {

const char* const kSounds = GLYPH_BINARY_DIR "/no sound files here";

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        player_ = std::make_unique<SoundPlayer>(kSounds);
        if (!player_->audible()) GTEST_SKIP() << "SDL's dummy audio driver is not there";
    }
    void TearDown() override {
        player_.reset();
        unsetenv("SDL_AUDIODRIVER");
    }

    AudioSource& source(const char* clip, bool loop = false, bool music = false) {
        GameObject& o = world_.createObject(clip);
        AudioSource& s = o.addComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        s.music = music;
        return s;
    }
    void frame() {
        world_.frame(1.0 / 60);
        player_->update(world_);
    }
    // A frame once every clip asked for so far is made (music loops are made off the frame).
    void settledFrame() {
        player_->finishMaking();
        frame();
    }
    // Frames until no effect sounds any more (a few seconds at most: the device plays in real time).
    void framesUntilQuiet() {
        for (int f = 0; f < 300 && player_->effectsPlaying() > 0; ++f) {
            SDL_Delay(10);
            frame();
        }
        ASSERT_EQ(player_->effectsPlaying(), 0);
    }
    // The one playing channel plays the samples the mixer makes of the clip's WAV file.
    static void expectPlaysTheSamplesOf(const char* clip) {
        const std::vector<std::uint8_t> wav = sfx::wav(*sfx::find_sound(clip));
        Mix_Chunk* expected = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        ASSERT_NE(expected, nullptr);
        const Mix_Chunk* played = nullptr;
        for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
            if (Mix_Playing(c)) played = Mix_GetChunk(c);
        ASSERT_NE(played, nullptr) << clip;
        ASSERT_EQ(played->alen, expected->alen) << clip;
        EXPECT_TRUE(std::equal(played->abuf, played->abuf + played->alen, expected->abuf)) << clip;
        Mix_FreeChunk(expected);
    }

    World world_;
    std::unique_ptr<SoundPlayer> player_;
};

TEST_F(SoundTest, AnEnabledSourceSoundsAndFallsSilentWhenSwitchedOff) {
    struct Case {
        const char* name;
        void (*silence)(AudioSource&);
    };
    const Case cases[] = {
        {"disabled", [](AudioSource& s) { s.setEnabled(false); }},
        {"deactivated", [](AudioSource& s) { s.gameObject().setActive(false); }},
        {"stopped_loop", [](AudioSource& s) { s.stop(); }},
        {"removed", [](AudioSource& s) { s.world().remove(s.gameObject()); }},
    };
    for (const Case& c : cases) {
        AudioSource& s = source("whoosh", true);
        frame();
        EXPECT_EQ(player_->effectsPlaying(), 1) << c.name;
        c.silence(s);
        frame();
        EXPECT_EQ(player_->effectsPlaying(), 0) << c.name;
    }
}

TEST_F(SoundTest, EachPlayStartsTheClipAgainAndSourcesShareTheChannels) {
    AudioSource& chime = source("chime");
    source("coin");
    frame();
    EXPECT_EQ(player_->effectsPlaying(), 2);
    chime.play();
    chime.play();
    frame();
    EXPECT_EQ(player_->effectsPlaying(), 2) << "a new start takes the place of the old one";
}

TEST_F(SoundTest, AOneShotPlaysToItsEndEvenWhenTheGameCountsItDone) {
    AudioSource& glass = source("glass");   // 0.8 s
    world_.setTimeScale(3);
    frame();
    for (int i = 0; i < 20; ++i) world_.frame(1.0 / 60);   // 1.05 game s: done for the game
    EXPECT_FALSE(glass.isPlaying());
    player_->update(world_);
    EXPECT_EQ(player_->effectsPlaying(), 1);
}

// The mixer holds an effect's samples (stereo, twice its file's size) only while a channel plays
// it, however it falls quiet; started again, it plays the very same samples.
TEST_F(SoundTest, AnEffectIsLoadedOnlyWhileItSoundsAndTheSameEachTime) {
    struct Case {
        const char* name;
        const char* clip;
        bool loop;
        void (*quiet)(AudioSource&);   // null: it runs out
    };
    const Case cases[] = {
        {"ran out", "pop", false, nullptr},   // 0.15 s
        {"disabled", "whoosh", true, [](AudioSource& s) { s.setEnabled(false); }},
        {"removed", "coin", true, [](AudioSource& s) { s.world().remove(s.gameObject()); }},
    };
    for (const Case& c : cases) {
        AudioSource& first = source(c.clip, c.loop);
        frame();
        ASSERT_EQ(player_->effectsPlaying(), 1) << c.name;
        EXPECT_EQ(player_->effectsLoaded(), 1u) << c.name;
        expectPlaysTheSamplesOf(c.clip);
        if (c.quiet) c.quiet(first);
        else framesUntilQuiet();
        frame();
        EXPECT_EQ(player_->effectsLoaded(), 0u) << c.name;

        AudioSource& again = source(c.clip, c.loop);
        frame();
        ASSERT_EQ(player_->effectsPlaying(), 1) << c.name;
        expectPlaysTheSamplesOf(c.clip);
        again.setEnabled(false);
        frame();
        EXPECT_EQ(player_->effectsLoaded(), 0u) << c.name;
    }
}

TEST_F(SoundTest, AnEffectStaysLoadedWhileAnyChannelPlaysItPausedOrNot) {
    AudioSource& one = source("chime", true);
    AudioSource& two = source("chime", true);
    frame();
    EXPECT_EQ(player_->effectsPlaying(), 2);
    EXPECT_EQ(player_->effectsLoaded(), 1u);
    player_->pause(true);
    one.setEnabled(false);
    frame();
    EXPECT_EQ(player_->effectsPlaying(), 1);
    EXPECT_EQ(player_->effectsLoaded(), 1u) << "the other channel is paused, not quiet";
    player_->pause(false);
    two.setEnabled(false);
    frame();
    EXPECT_EQ(player_->effectsLoaded(), 0u);
}

TEST_F(SoundTest, MusicUsesTheMusicStreamAndTheLatestStartWins) {
    AudioSource& menu = source("menu_music", true, true);
    frame();
    settledFrame();
    EXPECT_TRUE(player_->musicPlaying());
    EXPECT_EQ(player_->effectsPlaying(), 0);
    AudioSource& race = source("race_music", true, true);
    frame();
    settledFrame();
    EXPECT_TRUE(player_->musicPlaying());
    menu.setEnabled(false);
    frame();
    EXPECT_TRUE(player_->musicPlaying()) << "the menu no longer owns the stream";
    race.setEnabled(false);
    frame();
    EXPECT_FALSE(player_->musicPlaying());
}

// A level's music is made while its menu shows (its source named but switched off), and a loop
// no source names any more is let go: a player going from level to level holds one or two.
TEST_F(SoundTest, LoopsAreMadeAheadAndLetGoWhenNoSourceNamesThem) {
    AudioSource& menu = source("menu_music", true, true);
    AudioSource& race = source("race_music", true, true);
    race.setEnabled(false);
    frame();
    settledFrame();
    EXPECT_TRUE(player_->musicPlaying());
    EXPECT_EQ(player_->tracksHeld(), 1u);
    menu.setEnabled(false);
    race.setEnabled(true);
    frame();
    EXPECT_TRUE(player_->musicPlaying()) << "made while the menu played: it starts in the frame it is asked for";

    world_.remove(menu.gameObject());
    frame();
    EXPECT_EQ(player_->tracksHeld(), 1u) << "the menu's loop went with its source";
    world_.remove(race.gameObject());
    source("pond_music", true, true);
    frame();
    settledFrame();
    EXPECT_TRUE(player_->musicPlaying());
    EXPECT_EQ(player_->tracksHeld(), 1u);
}

// The window has the device opened on a thread of its own and runs frames meanwhile: what the
// sources asked for then (a loop, a one-shot the game already counts as done, the music, a pause)
// is taken up once the device is open, and what was switched off meanwhile stays silent.
TEST_F(SoundTest, WhatIsAskedForWhileTheDeviceOpensPlaysOnceItIsOpen) {
    player_.reset();
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    player_ = std::make_unique<SoundPlayer>(kSounds, [gate] { gate.wait(); });
    source("whoosh", true);
    AudioSource& pop = source("pop");   // 0.15 s
    AudioSource& buzz = source("buzz", true);
    source("menu_music", true, true);
    player_->pause(true);
    for (int f = 0; f < 12; ++f) frame();
    buzz.setEnabled(false);
    frame();
    EXPECT_FALSE(pop.isPlaying()) << "the game counts the pop done";
    EXPECT_FALSE(player_->audible());
    EXPECT_EQ(player_->effectsPlaying(), 0);

    release.set_value();
    player_->finishMaking();
    frame();
    ASSERT_TRUE(player_->audible());
    EXPECT_EQ(player_->effectsPlaying(), 2) << "the loop and the late pop";
    EXPECT_EQ(Mix_Paused(-1), 2) << "paused while the device was opening";
    player_->pause(false);
    settledFrame();
    EXPECT_TRUE(player_->musicPlaying());
    EXPECT_EQ(Mix_Paused(-1), 0);
}

// The game may end before its first frame sees the device open: it is closed all the same.
TEST_F(SoundTest, ADeviceThatOpensAfterTheLastFrameIsClosed) {
    player_.reset();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    player_ = std::make_unique<SoundPlayer>(kSounds, [gate] { gate.wait(); });
    frame();
    release.set_value();
    player_.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The window has the device opened only once its first frame is on the screen: until it asks,
// the audio system is not started, the frames meanwhile are remembered as for a device still
// opening, and a player the game ends before it asks never starts it at all.
TEST_F(SoundTest, ADeviceOpenedLaterIsUntouchedUntilAskedForAndThenPlaysWhatWasAsked) {
    player_.reset();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    player_ = std::make_unique<SoundPlayer>(kSounds, DeviceOpening::Later);
    source("whoosh", true);
    AudioSource& pop = source("pop");   // 0.15 s
    for (int f = 0; f < 12; ++f) frame();
    EXPECT_FALSE(pop.isPlaying()) << "the game counts the pop done";
    player_->finishMaking();   // nothing to wait for: not asked to open yet
    EXPECT_FALSE(player_->audible());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    player_->openAside();
    player_->openAside();   // once begun, asking again changes nothing
    player_->finishMaking();
    frame();
    ASSERT_TRUE(player_->audible());
    EXPECT_EQ(player_->effectsPlaying(), 2) << "the loop and the late pop";

    player_ = std::make_unique<SoundPlayer>(kSounds, DeviceOpening::Later);
    frame();
    player_.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Named after this process too: two test runs at once (two checkouts) must not share a folder.
std::filesystem::path scratchFolder(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()));
}

// A WAV file in the sound folder adds a clip, or takes the place of the game's own.
TEST(SoundFiles, AFileInTheSoundFolderPlaysBeforeTheGameOwnClip) {
    const std::filesystem::path folder = scratchFolder("glyph_sound_files");
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> beep = sfx::encode_wav(sfx::Samples(4410, 0.2f));
    for (const char* name : {"beep.wav", "chime.wav", "menu_music.wav"})
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(beep.data()),
                                                              static_cast<std::streamsize>(beep.size()));
    std::ofstream(folder / "broken.wav") << "RIFF";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::Capture log;
    {
        SoundPlayer player(folder.string());
        unsetenv("SDL_AUDIODRIVER");
        if (!player.audible()) GTEST_SKIP() << "SDL's dummy audio driver is not there";
        World world;
        for (const char* clip : {"beep", "chime", "broken"}) {
            AudioSource& s = world.createObject(clip).addComponent<AudioSource>();
            s.clip = clip;
            s.loop = true;
        }
        AudioSource& music = world.createObject("music").addComponent<AudioSource>();
        music.clip = "menu_music";
        music.loop = music.music = true;
        world.frame(1.0 / 60);
        player.update(world);
        EXPECT_EQ(player.effectsPlaying(), 2);
        EXPECT_TRUE(player.musicPlaying()) << "a loop from a file is there at once";
        EXPECT_EQ(log.count("cannot load"), 1);
        EXPECT_TRUE(log.contains("broken.wav"));
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SoundTest, AMissingClipIsReportedOnceAndTheRestPlays) {
    Log::Capture log;
    source("no such sound", true);
    source("buzz", true);
    frame();
    frame();
    EXPECT_EQ(log.count("cannot load"), 1);
    EXPECT_EQ(player_->effectsPlaying(), 1);
}

TEST(SoundWithoutDevice, StaysSilentWithoutFailing) {
    setenv("SDL_AUDIODRIVER", "no such driver", 1);
    Log::Capture log;
    SoundPlayer player(kSounds);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(player.audible());
    EXPECT_TRUE(log.contains("sound: off"));
    World world;
    world.createObject("music").addComponent<AudioSource>().clip = "menu_music";
    player.update(world);
    player.pause(true);
    EXPECT_EQ(player.effectsPlaying(), 0);
    EXPECT_FALSE(player.musicPlaying());
}

TEST(SoundFolder, PrefersTheEnvironmentThenTheAssets) {
    const std::filesystem::path assets = scratchFolder("glyph_sound_assets");
    std::filesystem::create_directories(assets / "sounds");
    std::ofstream(assets / "sounds" / "chime.wav") << "RIFF";
    setenv("GLYPHRUN_SOUNDS", "/somewhere/sounds", 1);
    EXPECT_EQ(SoundPlayer::soundFolder(assets.string()), "/somewhere/sounds");
    unsetenv("GLYPHRUN_SOUNDS");
    EXPECT_EQ(SoundPlayer::soundFolder(assets.string()), (assets / "sounds").string());
    EXPECT_EQ(SoundPlayer::soundFolder("/nowhere"), "/nowhere/sounds");   // no folder compiled in to fall back on
    EXPECT_EQ(SoundPlayer::soundFolder(""), "sounds");                    // a phone's packaged assets
    std::filesystem::remove_all(assets);
}

} // namespace
} // namespace glyph::sdl
