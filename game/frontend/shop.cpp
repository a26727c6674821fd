/*
 * Runs the character shop. shopManager stages the display models and swaps the model the player's
 * runner wears; slidersize is one item in the list. They are tied together by number: an item's
 * place among its siblings picks the display model and is stored as the chosen character.
 * Selecting an item previews it, while the buy button chooses an owned item or pays for a new one,
 * saves the result and leaves the item in the front end's createChar.
 */
#include "game/frontend/shop.h"

#include <glm/geometric.hpp>

#include "engine/anim/animator_component.h"
#include "engine/render/components.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"
#include "game/opponents/ai.h"
#include "game/race/game_manager.h"
#include "game/race/model_script.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {
constexpr float kPurchaseEffectSeconds = 1;
constexpr int kPictureChild = 1;          // the child of a shop item that carries its picture
constexpr float kStageDistance = 6.8f;    // ahead of the menu camera, along the ground
constexpr float kStageDrop = -0.62f;      // the feet this far below the camera's height

// These helpers dereference the singletons directly, so both instances must be set before a method
// here uses them.
canvasmanager& front() { return *canvasmanager::Instance; }
shopManager& shop() { return *shopManager::Instance; }
void show(const Ref<GameObject>& object, bool shown) { object->setActive(shown); }

GameObject& modelOf(const Ref<Animator>& controller) { return controller->gameObject(); }
}  // namespace

Ref<shopManager> shopManager::Instance;

// ----------------------------------------------------------------------------------------------
// shopManager

void shopManager::awake() {
    // While the reference is valid, a later shop manager does not take it over.
    if (!Instance) Instance = refTo(this);
    // The runner is looked up first because the three race models and the stage's position are all
    // reached through it.
    runscript = need(world().find("aj"), "the object \"aj\"").ref<running>();
    players = modelOf(runscript->modelanim).self();
    opp = modelOf(runscript->ai->modelanim).self();
    opp1 = modelOf(runscript->ai1->modelanim).self();
    count = progress::chosenCharOrFirst(world().service<PrefsStore>());
    // The list is rebuilt in child order. showOnly() is given item numbers as indexes into it, so
    // the display models must stand in the same order as the shop's items.
    charcters.clear();
    for (GameObject* model : characterParent->children()) charcters.push_back(model->self());
    // A damaged stored choice was reported by the race manager; the shop shows the first model.
    if (count < 0 || count >= static_cast<int>(charcters.size())) count = 0;
    standInFrontOfTheMenuCamera();
    showOnly(count);
}

// The display models stand on a stage in front of the menu camera, facing it, large in the
// window between the shop's top bar and its item list, whatever the level's track.
void shopManager::standInFrontOfTheMenuCamera() {
    const Transform& camera = runscript->cam2->transform();
    glm::vec3 ahead = camera.forward();
    // Height is dropped so that a tilted camera does not move the stage nearer or lift it. A
    // camera looking straight up or down leaves no direction, and world +z is used.
    ahead.y = 0;
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : glm::vec3(0, 0, 1);
    Transform& stage = transform();
    // A camera at (0, 2, 0) facing +z puts the stage at (0, 1.38, 6.8).
    const glm::vec3 spot = camera.position() + ahead * kStageDistance + glm::vec3(0, kStageDrop, 0);
    stage.setPosition(spot);
    // The target is the camera's position at the stage's own height, so the models turn towards it
    // without leaning.
    stage.lookAt(glm::vec3(camera.position().x, spot.y, camera.position().z));
}

// Hides the race models found in awake(), so that they are not seen along with the display models.
void shopManager::start() {
    show(players, false);
    show(opp, false);
    show(opp1, false);
    show(front().menupanel, false);
}

// An index that matches no model, such as -1, hides them all.
void shopManager::showOnly(int index) {
    for (size_t i = 0; i < charcters.size(); ++i) show(charcters[i], static_cast<int>(i) == index);
}

// Goes back to the model for `count`, undoing whatever preview an item's selectButton() left on
// show.
void shopManager::enableShopChar() { showOnly(count); }

// Replaces the runner's model with a fresh copy of template `number`. The range check comes before
// anything is spawned or removed, so a bad number leaves the runner dressed as it was.
void shopManager::changeCharacterMethod(int number) {
    const auto& templates = GameManager::Instance->charcterPrefabs;
    if (number < 0 || number >= static_cast<int>(templates.size())) {
        log("changeCharacterMethod: no character " + std::to_string(number) + "; the runner keeps its model");
        return;
    }
    GameObject& copy = world().spawn(*templates[static_cast<size_t>(number)]);
    world().remove(*players);
    running& runner = *runscript;
    copy.transform().setParent(&runner.transform());
    // Set after the parent, so zero means the runner's own origin and not the world's.
    copy.transform().setLocalPosition(glm::vec3(0));
    ModelScript& script = need(copy.getComponentInChildren<ModelScript>(), "the model's ModelScript");
    script.setEnabled(true);
    // Both references move to the copy's animator, since the model held in `players` has just been
    // removed.
    runner.modelanim = script.anim;
    runner.a1 = script.anim;
    script.anim->setEnabled(true);
    // The flag lives on the runner but the call is made on the model, so a new copy has to be told
    // again.
    if (runner.activetrail) script.activetrials();
    // Remembers the copy, so that the next change removes this one.
    players = copy.self();
    script.anim->setBool("idle", true);
}

void shopManager::reflect(Reflect<shopManager>& r) {
    r.findsByName("aj", "the player's runner, dressed as the shop closes");
    r.summary("the character shop: its display models, what the player's runner wears when it closes");
    r.field("players", &shopManager::players)
        .field("opp", &shopManager::opp)
        .field("opp1", &shopManager::opp1)
        .field("runscript", &shopManager::runscript)
        .field("charcters", &shopManager::charcters).note("the display models, the children of characterParent")
        .field("characterParent", &shopManager::characterParent).required("the parent of the display models")
        .field("selectparticleEffect", &shopManager::selectparticleEffect).required("shown for 1 s after a purchase")
        .field("count", &shopManager::count).note("the character number of the display model shown")
        .field("characterName", &shopManager::characterName).required("the selected character's display name")
        .method("enableShopChar", &shopManager::enableShopChar);
}

GLYPH_COMPONENT(shopManager);

// ----------------------------------------------------------------------------------------------
// slidersize

Image& slidersize::pictureOf(const GameObject& item) {
    // The picture is found by position, not by name: reordering an item's children in the scene
    // would break this lookup.
    const GameObject& child = need(item.child(kPictureChild), "the shop item's picture (its child 1)");
    return need(child.getComponent<Image>(), "the Image of the shop item's picture");
}

void slidersize::start() {
    // The object's name is the key ownership is stored under, so renaming an item in the scene
    // makes an earlier purchase read as not owned.
    charName = gameObject().name();
    pos = gameObject().ref<RectTransform>();
    show(unLocked, false);
    // The stored choice is this same number, so moving an item within the list changes which
    // character an existing choice refers to.
    charNo = transform().siblingIndex();
    buyNo = progress::ownershipValue(world().service<PrefsStore>(), charName);
    // Only 1 means owned; any other stored value (a damaged or hand-edited store) counts as not
    // owned, and is said once.
    if (buyNo != progress::kOwned && buyNo != progress::kNotOwned)
        log("slidersize: the stored \"" + charName + "\" is " + std::to_string(buyNo) + ", not 0 or 1; the item counts as not owned");
    buyed = buyNo == progress::kOwned;
    if (buyed) showOwned();
}

void slidersize::showOwned() {
    show(locked, false);
    show(unLocked, true);
    show(charShadow, false);
}

// Compared every frame instead of being set on a click, so choosing one item clears the mark on
// the others without them knowing of each other.
void slidersize::update() {
    selectedChar = front().selectedCharNo == charNo;
    show(selected, selectedChar);
}

// A preview: it changes what is shown and which button is current, but neither the chosen
// character nor the store. The icon appears for owned items alone.
void slidersize::selectButton() {
    canvasmanager& fe = front();
    fe.selectedButton = refTo(this);
    shop().showOnly(charNo);
    show(fe.selectedButtonIcon, buyed);
    shop().characterName->text = characterBoardName;
}

void slidersize::buyButton() {
    canvasmanager& fe = front();
    PrefsStore& prefs = world().service<PrefsStore>();
    // An owned item is simply chosen again at no cost; this return keeps it away from the payment
    // below.
    if (buyed) {
        fe.brought = true;
        fe.selectedButton = refTo(this);
        fe.selectedCharNo = charNo;
        progress::setChosenChar(prefs, charNo);
        fe.createChar = refTo(this);
        log("Selected this charcter!!");
        return;
    }
    // A balance equal to the price is enough. Nothing has been changed yet when this refuses.
    if (fe.coins < ObjPrice) {
        fe.nomoneyMethod();
        return;
    }
    startRoutine(popeffects());
    show(fe.selectedButtonIcon, true);
    fe.brought = true;
    fe.selectedButton = refTo(this);
    log("Buy!!");
    // From here on a second press takes the owned branch above, so the item is not charged twice.
    buyed = true;
    showOwned();
    show(selected, true);
    fe.selectedCharNo = charNo;
    progress::setChosenChar(prefs, charNo);
    progress::setOwned(prefs, charName);
    // The price is widened before it is negated, so the sign change cannot overflow an int. With
    // 500 coins and a price of 300 the balance becomes 200.
    fe.coins = progress::addToBalance(fe.coins, -static_cast<long long>(ObjPrice));
    progress::setCoins(prefs, fe.coins);
    GameObject& bought = need(fe.broughtPanel->child(kPictureChild), "the bought panel's picture (its child 1)");
    // The panel gets the item's picture before it is shown, so it does not appear with the picture
    // of an earlier purchase.
    need(bought.getComponent<Image>(), "the Image of the bought panel's picture").picture = pictureOf(gameObject()).picture;
    show(fe.broughtPanel, true);
    fe.createChar = refTo(this);
}

// Runs beside buyButton(), which goes on while this waits. The reference is copied before the
// wait, so the object hidden afterwards is the one that was shown.
Routine slidersize::popeffects() {
    const Ref<GameObject> effect = shop().selectparticleEffect;
    show(effect, true);
    co_await wait(kPurchaseEffectSeconds);
    show(effect, false);
}

// start() overwrites pos, charName, charNo, buyNo and buyed, so scene values for these do not
// last. The price, the display name and the look objects are not filled in there and have to come
// from the scene.
void slidersize::reflect(Reflect<slidersize>& r) {
    r.summary("a shop item; its object's name is its ownership key, its place in the list its character number");
    r.field("pos", &slidersize::pos)
        .field("ObjPrice", &slidersize::ObjPrice).atLeast(0, "coins", "the price")
        .field("locked", &slidersize::locked).required("shown while not owned")
        .field("unLocked", &slidersize::unLocked).required("shown once owned")
        .field("charShadow", &slidersize::charShadow).required("the silhouette, shown while not owned")
        .field("selected", &slidersize::selected).required("shown while this is the chosen character")
        .field("buyed", &slidersize::buyed).note("owned")
        .field("charNo", &slidersize::charNo).note("its place among the list's children, found at start")
        .field("selectedChar", &slidersize::selectedChar)
        .field("charName", &slidersize::charName)
        .field("buyNo", &slidersize::buyNo)
        .field("characterBoardName", &slidersize::characterBoardName).note("the character's display name")
        .method("selectButton", &slidersize::selectButton)
        .method("buyButton", &slidersize::buyButton);
}

GLYPH_COMPONENT(slidersize);

}  // namespace glyph::game
