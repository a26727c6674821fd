// Coin animations: the spin, the two-leg flight of a coin to the counter's point, and the
// on-screen coin burst that flies to a user-interface element.
#include <gtest/gtest.h>

#include <glm/gtx/quaternion.hpp>

#include "backend/session/session.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/props/coin_effects.h"

namespace glyph::game {
namespace {

class CoinEffects : public ::testing::Test {
protected:
    CoinEffects() : session_(options()) {}
    static RunOptions options() {
        RunOptions o;
        o.headless = true;
        o.scene = GLYPH_SOURCE_DIR "/tests/game/props/fixtures/coins.json";
        o.prefs = ":memory:";
        o.assets = GLYPH_SOURCE_DIR "/assets";
        return o;
    }
    GameObject& object(const char* path) { return *session_.world().findPath(path); }
    void frames(int n, double fps = 60) {
        for (int i = 0; i < n; ++i) session_.frame(1.0 / fps);
    }
    float yawOf(const char* path) {
        return glm::degrees(glm::angle(object(path).transform().localRotation())) *
               (glm::axis(object(path).transform().localRotation()).y < 0 ? -1.0f : 1.0f);
    }

    Log::Capture log_;
    GameSession session_;
};

TEST_F(CoinEffects, ACoinSpinsBackwardsAHundredDegreesASecond) {
    frames(30);
    const glm::quat q = object("spinner").transform().localRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 50, 0.05f);
    EXPECT_LT(glm::axis(q).z, 0);
}

TEST_F(CoinEffects, AFlyingCoinGoesToFirstposThenFasterToCoinPosAndIsGone) {
    GameObject& coin = object("flyer");
    coin.setActive(true);
    frames(1);   // the start finds the two points
    auto& mover = *coin.getComponent<MoveCoins>();
    EXPECT_FLOAT_EQ(mover.speed, 2);
    frames(55);  // 56 frames at 2 units a second: not yet within 0.1 of "firstpos"
    EXPECT_FLOAT_EQ(mover.speed, 2);
    frames(4);
    EXPECT_FLOAT_EQ(mover.speed, 5);
    const Ref<GameObject> live = coin.self();
    frames(60);  // about 5 more units of the 6
    ASSERT_TRUE(live);
    EXPECT_NEAR(coin.transform().position().x, 5, 0.2f);
    frames(15);
    EXPECT_FALSE(live) << "removed on arriving at CoinPos";
}

TEST_F(CoinEffects, ACoinStartedOnFirstposTakesTheSecondLegAtOnce) {
    GameObject& coin = object("atFirst");
    coin.setActive(true);
    frames(1);
    EXPECT_FLOAT_EQ(coin.getComponent<MoveCoins>()->speed, 5);
}

// The spin is 8 degrees a frame, so at half the frame rate it turns half as fast; the travel is
// per second and the same.
TEST_F(CoinEffects, TheFlightSpinFollowsTheFrameRateButTheTravelDoesNot) {
    GameObject& coin = object("flyer");
    coin.setActive(true);
    frames(10, 30);   // a third of a second at 30 frames a second
    const float at30 = coin.transform().position().y;
    const float spin30 = glm::degrees(glm::angle(coin.transform().localRotation()));
    EXPECT_NEAR(spin30, 80, 0.1f);
    EXPECT_NEAR(at30, 2 * 10 / 30.0f, 0.01f);
    frames(20, 60);   // another third at 60 frames a second
    EXPECT_NEAR(coin.transform().position().y - at30, 2 / 3.0f, 0.02f);
    EXPECT_NEAR(glm::degrees(glm::angle(coin.transform().localRotation())), 80 + 160, 0.1f);
}

TEST_F(CoinEffects, TheCoinBurstFliesToItsElementAndChimesOnce) {
    GameObject& burst = object("UI/burst");
    auto& coins = *object("UI/burst/coins").getComponent<ParticleSystem>();
    auto& arrive = *object("UI/burst/arrive").getComponent<AudioSource>();
    auto& release = *object("UI/burst/release").getComponent<AudioSource>();
    const Screen screen = session_.world().service<Screen>();
    burst.setActive(true);
    EXPECT_EQ(coins.particles().size(), 12u);
    EXPECT_EQ(release.playCount(), 1);
    EXPECT_NEAR(coins.transform().position().x, screen.width / 2, 1e-3f);
    frames(59);
    EXPECT_FALSE(log_.contains("Here")) << "the burst hangs for a second first";
    frames(2);
    EXPECT_TRUE(log_.contains("Here"));
    frames(40);   // the flight takes 0.6 s
    const glm::vec2 target = screenRect(object("UI/icon"), screen.width, screen.height).center();
    for (const Particle& p : coins.particles()) {
        EXPECT_NEAR(p.position.x, target.x, 0.01f);
        EXPECT_NEAR(p.position.y, target.y, 0.01f);
        EXPECT_FLOAT_EQ(p.color.a, 0) << "an arrived coin is see-through";
    }
    EXPECT_EQ(arrive.playCount(), 1) << "one chime however many coins arrive";
    frames(60);
    EXPECT_TRUE(log_.contains("Finished"));
    EXPECT_EQ(arrive.playCount(), 1);
}

}  // namespace
}  // namespace glyph::game
