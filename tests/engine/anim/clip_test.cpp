/*
 * Checks how animation curves are read at a given time. The first tests read a single channel
 * between, on and outside its keys; the next ones turn a play time into a time inside a clip,
 * looping or not. The last test joins both steps: a clip first maps the time, then reads its
 * channels there into a pose keyed by channel name.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "engine/anim/clip.h"

namespace glyph::anim {
namespace {

// A knee that bends up, snaps to a new angle at t = 1 and settles.
const Channel kKnee{"leftKnee.x", {{0, 0}, {1, 10}, {1, 40}, {2, 20}}};

struct ChannelCase {
    float time;
    float expected;
};

// Printed by gtest in place of the raw bytes when a case fails.
void PrintTo(const ChannelCase& c, std::ostream* out) { *out << "t " << c.time; }

class ChannelSampling : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelSampling, InterpolatesLinearlyAndHoldsOutside) {
    // Between keys the value is a straight blend: at 1.5 the later key at t = 1 (40) and the key
    // at t = 2 (20) give 30.
    EXPECT_FLOAT_EQ(kKnee.sample(GetParam().time), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ChannelSampling,
                         testing::Values(ChannelCase{-1, 0},     // before the first key
                                         ChannelCase{0, 0},      // on the first key
                                         ChannelCase{0.25f, 2.5f},
                                         ChannelCase{0.999f, 9.99f},
                                         ChannelCase{1, 40},     // a step takes the later key
                                         ChannelCase{1.5f, 30},
                                         ChannelCase{2, 20},     // on the last key
                                         ChannelCase{7, 20}));   // held after the last key

TEST(ChannelSampling, SingleKeyIsConstantAndNoKeysReadZero) {
    // The only key sits at 0.5, so time 0 falls before it and time 9 after it; both must read its
    // value.
    const Channel single{"body.y", {{0.5f, 3}}};
    EXPECT_FLOAT_EQ(single.sample(0), 3);
    EXPECT_FLOAT_EQ(single.sample(9), 3);
    const Channel empty{"empty", {}};
    EXPECT_FLOAT_EQ(empty.sample(1), 0);
}

struct LocalTimeCase {
    float length;
    bool loop;
    float time;
    float expected;
};

void PrintTo(const LocalTimeCase& c, std::ostream* out) {
    *out << "length " << c.length << (c.loop ? " looping" : " once") << " t " << c.time;
}

class ClipTime : public testing::TestWithParam<LocalTimeCase> {};

TEST_P(ClipTime, LoopingWrapsOthersHoldAtTheEnd) {
    const LocalTimeCase& c = GetParam();
    // The clip has no channels, so the result depends on its stated length alone. With length 2, a
    // looping time of 9.25 drops four cycles and leaves 1.25.
    const Clip clip{"c", c.length, {}};
    EXPECT_NEAR(clip.localTime(c.time, c.loop), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipTime,
                         testing::Values(LocalTimeCase{2, true, 0.5f, 0.5f},
                                         LocalTimeCase{2, true, 2.5f, 0.5f},
                                         LocalTimeCase{2, true, 2, 0},        // a whole cycle starts over
                                         LocalTimeCase{2, true, 9.25f, 1.25f},
                                         LocalTimeCase{2, false, 1.5f, 1.5f},
                                         LocalTimeCase{2, false, 9, 2},       // held at the end
                                         LocalTimeCase{2, true, -1, 0},
                                         LocalTimeCase{0, true, 3, 0},        // empty clip: no division by 0
                                         LocalTimeCase{0, false, 3, 0}));

TEST(ClipPose, SamplesEveryChannelAtTheWrappedTime) {
    // Both channels must be read at the same mapped time: at 0.5 the knee is halfway from 0 to 10,
    // and body.y is a quarter of the way to 1.
    const Clip run{"run", 2, {kKnee, Channel{"body.y", {{0, 0}, {2, 1}}}}};
    const Pose looped = run.sample(4.5f, true);   // 0.5 into the third cycle
    ASSERT_EQ(looped.size(), 2u);
    EXPECT_FLOAT_EQ(looped.at("leftKnee.x"), 5);
    EXPECT_FLOAT_EQ(looped.at("body.y"), 0.25f);

    // Without looping, 4.5 is held at the length 2, which is the last key of both channels.
    const Pose held = run.sample(4.5f, false);
    EXPECT_FLOAT_EQ(held.at("leftKnee.x"), 20);
    EXPECT_FLOAT_EQ(held.at("body.y"), 1);
}

} // namespace
} // namespace glyph::anim
