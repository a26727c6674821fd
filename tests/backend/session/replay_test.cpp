// Replays: what --record writes repeats the run frame for frame, the same pointer in every frame
// and the same log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/input/pointer.h"
#include "engine/services/prefs_store.h"
#include "engine/ui/button.h"
#include "../../engine/core/probe_helpers.h"

namespace glyph::test {
namespace {

const std::string kFixture = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/probe_scene.json";

// Called without text it leaves an empty file, which serves as a fresh path for the preferences
// and for the recording.
std::string tempFile(const std::string& text = "") {
    char name[] = "/tmp/glyph-replay-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    std::ofstream(name) << text;
    return name;
}

// What both runs share. The seed, screen and preferences are left out, so the replay can get those
// only from the recording.
RunOptions fixtureOptions() {
    RunOptions o;
    o.headless = true;
    o.scene = kFixture;
    o.assets = std::string(GLYPH_SOURCE_DIR) + "/assets";
    return o;
}

// The pointer's state as one frame sees it. The defaulted comparison is exact, floats included, so
// a replay that is merely close fails.
struct Latched {
    bool held, pressed, released;
    glm::ivec2 position;
    float axisX, axisY;
    bool operator==(const Latched&) const = default;
};

Latched latched(GameSession& s) {
    const Pointer& p = Pointer::of(s.world());
    return {p.held(), p.pressed(), p.released(), p.position(), p.axisX(), p.axisY()};
}

// Frame lengths as a window gives them: uneven, and none a neat fraction.
constexpr double kLengths[] = {1.0 / 60, 1.0 / 30, 0.0211, 1.0 / 60, 0.05, 0.0137, 0.0169};

TEST(Replays, ARecordedRunRepeatsEveryFrameItsPointerAndItsLog) {
    // The finger in every way one frame can catch it, a click, an entry typed and a field set.
    RunOptions a = fixtureOptions();
    a.seed = 42;
    a.screenWidth = 720;
    a.screenHeight = 1280;
    a.prefs = tempFile();
    {
        // The block lets go of the store before the session opens the same file. The name holds a
        // non-ASCII letter, quotes and a hash, so the recording has to carry all of them through
        // its quoted text.
        auto store = PrefsStore::open(a.prefs, nullptr);
        store->setString("Name", "Zoë \"Z\" #1");
        store->setInt("coins", 12);
    }
    // Times are in seconds. The first five frames end at about 0.017, 0.050, 0.071, 0.088 and
    // 0.138, so the press at 0.10 and the move at 0.11 fall between the same two frame ends.
    a.input = tempFile(
        "0.10 down 100 200\n"
        "0.11 move 140 260\n"
        "0.30 move 300 300\n"
        "0.50 up\n"
        "0.50 down 600 700     # lifted and pressed again before the next frame\n"
        "0.70 up\n"
        "0.70 move 650 720     # the mouse moves on with no button down\n"
        "0.80 tap 540 400      # pressed and released within one frame\n"
        "1.00 down 10 10\n"
        "1.00 move 15 15\n"
        "1.00 up\n"
        "1.00 down 20 30       # pressed, lifted and pressed again within one frame\n"
        "1.20 move 25 35\n"
        "1.30 up\n"
        "1.40 click Canvas/play\n"
        "1.50 type Canvas/name field \"a\\\"\\\\ #\"   # a name of five with a quote, a backslash and a hash\n"
        "1.60 set aj (1)/Probe.label fast\n");
    // The starting value differs from the one the script sets at 1.60, so finding "fast" after the
    // replay shows that the timed change was repeated.
    a.sets = {"aj (1)/Probe.label=slow"};
    a.record = tempFile();

    std::vector<Latched> played;
    std::string playedLog;
    double drawn = 0;
    {
        // Capture starts before the session is built, here and in the replay, so both logs include
        // the start-up lines. The scope ends this capture and this session before the replay reads
        // the recording.
        Log::Capture log;
        GameSession session(a);
        // The seven lengths add up to about 0.168 s, so 120 frames last about 2.88 s, well past
        // the last script entry at 1.60.
        for (int f = 0; f < 120; ++f) {
            session.frame(kLengths[f % std::size(kLengths)]);
            played.push_back(latched(session));
        }
        playedLog = log.text();
        // One more number drawn after the last frame. The replay draws at the same point, and an
        // equal value shows that its generator has advanced equally far.
        drawn = session.world().random().value();
    }
    // Guards the test itself: if the script no longer produced these one-frame cases, the
    // comparison below would pass without covering them. The two re-presses are those at 0.50 and
    // 1.00.
    auto count = [&](auto test) { return std::count_if(played.begin(), played.end(), test); };
    ASSERT_GE(count([](const Latched& p) { return p.pressed && p.released && !p.held; }), 1) << "a tap";
    ASSERT_GE(count([](const Latched& p) { return p.pressed && p.released && p.held; }), 2) << "lift and press again";

    // The replay takes the seed, the screen and the stored progress from its head, whatever
    // its own options say, and keeps the progress in a store of its own.
    RunOptions b = fixtureOptions();
    b.input = a.record;
    Log::Capture log;
    GameSession replay(b);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(replay.recordedFrames().size(), played.size());
    EXPECT_EQ(replay.world().service<Screen>().width, 720);
    EXPECT_EQ(replay.prefs().getString("Name", ""), "Zoë \"Z\" #1");
    EXPECT_EQ(replay.prefs().getInt("coins", 0), 12);
    EXPECT_EQ(replay.prefs().path(), ":memory:");
    for (size_t f = 0; f < played.size(); ++f) {
        // Uses the recorded lengths rather than kLengths, so the recording has to supply the
        // timing as well. The assertion stops at the first frame that differs.
        replay.frame(replay.recordedFrames()[f]);
        ASSERT_EQ(latched(replay), played[f]) << "frame " << f;
    }
    EXPECT_EQ(log.text(), playedLog);
    EXPECT_EQ(replay.world().random().value(), drawn);
    auto& probe = *replay.world().find("aj (1)")->getComponent<Probe>();
    EXPECT_EQ(probe.label, "fast");
    EXPECT_EQ(replay.world().findPath("Canvas/name field")->getComponent<InputField>()->text, "a\"\\ #");
    std::remove(a.prefs.c_str());
    std::remove(a.input.c_str());
    std::remove(a.record.c_str());
}

TEST(Replays, ABadHeadNamesItsLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"seed -1", "input line 1: a seed is a whole number"},
        {"# head\nscreen 0 100", "input line 2: a screen side is a whole number from 1 to 16384"},
        {"pref Name Robin", "input line 1: a preference is a whole number or a \"quoted\" text"},
        {"0 frame 0", "input line 1: a frame lasts more than 0"},
        {"0 frame 2", "input line 1: a frame lasts more than 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            InputScript::parse(c.text);
            // Reached only if parse did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace glyph::test
