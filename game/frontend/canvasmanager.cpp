#include "game/frontend/canvasmanager.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/device.h"
#include "game/frontend/saved_progress.h"
#include "game/frontend/settings.h"
#include "game/frontend/shop.h"
#include "game/props/ballmanager.h"
#include "game/race/game_manager.h"

namespace glyph::game {

Ref<canvasmanager> canvasmanager::Instance = Ref<canvasmanager>::named("canvasmanager.Instance");
bool canvasmanager::sound = false;
bool canvasmanager::sfx = false;
bool canvasmanager::vibrate = false;

namespace {

constexpr int kWinReward = 26;
constexpr int kPoleCoins = 10;
constexpr float kNotEnoughSeconds = 1.5f;

bool isEven(int level) { return level % 2 == 0; }

// Leaving an even-numbered level shows an interstitial. The call returns at once; a build
// without an advert service simply shows none.
void showAdvertOnEvenLevel(World& world, int level) {
    if (!isEven(level)) return;
    if (auto* adverts = world.tryService<Adverts>()) adverts->showInterstitial();
}

void show(const Ref<GameObject>& object, bool shown) { object->setActive(shown); }

// The privacy page's address comes from the game's settings file; a plain file name is a page
// shipped in the assets folder.
std::string privacyPolicyAddress(const AssetsDir& assets) {
    std::string text;
    try {
        text = files().read(assets.file("settings.json"));
    } catch (const FileError& e) {
        log("pp: no settings.json in " + assets.path + " (" + e.what() + ")");
        return {};
    }
    Json settings;
    try {
        settings = parseJson(text, assets.file("settings.json"));
    } catch (const DataError& e) {
        log(std::string("pp: ") + e.what());
        return {};
    }
    if (!settings.is_object() || !settings.contains("privacyPolicyUrl") || !settings["privacyPolicyUrl"].is_string()) {
        log("pp: settings.json has no privacyPolicyUrl text");
        return {};
    }
    const std::string url = settings["privacyPolicyUrl"].get<std::string>();
    if (url.find("://") != std::string::npos) return url;
    return "file://" + std::filesystem::absolute(assets.file(url)).lexically_normal().string();
}

}  // namespace

void canvasmanager::awake() {
    if (!Instance) Instance = refTo(this);
    levelNo = world().sceneIndex();
    nameText->text = progress::playerName(world().service<PrefsStore>());
    nameTextShadow->text = nameText->text;
    firstPosName->text = nameText->text;
    drawOpponentNames();
}

// Positions 2 and 3 show two different names of the pool. Each draw runs from 0 to Count - 2, so
// the pool's last entry is never drawn for position 2.
void canvasmanager::drawOpponentNames() {
    if (drawName()) secoundPosName->text = random;
    for (auto it = randomNames.begin(); it != randomNames.end(); ++it) {
        if (*it == random) {
            randomNames.erase(it);
            break;
        }
    }
    if (drawName()) thirdPosName->text = random;
}

// A pool with fewer than two names would be read past its end; such a draw finds no name, and
// the label keeps what the scene gave it (and `random` the name drawn before) instead of
// crashing the level.
bool canvasmanager::drawName() {
    const int size = static_cast<int>(randomNames.size());
    count = world().random().range(0, size - 1);
    if (count >= size) return false;
    random = randomNames[static_cast<size_t>(count)];
    return true;
}

void canvasmanager::start() {
    show(tutorialPanel, false);
    show(winpanel, false);
    show(loosePanel, false);
    levelNoText->text = "RACE " + std::to_string(levelNo);
    levelNoTextShadow->text = levelNoText->text;
    PrefsStore& prefs = world().service<PrefsStore>();
    progress::clearDebt(prefs);
    coins = progress::addToBalance(progress::coins(prefs), 0);
    show(coineffects, false);
    selectedCharNo = progress::chosenCharOrNone(prefs);
    // A stored choice that is no character of this level (a damaged or hand-edited store) is no
    // choice; the race manager has said so in the log.
    const int characters = static_cast<int>(GameManager::Instance->charcterPrefabs.size());
    if (selectedCharNo < 0 || selectedCharNo >= characters) selectedCharNo = progress::kNoCharacter;
    if (GameManager::Instance->boat) startRoutine(bgdisable());
}

void canvasmanager::update() {
    cointext->text = std::to_string(coins);
    shopcoinText->text = std::to_string(coins);
}

void canvasmanager::PlayButton() {
    GameManager::Instance->moveCam = false;
    show(menupanel, false);
    // Ball levels hold their ball groups until the race is on its way.
    if (ballmethod)
        for (const Ref<ballmanager>& group : balls) group->stopBall = false;
    if (!sound) {
        audiomanager::Instance->audio1->setEnabled(false);
        audiomanager::Instance->audio2->setEnabled(true);
    }
}

void canvasmanager::switchToMenuMusic() {
    if (sound) return;
    audiomanager::Instance->audio2->setEnabled(false);
    audiomanager::Instance->audio1->setEnabled(true);
}

// "LevelNo" keeps the level just won: the next launch opens it again.
void canvasmanager::NextLevel() {
    PrefsStore& prefs = world().service<PrefsStore>();
    progress::setLevelNo(prefs, levelNo);
    coins = progress::addToBalance(coins, kWinReward);
    progress::setCoins(prefs, coins);
    showAdvertOnEvenLevel(world(), levelNo);
    levelNo += 1;
    world().loadScene(levelNo);
    switchToMenuMusic();
}

// Nothing is stored: coins picked up in the failed run are dropped with the scene.
void canvasmanager::retryScene() {
    world().loadScene(levelNo);
    switchToMenuMusic();
    showAdvertOnEvenLevel(world(), levelNo);
}

void canvasmanager::LoopMethod() {
    levelNo = 1;
    world().loadScene(1);
    progress::setLevelNo(world().service<PrefsStore>(), 1);
    switchToMenuMusic();
}

void canvasmanager::levelFail() { show(loosePanel, true); }

void canvasmanager::changeNameMethod() {
    show(nameShowPanel, false);
    show(changeNamePanel, true);
}

void canvasmanager::SetNameMethod() {
    show(changeNamePanel, false);
    show(nameShowPanel, true);
    const std::string typed = setnameText->text;
    const std::string name = typed.empty() ? std::string(progress::kNameDefault) : typed;
    nameText->text = name;
    nameTextShadow->text = name;
    firstPosName->text = nameText->text;
    progress::setPlayerName(world().service<PrefsStore>(), nameText->text);
}

void canvasmanager::nomoneyMethod() { startRoutine(notenoughMethod()); }

Routine canvasmanager::notenoughMethod() {
    show(notEnoughPanel, true);
    co_await wait(kNotEnoughSeconds);
    show(notEnoughPanel, false);
}

// Boat levels blink their background once as the level opens.
Routine canvasmanager::bgdisable() {
    show(bg, true);
    co_await wait(0.5f);
    show(bg, false);
    co_await wait(1.f);
    show(bg, true);
}

void canvasmanager::AddPoleCoins() { coins = progress::addToBalance(coins, kPoleCoins); }

// The first opening creates the shop manager, whose own start hides the runners; later openings
// hide them here.
void canvasmanager::shopButton() {
    if (shopOpened) {
        shopManager& shop = *shopManager::Instance;
        show(shop.players, false);
        show(shop.opp, false);
        show(shop.opp1, false);
    }
    show(shopPanel, true);
    show(Shopmanager, true);
    show(menupanel, false);
    brought = false;
    if (broughtPanel) show(broughtPanel, false);   // a new visit starts without last visit's news
    if (selectedButton) shopManager::Instance->characterName->text = selectedButton->characterBoardName;
}

// Leaving the shop after a purchase or a choice dresses the player's runner in it.
void canvasmanager::shopExitButton() {
    show(shopPanel, false);
    show(Shopmanager, false);
    shopManager& shop = *shopManager::Instance;
    if (brought) shop.changeCharacterMethod(createChar->charNo);
    show(shop.players, true);
    show(shop.opp, true);
    show(shop.opp1, true);
    show(menupanel, true);
    shopOpened = true;
}

void canvasmanager::BuyButton() {
    // Before any item was tapped there is nothing to buy.
    if (!selectedButton) {
        log("BuyButton: no shop item is selected");
        return;
    }
    selectedButton->buyButton();
}

void canvasmanager::pp() {
    const std::string address = privacyPolicyAddress(world().service<AssetsDir>());
    if (address.empty()) return;
    world().service<WebPage>().open(address);
}

void canvasmanager::reflect(Reflect<canvasmanager>& r) {
    r.summary("the front end: the menu, the heads-up display, the name entry, the win and lose panels, the coins and the shop's panels");
    r.field("winpanel", &canvasmanager::winpanel).required("the win panel, shown after a won race")
        .field("menupanel", &canvasmanager::menupanel).required("the menu, hidden by Play and while the shop is open")
        .field("distanceMeter", &canvasmanager::distanceMeter).note("the distance meter, shown while the race is live")
        .field("tutorialPanel", &canvasmanager::tutorialPanel).required("the tutorial overlay with its own Animator")
        .field("loosePanel", &canvasmanager::loosePanel).required("the lose panel")
        .field("nameShowPanel", &canvasmanager::nameShowPanel).required("the name display")
        .field("changeNamePanel", &canvasmanager::changeNamePanel).required("the name entry")
        .field("coineffects", &canvasmanager::coineffects).required("the win panel's coin effect")
        .field("shopPanel", &canvasmanager::shopPanel).required("the shop's panel")
        .field("notEnoughPanel", &canvasmanager::notEnoughPanel).required("the message shown when coins do not reach a price")
        .field("levelNo", &canvasmanager::levelNo).note("this race's build index")
        .field("nameText", &canvasmanager::nameText).required("the player's name")
        .field("nameTextShadow", &canvasmanager::nameTextShadow).required("its shadow copy")
        .field("firstPosName", &canvasmanager::firstPosName).required("the name row of position 1, the player's")
        .field("secoundPosName", &canvasmanager::secoundPosName).required("the name row of position 2")
        .field("thirdPosName", &canvasmanager::thirdPosName).required("the name row of position 3")
        .field("levelNoText", &canvasmanager::levelNoText).required("the race label")
        .field("levelNoTextShadow", &canvasmanager::levelNoTextShadow).required("its shadow copy")
        .field("setnameText", &canvasmanager::setnameText).required("where the player types a new name")
        .field("randomNames", &canvasmanager::randomNames).note("the opponents' names are drawn from these (two at least)")
        .field("random", &canvasmanager::random)
        .field("count", &canvasmanager::count)
        .field("ballmethod", &canvasmanager::ballmethod).note("the level's ball groups wait for Play")
        .field("balls", &canvasmanager::balls).note("the ball groups Play releases")
        .field("cointext", &canvasmanager::cointext).required("the coin counter of the heads-up display")
        .field("shopcoinText", &canvasmanager::shopcoinText).required("the coin counter in the shop")
        .field("coins", &canvasmanager::coins).note("the coin balance, loaded at start")
        .field("selectedButton", &canvasmanager::selectedButton).note("the shop item selected last")
        .field("createChar", &canvasmanager::createChar).note("the shop item bought or chosen last")
        .field("Shopmanager", &canvasmanager::Shopmanager).required("the object of the shop manager, active while the shop is open")
        .field("shopOpened", &canvasmanager::shopOpened)
        .field("brought", &canvasmanager::brought)
        .field("selectedButtonIcon", &canvasmanager::selectedButtonIcon).note("the owned mark of the selected shop item")
        .field("broughtPanel", &canvasmanager::broughtPanel).required("the panel after a purchase; its child 1 shows the character")
        .field("selectedCharNo", &canvasmanager::selectedCharNo).note("the chosen character, -1 for none")
        .field("bg", &canvasmanager::bg).note("blinks at the start of a boat level");
    // The statics are not per-object fields.
    r.method("PlayButton", &canvasmanager::PlayButton)
        .method("NextLevel", &canvasmanager::NextLevel)
        .method("retryScene", &canvasmanager::retryScene)
        .method("LoopMethod", &canvasmanager::LoopMethod)
        .method("changeNameMethod", &canvasmanager::changeNameMethod)
        .method("SetNameMethod", &canvasmanager::SetNameMethod)
        .method("shopButton", &canvasmanager::shopButton)
        .method("shopExitButton", &canvasmanager::shopExitButton)
        .method("BuyButton", &canvasmanager::BuyButton)
        .method("pp", &canvasmanager::pp)
        .method("AddPoleCoins", &canvasmanager::AddPoleCoins)
        .method("levelFail", &canvasmanager::levelFail)
        .method("nomoneyMethod", &canvasmanager::nomoneyMethod);
}

GLYPH_COMPONENT(canvasmanager);

}  // namespace glyph::game
