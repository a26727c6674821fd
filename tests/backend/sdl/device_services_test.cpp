// The desktop's device services: the in-house advert panel, and the services handed to a world.
#include <gtest/gtest.h>

#include "backend/sdl/device_services.h"
#include "engine/core/world.h"
#include "engine/services/prefs_store.h"
#include "window_fixture.h"

namespace glyph::sdl {
namespace {

// Drives the desktop advert panel by hand: the tests put it on a world, open it, and pass the time
// in as plain seconds, so none of them waits on a real clock. A bare World has no build list and
// yields only shop runners, while the fixture's session also offers levels. The last test checks
// that the world hands out the very service objects its caller got back.
const char* const kAssets = GLYPH_SOURCE_DIR "/assets";

// Exact match, first hit, null when there is none. The pointer goes into ui.items, so adding items
// afterwards may leave it dangling.
const UiText* findText(const UiLayer& ui, const std::string& text) {
    for (const UiItem& item : ui.items)
        if (auto* t = std::get_if<UiText>(&item); t && t->text == text) return t;
    return nullptr;
}

TEST(DesktopAdverts, ShowsAtOnceAndClosesItselfAfterThreeSeconds) {
    World world;
    DesktopAdverts adverts(world, kAssets);
    EXPECT_FALSE(adverts.isOpen());
    adverts.showInterstitial();
    EXPECT_TRUE(adverts.isOpen()) << "the call returns with the panel up";
    adverts.update(10.0);   // the first frame that sees it starts its time
    // 2.9 seconds after the first update the panel is still up; at 13.0 exactly 3 have passed, so
    // the limit itself closes it.
    adverts.update(12.9);
    EXPECT_TRUE(adverts.isOpen());
    adverts.update(13.0);
    EXPECT_FALSE(adverts.isOpen());

    adverts.showInterstitial();
    adverts.update(20.0);
    adverts.close();   // the player's tap
    EXPECT_FALSE(adverts.isOpen());
    // Both showings count, the one that timed out and the one that was tapped away.
    EXPECT_EQ(adverts.shown(), 2);
}

TEST(DesktopAdverts, SuggestsTheShopsRunnersNotOwnedYetInTurnWhenThereAreNoLevels) {
    World world;   // no build list
    std::shared_ptr<PrefsStore> store = PrefsStore::open(":memory:");
    world.provide<PrefsStore>(store);
    store->setInt("Wave", 1);   // owned: never suggested
    DesktopAdverts adverts(world, kAssets);
    std::vector<std::string> seen;
    // Nothing closes the panel between rounds, so a call while it is open must still move on to
    // the next runner.
    for (int i = 0; i < 3; ++i) {
        adverts.showInterstitial();
        seen.push_back(adverts.headline());
        EXPECT_NE(adverts.detail().find("SHOP"), std::string::npos) << "points at the shop";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"BLAZE", "LEAF", "SUNNY"})) << "the cast in shop order";
}

TEST(DesktopAdverts, ARetriedLevelsAdvertNamesThatLevel) {
    auto session = test::openFixture();
    World& world = session->world();
    DesktopAdverts adverts(world, kAssets);
    adverts.showInterstitial();   // a runner first
    // Loading the current scene again is the retry. Without it the second advert would name some
    // other level.
    world.loadScene(world.sceneIndex());
    adverts.showInterstitial();
    EXPECT_EQ(adverts.headline(), "LEVEL " + std::to_string(world.sceneIndex()));
}

TEST(DesktopAdverts, AlternatesBetweenARunnerAndAnotherLevel) {
    auto session = test::openFixture();
    World& world = session->world();
    // Level numbers run from 1 to count - 1, so three scenes leave at least one besides the
    // current.
    ASSERT_GE(world.sceneCount(), 3) << "the game's build list holds levels";
    DesktopAdverts adverts(world, kAssets);
    adverts.showInterstitial();
    EXPECT_EQ(adverts.headline(), "BLAZE");
    adverts.showInterstitial();
    const std::string level = adverts.headline();
    // Searching back from position 0 makes this a prefix test. It must stop the test here, as stoi
    // throws on text without a number.
    ASSERT_EQ(level.rfind("LEVEL ", 0), 0u) << level;
    const int number = std::stoi(level.substr(6));
    EXPECT_GE(number, 1);
    EXPECT_LT(number, world.sceneCount());
    EXPECT_NE(number, world.sceneIndex()) << "another level than this one";
}

TEST(DesktopAdverts, DrawsItsPanelOverEverythingWhileOpen) {
    World world;
    DesktopAdverts adverts(world, kAssets);
    UiLayer ui;
    ui.width = 540;
    ui.height = 960;
    // Takes index 0, so the panel's backdrop, added after it, is at index 1.
    ui.items.push_back(UiText{"the game's own UI", {0, 0, 100, 100}});
    adverts.draw(ui);
    EXPECT_EQ(ui.items.size(), 1u) << "closed: nothing";

    adverts.showInterstitial();
    adverts.update(0);
    adverts.draw(ui);
    ASSERT_GT(ui.items.size(), 3u);
    const auto* backdrop = std::get_if<glyph::UiPanel>(&ui.items[1]);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->rect.width, 540.0f);
    EXPECT_EQ(backdrop->rect.height, 960.0f);
    EXPECT_GT(backdrop->color.a, 0.8f);
    const UiText* headline = findText(ui, adverts.headline());
    ASSERT_NE(headline, nullptr);
    // 540 / 1080 and 960 / 1920 both give 0.5, so size 96 becomes 48.
    EXPECT_FLOAT_EQ(headline->size, 96.0f * 0.5f) << "laid out on the 1080 x 1920 design, scaled";
    EXPECT_NE(findText(ui, "Tap to close"), nullptr);
}

TEST(DesktopServices, TakeThePlaceOfTheRecordingOnes) {
    auto session = test::openFixture();
    World& world = session->world();
    DesktopServices services = provideDesktopServices(world, kAssets);
    // Addresses are compared, so another instance of the same type would fail.
    EXPECT_EQ(world.tryService<Vibration>(), services.vibration.get());
    EXPECT_EQ(world.tryService<WebPage>(), services.webPage.get());
    EXPECT_EQ(world.tryService<Adverts>(), services.adverts.get());
    services.vibration->vibrate();   // with or without a haptic device: no failure
    world.service<Adverts>().showInterstitial();
    EXPECT_TRUE(services.adverts->isOpen());
}

} // namespace
} // namespace glyph::sdl
