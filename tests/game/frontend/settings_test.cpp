// The music, effects and vibration toggles, and the one music player of a run.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "frontend_helpers.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/settings.h"

namespace glyph::game {
namespace {

using namespace fixture;

class Settings : public ::testing::Test {
protected:
    void SetUp() override { resetSwitches(); }
    void TearDown() override {
        resetSwitches();
        for (const char* cls : {"in canvasmanager.", "in settingScript.", "in audiomanager."})
            EXPECT_FALSE(log_.contains(cls)) << log_.text();
    }

    GameSession& open(const std::string& scene) {
        session_.reset();
        session_ = std::make_unique<GameSession>(fixtureOptions(scene));
        runFrames(*session_, 1);
        return *session_;
    }
    World& world() { return session_->world(); }
    settingScript& toggle(const std::string& name) { return componentAt<settingScript>(world(), name); }
    void press(const std::string& name) { callOn(world(), name, "settingScript", "onClickMethod"); }
    void front(const std::string& method) { callOn(world(), "UI", "canvasmanager", method); }
    AudioSource& menuMusic() { return *audiomanager::Instance->audio1; }
    AudioSource& raceMusic() { return *audiomanager::Instance->audio2; }

    // The toggle shows its off-look (off parts shown, on part hidden) or its on-look.
    void expectLook(const std::string& name, bool offLook) {
        SCOPED_TRACE(name);
        EXPECT_EQ(objectAt(world(), name + "/off").activeSelf(), offLook);
        EXPECT_EQ(objectAt(world(), name + "/offImage").activeSelf(), offLook);
        EXPECT_EQ(objectAt(world(), name + "/on").activeSelf(), !offLook);
        EXPECT_EQ(toggle(name).isOn(), offLook);
    }

    Log::Capture log_;
    std::unique_ptr<GameSession> session_;
};

struct ToggleCase {
    const char* object;
    bool* flag;
};
const ToggleCase kToggles[] = {
    {"MusicToggle", &canvasmanager::sound},
    {"SfxToggle", &canvasmanager::sfx},
    {"VibrateToggle", &canvasmanager::vibrate},
};

TEST_F(Settings, EachTogglePressedTwiceSwitchesItsOutputOffAndOnAgain) {
    for (const ToggleCase& t : kToggles) {
        SCOPED_TRACE(t.object);
        open("1");
        expectLook(t.object, false);
        press(t.object);
        EXPECT_TRUE(*t.flag);
        expectLook(t.object, true);
        for (const ToggleCase& other : kToggles)
            if (other.flag != t.flag) {
                EXPECT_FALSE(*other.flag) << other.object << " moved too";
            }
        press(t.object);
        EXPECT_FALSE(*t.flag);
        expectLook(t.object, false);
    }
}

// A switch outlives its scene: the next level's toggle shows it, and one press turns it back.
TEST_F(Settings, SwitchesSurviveASceneLoad) {
    for (const ToggleCase& t : kToggles) {
        SCOPED_TRACE(t.object);
        resetSwitches();
        open("1");
        press(t.object);
        front("NextLevel");
        runFrames(*session_, 2);
        ASSERT_EQ(world().sceneIndex(), 2);
        EXPECT_TRUE(*t.flag);
        expectLook(t.object, true);
        press(t.object);
        EXPECT_FALSE(*t.flag);
        expectLook(t.object, false);
    }
}

TEST_F(Settings, MusicComesBackAtTheFirstPressInTheNextLevel) {
    open("1");
    press("MusicToggle");
    EXPECT_FALSE(menuMusic().enabled());
    front("NextLevel");
    runFrames(*session_, 2);
    EXPECT_FALSE(menuMusic().enabled()) << "with music off, the level change leaves the sources alone";
    press("MusicToggle");
    EXPECT_FALSE(canvasmanager::sound);
    EXPECT_TRUE(menuMusic().enabled());
}

// The music player starts with the menu music; Play swaps to the race music, every way out of
// the level swaps back.
TEST_F(Settings, FrontEndSwapsMenuAndRaceMusicWhileMusicIsOn) {
    for (const char* leave : {"NextLevel", "retryScene", "LoopMethod"}) {
        SCOPED_TRACE(leave);
        open("2");
        EXPECT_TRUE(menuMusic().enabled());
        EXPECT_FALSE(raceMusic().enabled()) << "the run starts with the menu music only";
        front("PlayButton");
        EXPECT_FALSE(menuMusic().enabled());
        EXPECT_TRUE(raceMusic().enabled());
        front(leave);
        EXPECT_TRUE(menuMusic().enabled());
        EXPECT_FALSE(raceMusic().enabled());
    }
}

TEST_F(Settings, WithMusicOffTheFrontEndLeavesBothSourcesAlone) {
    for (const char* handler : {"PlayButton", "NextLevel", "retryScene", "LoopMethod"}) {
        for (bool racing : {false, true}) {
            SCOPED_TRACE(std::string(handler) + (racing ? " racing" : " in the menu"));
            open("2");
            canvasmanager::sound = true;
            menuMusic().setEnabled(!racing);
            raceMusic().setEnabled(racing);
            front(handler);
            EXPECT_EQ(menuMusic().enabled(), !racing);
            EXPECT_EQ(raceMusic().enabled(), racing);
        }
    }
}

TEST_F(Settings, MusicOffDuringARaceSilencesOnlyTheMenuMusic) {
    open("1");
    front("PlayButton");
    press("MusicToggle");
    EXPECT_TRUE(raceMusic().enabled()) << "the race music keeps playing";
    EXPECT_FALSE(menuMusic().enabled());
    press("MusicToggle");
    EXPECT_TRUE(menuMusic().enabled());
    EXPECT_TRUE(raceMusic().enabled());
}

// The first music player stays for the run; the copy each level brings goes away, so a scene
// load never restarts the music.
TEST_F(Settings, OneMusicPlayerForTheWholeRun) {
    open("1");
    audiomanager* first = audiomanager::Instance.get();
    ASSERT_NE(first, nullptr);
    const long plays = menuMusic().playCount();
    EXPECT_TRUE(menuMusic().isPlaying());
    for (int i = 0; i < 3; ++i) {
        front(i == 1 ? "retryScene" : "NextLevel");
        runFrames(*session_, 2);
        EXPECT_EQ(audiomanager::Instance.get(), first);
        EXPECT_EQ(world().findObjectsOfType<audiomanager>(true).size(), 1u);
        EXPECT_EQ(menuMusic().playCount(), plays) << "the music was restarted";
        EXPECT_TRUE(menuMusic().isPlaying());
    }
}

// The sound backend reads the sources after every frame, including the frame that loaded the
// level, and the newest music source to start takes the one music stream. The copy a level
// brings must therefore never sound, not even in the frame before it goes away: it would take
// the stream over and, once removed, leave the run in silence.
TEST_F(Settings, TheLevelsOwnMusicPlayerNeverSounds) {
    open("1");
    for (const char* leave : {"NextLevel", "retryScene", "LoopMethod"}) {
        SCOPED_TRACE(leave);
        front(leave);
        runFrames(*session_, 1);   // the load happens at the end of this frame
        for (AudioSource* source : world().findObjectsOfType<AudioSource>()) {
            if (!source->music || !source->isActiveAndEnabled() || !source->isPlaying()) continue;
            EXPECT_EQ(source, audiomanager::Instance->audio1.get()) << source->gameObject().name() << " sounds";
        }
        runFrames(*session_, 1);
    }
}

// A switch already off when a level opens shows on its toggle from the start.
TEST_F(Settings, ToggleShowsTheSwitchAtStart) {
    for (const ToggleCase& t : kToggles) {
        SCOPED_TRACE(t.object);
        resetSwitches();
        *t.flag = true;
        open("1");
        expectLook(t.object, true);
        for (const ToggleCase& other : kToggles)
            if (other.flag != t.flag) {
                expectLook(other.object, false);
            }
    }
}

// A toggle set up for several outputs controls the first of music, effects, vibration; one set
// up for none only swaps its look.
TEST_F(Settings, FirstConfiguredOutputDecides) {
    open("1");
    settingScript& both = toggle("SfxToggle");
    both.vibrate = true;
    press("SfxToggle");
    EXPECT_TRUE(canvasmanager::sfx);
    EXPECT_FALSE(canvasmanager::vibrate);

    settingScript& none = toggle("VibrateToggle");
    none.vibrate = false;
    press("VibrateToggle");
    EXPECT_FALSE(canvasmanager::vibrate);
    EXPECT_FALSE(canvasmanager::sound);
    expectLook("VibrateToggle", true);
}

}  // namespace
}  // namespace glyph::game
