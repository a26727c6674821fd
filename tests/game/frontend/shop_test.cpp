// The character shop and the unlock prompt in a shipped level: previews, purchases and choices
// with the order of the store's writes, dressing the runner as the shop closes, the display
// models' poses, the prompt's announcements and its jump into the shop, and stored values that
// name no character.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "frontend_helpers.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"
#include "game/frontend/shop.h"
#include "game/frontend/unlock.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::game {
namespace {

using namespace fixture;

const std::string kAssets = GLYPH_SOURCE_DIR "/assets";
const std::string kLevel = kAssets + "/scenes/level1.json";
const std::string kItems = "Canvas/shop/list";

class Shop : public ::testing::Test {
protected:
    void SetUp() override { resetSwitches(); }
    void TearDown() override {
        resetSwitches();
        EXPECT_FALSE(log_.contains("MissingReference")) << log_.text();
    }

    // Writes `values` into the store, then opens the level and runs its first frame.
    void open(const std::vector<std::pair<std::string, int>>& values = {}) {
        session_.reset();
        {
            auto store = PrefsStore::open(store_->path());
            for (const auto& [key, value] : values) store->setInt(key, value);
        }
        RunOptions o;
        o.headless = true;
        o.scene = kLevel;
        o.prefs = store_->path();
        o.assets = kAssets;
        session_ = std::make_unique<GameSession>(o);
        runFrames(*session_, 1);
        prefs().setWriteListener([this](const std::string& key) { writes_.push_back(key); });
    }
    World& world() { return session_->world(); }
    PrefsStore& prefs() { return session_->prefs(); }
    canvasmanager& front() { return *canvasmanager::Instance; }
    void click(const std::string& path) {
        ASSERT_TRUE(componentAt<Button>(world(), path).click()) << path;
        runFrames(*session_, 1);
    }
    slidersize& item(int n) {
        return need(need(objectAt(world(), kItems).child(n), "shop item").getComponent<slidersize>(), "slidersize");
    }
    // Forgets everything stored so far.
    void freshStore() {
        session_.reset();
        store_ = std::make_unique<TempStore>();
    }
    std::string itemPath(int n) { return kItems + "/" + objectAt(world(), kItems).child(n)->name(); }
    int price(int n) { return objectAt(world(), kItems).child(n)->getComponent<slidersize>()->ObjPrice; }
    std::string key(int n) { return objectAt(world(), kItems).child(n)->name(); }
    // The name of the model the player's runner wears (a copy of a character template).
    std::string worn() {
        auto* runner = world().find("aj")->getComponent<running>();
        return runner->modelanim->gameObject().name();
    }
    std::string templateName(int n) { return GameManager::Instance->charcterPrefabs.at(static_cast<size_t>(n))->name(); }
    bool shown(const std::string& path) { return objectAt(world(), path).activeInHierarchy(); }
    bool displayShown(int n) { return objectAt(world(), "Canvas/shop stage/models").child(n)->activeSelf(); }

    Log::Capture log_;
    std::unique_ptr<TempStore> store_ = std::make_unique<TempStore>();
    std::unique_ptr<GameSession> session_;
    std::vector<std::string> writes_;
};

// The three answers of the buy button, on the second character of the cast.
TEST_F(Shop, BuyButtonChoosesBuysOrRefuses) {
    struct Case {
        const char* what;
        bool owned;
        int coinsOverPrice;          // the balance, relative to the item's price
        std::vector<std::string> writes;   // "key" stands for the item's ownership key
        bool notEnoughPanel;
        int coinsAfter;              // relative to the price, or kNothingLeft
    };
    constexpr int kNothingLeft = INT_MIN;
    const Case cases[] = {
        {"owned: chosen, no coins spent", true, 5, {"char"}, false, 5},
        {"one coin short: refused", false, -1, {}, true, -1},
        {"exactly enough: bought, nothing left", false, 0, {"char", "key", "coins"}, false, kNothingLeft},
    };
    open();
    const int cost = price(1);
    const std::string ownershipKey = key(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshStore();
        std::vector<std::pair<std::string, int>> values{{"coins", cost + c.coinsOverPrice}};
        if (c.owned) values.emplace_back(ownershipKey, 1);
        open(values);
        writes_.clear();
        click("Canvas/menu/shop");
        click(itemPath(1));
        EXPECT_EQ(shopManager::Instance->characterName->text, item(1).characterBoardName);
        EXPECT_TRUE(displayShown(1));
        EXPECT_FALSE(displayShown(0));
        click("Canvas/shop/buy");
        std::vector<std::string> expected;
        for (const std::string& w : c.writes) expected.push_back(w == "key" ? key(1) : w);
        EXPECT_EQ(writes_, expected);
        EXPECT_EQ(shown("Canvas/not enough"), c.notEnoughPanel);
        const int after = c.coinsAfter == kNothingLeft ? 0 : cost + c.coinsAfter;
        EXPECT_EQ(front().coins, after);
        if (c.notEnoughPanel) {
            runSeconds(*session_, 1.6);
            EXPECT_FALSE(shown("Canvas/not enough"));
            EXPECT_EQ(front().selectedCharNo, -1);
            EXPECT_FALSE(front().brought);
            continue;
        }
        EXPECT_EQ(prefs().getInt("char", -1), 1);
        EXPECT_EQ(prefs().getInt("coins", -1), after);
        EXPECT_EQ(prefs().getInt(key(1), 0), 1);
        EXPECT_EQ(front().selectedCharNo, 1);
        EXPECT_TRUE(front().brought);
        EXPECT_TRUE(item(1).selectedChar);
        EXPECT_TRUE(shown(itemPath(1) + "/worn"));
        EXPECT_FALSE(shown(itemPath(1) + "/lock"));
        EXPECT_TRUE(shown("Canvas/shop/owned"));
    }
}

TEST_F(Shop, LeavingTheShopDressesTheRunnerInTheLastBoughtOrChosen) {
    open({{"coins", 100000}});
    const std::string before = worn();
    // A preview alone changes nothing.
    click("Canvas/menu/shop");
    EXPECT_FALSE(shown("aj/" + before));
    click(itemPath(3));
    click("Canvas/shop/back");
    EXPECT_EQ(worn(), before);
    EXPECT_TRUE(shown("Canvas/menu"));
    // Buy 3 and 1, then choose 3 again (owned): the runner wears 3.
    click("Canvas/menu/shop");
    for (int n : {3, 1}) {
        click(itemPath(n));
        click("Canvas/shop/buy");
    }
    click(itemPath(3));
    click("Canvas/shop/buy");
    EXPECT_TRUE(front().broughtPanel->activeInHierarchy()) << "the purchase's banner";
    click("Canvas/shop/back");
    runFrames(*session_, 1);
    EXPECT_EQ(worn(), templateName(3));
    EXPECT_TRUE(shown("Canvas/menu"));
    EXPECT_FALSE(front().broughtPanel->activeInHierarchy()) << "the banner leaves with the shop, not over the menu";
    EXPECT_EQ(prefs().getInt("char", -1), 3);
    // The next level load wears the stored choice from the start.
    open();
    EXPECT_EQ(worn(), templateName(3));
}

// Each display model strikes a pose of its own, whichever of the cast it is.
TEST_F(Shop, DisplayModelsPoseByTheirNumber) {
    open();
    click("Canvas/menu/shop");
    const int count = objectAt(world(), kItems).childCount();
    std::map<std::string, std::string> poses;   // state -> the model in it
    for (int n = count - 1; n >= 0; --n) {
        click(itemPath(n));
        runFrames(*session_, 2);
        GameObject& model = *objectAt(world(), "Canvas/shop stage/models").child(n);
        const Animator& animator = *model.getComponent<Animator>();
        EXPECT_EQ(animator.getInteger("charno"), n) << model.name();
        const auto [other, fresh] = poses.emplace(animator.stateName(), model.name());
        EXPECT_TRUE(fresh) << model.name() << " poses like " << other->second << " (" << animator.stateName() << ")";
    }
    // Runners' models never take a display pose.
    EXPECT_EQ(world().find("aj")->getComponent<running>()->modelanim->getInteger("charno"), 0);
}

// What the prompt does as a level opens, for stored balances and announcement numbers.
TEST_F(Shop, UnlockPromptAnnouncesEachAffordableItemOnceInOrder) {
    open();
    const int first = price(0), second = price(1);
    const int items = objectAt(world(), kItems).childCount();
    struct Case {
        const char* what;
        int coins, unlockchar;
        bool shown;
        int unlockcharAfter;
    };
    const Case cases[] = {
        {"exactly the first price", first, 0, true, 1},
        {"one coin short of the first", first - 1, 0, false, 0},
        {"the second, next to announce", second, 1, true, 2},
        {"short of the next one", second - 1, 1, false, 1},
        {"every item announced", 1000000, items, false, items},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshStore();
        open({{"coins", c.coins}, {"unlockchar", c.unlockchar}});
        EXPECT_EQ(shown("Canvas/unlock/card"), c.shown);
        EXPECT_EQ(prefs().getInt("unlockchar", 0), c.unlockcharAfter);
    }
    // A level opened again and again with a fortune: each item once, in order, then nothing.
    freshStore();
    for (int n = 0; n <= items; ++n) {
        open({{"coins", 1000000}});
        EXPECT_EQ(shown("Canvas/unlock/card"), n < items) << n;
        EXPECT_EQ(prefs().getInt("unlockchar", 0), std::min(n + 1, items));
        if (n < items) {
            EXPECT_EQ(componentAt<Image>(world(), "Canvas/unlock/card/picture").picture,
                      slidersize::pictureOf(*objectAt(world(), kItems).child(n)).picture);
            // The card names the character it shows, at that character's price.
            const std::string& line = componentAt<Text>(world(), "Canvas/unlock/card/detail").text;
            EXPECT_EQ(line, objectAt(world(), kItems).child(n)->name() + " can be yours for " +
                                std::to_string(price(n)) + " coins.");
        }
    }
}

TEST_F(Shop, UnlockPromptJumpsToItsCharacterInTheShop) {
    open({{"coins", 10000}, {"unlockchar", 2}});
    ASSERT_TRUE(shown("Canvas/unlock/card"));
    EXPECT_TRUE(componentAt<Image>(world(), "Canvas/unlock").enabled());
    click("Canvas/unlock/card/see");
    EXPECT_FALSE(shown("Canvas/unlock/card"));
    EXPECT_FALSE(componentAt<Image>(world(), "Canvas/unlock").enabled());
    EXPECT_TRUE(shown("Canvas/shop"));
    EXPECT_FALSE(shown("Canvas/menu"));
    EXPECT_EQ(front().selectedButton.get(), &item(2));
    EXPECT_EQ(front().selectedCharNo, 2);
    EXPECT_EQ(shopManager::Instance->count, 2);
    EXPECT_EQ(shopManager::Instance->characterName->text, item(2).characterBoardName);
    EXPECT_TRUE(displayShown(2));
    EXPECT_FALSE(displayShown(0));
    EXPECT_FALSE(shown("Canvas/shop/owned"));
    EXPECT_TRUE(writes_.empty()) << "nothing is bought or stored";
    // LATER on another launch only closes the prompt.
    open({{"coins", 10000}, {"unlockchar", 3}});
    click("Canvas/unlock/card/later");
    EXPECT_FALSE(shown("Canvas/unlock/card"));
    EXPECT_TRUE(shown("Canvas/menu"));
    EXPECT_EQ(prefs().getInt("unlockchar", 0), 4);
}

// A hand-edited store: a "char" or an ownership value that names nothing is ignored, said once.
TEST_F(Shop, DamagedStoredChoiceOrOwnershipIsIgnoredWithOneLine) {
    open();
    const std::string second = key(1);
    const std::string defaultModel = GameManager::Instance->normalchar->name();
    for (int damaged : {99, -5}) {
        SCOPED_TRACE(damaged);
        Log::Capture log;
        open({{"char", damaged}, {second, 7}});
        EXPECT_EQ(log.count("names no character"), 1) << log.text();
        EXPECT_EQ(worn(), defaultModel);
        EXPECT_EQ(front().selectedCharNo, -1);
        click("Canvas/menu/shop");
        EXPECT_TRUE(displayShown(0));
        EXPECT_FALSE(item(1).buyed);
        EXPECT_EQ(log.count("not 0 or 1"), 1) << log.text();
    }
}

}  // namespace
}  // namespace glyph::game
