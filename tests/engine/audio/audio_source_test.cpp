// Sound sources: playing while enabled, and a one-shot finishing after its clip's length.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"

namespace glyph {
namespace {

// Drives sound sources through game time and checks when they count as playing, how often they
// have started and when. The source helper sets up a speaker and brings it into the world, and run
// then advances the clock in small frames. The tests switch sources or their objects off and on
// between those steps, and compare the clock with the start times and clip lengths. Nothing has to
// be heard: the state a source reports is what is checked.
void run(World& world, double seconds, double step = 0.01) {
    // The small margin keeps rounding in the summed steps from adding a frame: 0.5 seconds at 0.01
    // is 50 frames, not 51.
    for (double t = 0; t < seconds - 1e-9; t += step)
        world.frame(step);
}

AudioSource& source(World& world, const std::string& clip, bool loop = false, bool playOnEnable = true) {
    // Built detached so that the fields are set before the source is enabled. On a live object,
    // enabling would come with addComponent, before clip and playOnEnable had their values.
    GameObject& o = world.createDetached("speaker");
    auto& s = o.addComponent<AudioSource>();
    s.clip = clip;
    s.loop = loop;
    s.playOnEnable = playOnEnable;
    world.adopt({&o});
    return s;
}

TEST(AudioSource, PlaysWhileEnabledAndEachEnableStartsAgain) {
    World world;
    AudioSource& music = source(world, "race_music");
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.playCount(), 1);
    EXPECT_EQ(music.startedAt(), 0);
    run(world, 0.5);
    music.setEnabled(false);
    EXPECT_FALSE(music.isPlaying());
    run(world, 0.5);
    music.setEnabled(true);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.playCount(), 2);
    // Time spent disabled still counts on the clock: 0.5 seconds playing and 0.5 switched off put
    // the second start at 1.0.
    EXPECT_NEAR(music.startedAt(), 1.0, 1e-6);
    // Deactivating the object disables it as well.
    music.gameObject().setActive(false);
    EXPECT_FALSE(music.isPlaying());
}

TEST(AudioSource, WaitsForPlayWhenNotPlayingOnEnable) {
    World world;
    AudioSource& s = source(world, "coin", false, false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playCount(), 0);
    run(world, 0.2);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.startedAt(), 0.2, 1e-6);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSource, PlayOnASwitchedOffSourceIsIgnored) {
    struct Case {
        const char* what;
        void (*switchOff)(AudioSource&);
        void (*switchOn)(AudioSource&);
    } cases[] = {
        {"disabled source", [](AudioSource& s) { s.setEnabled(false); }, [](AudioSource& s) { s.setEnabled(true); }},
        {"inactive object", [](AudioSource& s) { s.gameObject().setActive(false); },
         [](AudioSource& s) { s.gameObject().setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        AudioSource& s = source(world, "race_music", true, false);
        c.switchOff(s);
        s.play();
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(s.playCount(), 0);
        c.switchOn(s);   // no play on enable: the old request is not remembered
        EXPECT_FALSE(s.isPlaying());
        // A new request after switching on works, so the source was not left stuck by the ignored
        // one.
        s.play();
        EXPECT_TRUE(s.isPlaying());
    }
}

// A one-shot plays for its clip's length of game time; looped clips and music never run out.
TEST(AudioSource, OneShotStopsAfterItsLength) {
    struct Case {
        const char* clip;
        bool loop;
        double length;   // 0: never ends
    } cases[] = {{"chime", false, 0.5},  {"buzz", false, 0.3}, {"coin.wav", false, 0.25}, {"cheer", false, 1.5},
                 {"pop", false, 0.15},   {"mystery", false, 1}, {"chime", true, 0},       {"menu_music", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip << (c.loop ? " looped" : ""));
        World world;
        world.setTimeScale(2);   // lengths are game time
        AudioSource& s = source(world, c.clip, c.loop);
        // Endless sounds have no length to check against, so they are watched for 5 seconds of
        // game time.
        const double check = c.length > 0 ? c.length : 5;
        // Run takes real seconds, hence the halving at time scale 2. For a length of 0.5 this is
        // 24 frames, or 0.48 of game time, and the next run adds 2 frames to reach 0.52, so the
        // two checks stand on either side of the end.
        run(world, (check - 0.02) / 2);
        EXPECT_TRUE(s.isPlaying());
        run(world, 0.04 / 2);
        EXPECT_EQ(s.isPlaying(), c.length == 0);
        EXPECT_EQ(s.playCount(), 1);
    }
}

} // namespace
} // namespace glyph
