// Render data components: finding the main camera, and the particle emitter's bursts, stream,
// ageing and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace glyph {
namespace {

// Runs whole frames of `step` until `seconds` have passed. The small tolerance matters because
// 0.05 has no exact binary form: a running sum that ends just under `seconds` would otherwise cost
// one more frame. With the default step, 0.5 seconds is 10 frames.
void run(World& world, double seconds, double step = 0.05) {
    for (double t = 0; t < seconds - 1e-9; t += step)
        world.frame(step);
}

TEST(CameraMain, FirstActiveEnabledCameraTaggedMain) {
    World world;
    EXPECT_EQ(Camera::main(world), nullptr);
    GameObject& untagged = world.createObject("cam0");
    untagged.addComponent<Camera>();
    GameObject& inactive = world.createObject("cam1");
    inactive.tag = "MainCamera";
    inactive.addComponent<Camera>();
    inactive.setActive(false);
    GameObject& disabled = world.createObject("cam2");
    disabled.tag = "MainCamera";
    disabled.addComponent<Camera>().setEnabled(false);
    // Three cameras exist by now, and each fails exactly one condition: the tag, the active object
    // or the enabled component.
    EXPECT_EQ(Camera::main(world), nullptr);
    GameObject& race = world.createObject("cam3");
    race.tag = "MainCamera";
    Camera& expected = race.addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), &expected);
    inactive.setActive(true);
    // cam1 was created before cam3, so once active again it takes over as the first match.
    EXPECT_EQ(Camera::main(world), inactive.getComponent<Camera>());
}

class Particles : public testing::Test {
protected:
    // An emitter configured before it wakes, as a scene file would leave it.
    ParticleSystem& emitter(void (*configure)(ParticleSystem&), glm::vec3 position = {1, 2, 3},
                            glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        // Created detached and adopted last, because waking may emit the burst at once and would
        // otherwise use default settings. `configure` is a plain function pointer, so the lambdas
        // passed in cannot capture; that is why the burst test writes its colours out twice. The
        // returned reference belongs to the fixture's world.
        GameObject& o = world.createDetached("smoke");
        o.transform().setLocalPosition(position);
        o.transform().setLocalRotation(rotation);
        auto& ps = o.addComponent<ParticleSystem>();
        configure(ps);
        world.adopt({&o});
        return ps;
    }

    World world;
};

TEST_F(Particles, BurstLeavesTheObjectWithinTheSpreadOfItsUp) {
    // Turned so its up is world +x: a cone of 30 degrees around +x.
    const glm::quat sideways = glm::angleAxis(glm::radians(-90.f), glm::vec3(0, 0, 1));
    const Color palette[] = {colors::red, colors::green, colors::black};
    ParticleSystem& ps = emitter(
        [](ParticleSystem& p) {
            p.burstCount = 40;
            p.spread = 30;
            p.speed = 4;
            p.size = 0.5f;
            p.lifetime = 2;
            p.colors = {colors::red, colors::green, colors::black};
        },
        {1, 2, 3}, sideways);
    // No frame has run yet: the whole burst comes out as the emitter wakes, which is also why each
    // age is still 0 below.
    ASSERT_EQ(ps.particles().size(), 40u);
    EXPECT_TRUE(ps.isPlaying());
    for (size_t i = 0; i < ps.particles().size(); ++i) {
        const Particle& p = ps.particles()[i];
        EXPECT_NEAR(glm::distance(p.position, glm::vec3(1, 2, 3)), 0, 1e-5f);
        EXPECT_NEAR(glm::length(p.velocity), 4, 1e-4f);
        // The velocity's x part, once normalized, is the cosine of the angle to +x. The clamp is
        // needed because rounding can push it slightly past 1, where acos gives NaN and the
        // comparison would fail.
        const float angle = glm::degrees(std::acos(std::clamp(glm::normalize(p.velocity).x, -1.f, 1.f)));
        EXPECT_LE(angle, 30.01f) << i;
        // Colours are dealt out in turn by index rather than drawn at random, so particle 3 is red
        // again.
        EXPECT_EQ(p.color, palette[i % 3]) << i;
        EXPECT_EQ(p.size, 0.5f);
        EXPECT_EQ(p.lifetime, 2);
        EXPECT_EQ(p.age, 0);
    }
    // The draws really spread: not all on the cone's axis.
    const auto& first = ps.particles().front().velocity;
    EXPECT_TRUE(std::any_of(ps.particles().begin(), ps.particles().end(),
                            [&](const Particle& p) { return glm::distance(p.velocity, first) > 0.1f; }));
}

TEST_F(Particles, AgeFallAndDieInGameTime) {
    ParticleSystem& ps = emitter([](ParticleSystem& p) {
        p.burstCount = 5;
        p.spread = 0;   // straight up
        p.speed = 2;
        p.gravity = 2;
        p.lifetime = 1;
    });
    // Twenty frames pass with time stopped, and the particles must not age at all.
    world.setTimeScale(0);
    run(world, 1);
    EXPECT_EQ(ps.particles().front().age, 0);
    world.setTimeScale(1);
    run(world, 0.5);
    // This reference points into the emitter's list, so it is read only before the next run(),
    // which empties that list.
    const Particle& p = ps.particles().front();
    EXPECT_NEAR(p.age, 0.5f, 1e-4f);
    EXPECT_NEAR(p.velocity.y, 2 - 2 * 0.5f, 1e-3f);
    EXPECT_NEAR(p.position.x, 1, 1e-4f);
    // The exact arc gives 2 + 1 - 0.25 = 2.75. Stepping in 0.05 s frames can miss that by about
    // 0.025, hence the wide tolerance.
    EXPECT_NEAR(p.position.y, 2 + 2 * 0.5f - 0.5f * 2 * 0.25f, 0.05f);   // the thrown-up arc, frame by frame
    EXPECT_TRUE(ps.isPlaying());
    // The total is now 1.05 s, one frame past the lifetime of 1.
    run(world, 0.55);
    EXPECT_TRUE(ps.particles().empty());
    EXPECT_FALSE(ps.isPlaying());   // bursts only, past its duration, nothing alive
}

TEST_F(Particles, WrittenParticlesMoveOnFromWhereTheyWereSet) {
    ParticleSystem& ps = emitter([](ParticleSystem& p) {
        p.burstCount = 2;
        p.lifetime = 5;
    });
    // particles() hands out the live list, so what is written here is what the next frame moves
    // and ages.
    ps.particles()[0].position = {10, 0, 0};
    ps.particles()[0].velocity = {0, 0, 1};
    // The first 0.05 s frame takes this one to 5.04, past its lifetime of 5, while the other
    // particle lives on.
    ps.particles()[1].age = 4.99f;   // about to die
    run(world, 1);
    ASSERT_EQ(ps.particles().size(), 1u);
    // One second at speed 1 along z, starting from the written position and not from the
    // emitter's.
    EXPECT_NEAR(glm::distance(ps.particles()[0].position, glm::vec3(10, 0, 1)), 0, 1e-3f);
    ps.clear();
    EXPECT_TRUE(ps.particles().empty());
}

TEST_F(Particles, StreamEmitsAtItsRateUntilTheDurationUnlessLooping) {
    // 20 a second living 0.5 s: about 10 alive while the stream runs.
    struct Case {
        bool loop;
        bool stopEarly;   // stop() at 0.5 s
    } cases[] = {{false, false}, {true, false}, {false, true}};
    // Each case gets its own world, so nothing left from one stream is counted in the next. The
    // counts allow one particle either way, because births and deaths fall on frame boundaries.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " stop " << c.stopEarly);
        World w;
        GameObject& o = w.createDetached("fountain");
        auto& ps = o.addComponent<ParticleSystem>();
        ps.burstCount = 0;
        ps.rate = 20;
        ps.duration = 1;
        ps.lifetime = 0.5f;
        ps.loop = c.loop;
        w.adopt({&o});
        run(w, 0.5);
        EXPECT_NEAR(static_cast<double>(ps.particles().size()), 10, 1);
        if (c.stopEarly) ps.stop();
        run(w, 0.5);
        // Half a second after stop() the last particle has outlived its 0.5 s, while an unstopped
        // stream has only just reached its duration and still has about 10 in the air.
        EXPECT_NEAR(static_cast<double>(ps.particles().size()), c.stopEarly ? 0 : 10, 1);
        run(w, 1);   // 2 s in: only a looping stream is still going
        EXPECT_NEAR(static_cast<double>(ps.particles().size()), c.loop ? 10 : 0, 1);
        EXPECT_EQ(ps.isPlaying(), c.loop);
    }
}

TEST_F(Particles, LoopRepeatsTheBurstEveryCycle) {
    ParticleSystem& ps = emitter([](ParticleSystem& p) {
        p.burstCount = 3;
        p.duration = 0.5f;
        p.lifetime = 10;
        p.loop = true;
    });
    // The run ends before the burst due at 1.5, and a lifetime of 10 keeps all earlier particles
    // alive, so 3 bursts of 3 make 9.
    run(world, 1.2);   // bursts at 0, 0.5 and 1.0
    EXPECT_EQ(ps.particles().size(), 9u);
}

TEST_F(Particles, PlaysOnEnableOnlyWhenAskedAndStopEndsEmittingOnly) {
    ParticleSystem& quiet = emitter([](ParticleSystem& p) { p.playOnEnable = false; });
    EXPECT_TRUE(quiet.particles().empty());
    EXPECT_FALSE(quiet.isPlaying());
    quiet.play();
    // play() emits the default burst of 10 straight away, without waiting for a frame.
    EXPECT_EQ(quiet.particles().size(), 10u);
    quiet.stop();
    EXPECT_TRUE(quiet.isPlaying());   // the burst still flies
    // Enabling again replays.
    quiet.playOnEnable = true;
    quiet.setEnabled(false);
    quiet.setEnabled(true);
    // Ten old particles and ten new: switching the component off keeps those already in flight,
    // and no frame has run to age them.
    EXPECT_EQ(quiet.particles().size(), 20u);
}

TEST_F(Particles, SameSeedSameParticles) {
    auto burst = [](std::uint32_t seed) {
        World w;
        // Seeding must come before adopt(), since the burst draws its random numbers as the
        // emitter wakes.
        w.random().seed(seed);
        GameObject& o = w.createDetached("sparks");
        auto& ps = o.addComponent<ParticleSystem>();
        ps.burstCount = 8;
        ps.rate = 30;
        w.adopt({&o});
        run(w, 0.3);
        std::vector<glm::vec3> velocities;
        for (const Particle& p : ps.particles()) velocities.push_back(p.velocity);
        return velocities;
    };
    // Compared exactly, without tolerance: the same seed and the same frames must repeat the burst
    // and the stream to the last bit.
    EXPECT_EQ(burst(7), burst(7));
    EXPECT_NE(burst(7), burst(8));
}

} // namespace
} // namespace glyph
