/*
 * Announces the next shop character once the stored coins cover its price. `start` makes the whole
 * decision: it reads the number of the item to announce, compares its price with the balance, and
 * either hides the prompt or fills it and stores the following number. The two button handlers run
 * afterwards and rely on `charNo` having been advanced.
 */
#include "game/frontend/unlock.h"

#include <string>

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"
#include "game/frontend/shop.h"

namespace glyph::game {

namespace {
slidersize& itemAt(const GameObject& container, int number) {
    GameObject& item = need(container.child(number), "the announced shop item");
    return need(item.getComponent<slidersize>(), "the announced shop item's slidersize");
}
}  // namespace

// Handles at most one item per start, even if the coins would cover several. An item that is still
// too dear leaves the stored number alone, so the next start tests it again.
void unlockCharacterScript::start() {
    myImage = gameObject().ref<Image>();
    // Hidden before the decisions, so both early returns leave it off.
    myImage->setEnabled(false);
    PrefsStore& prefs = world().service<PrefsStore>();
    charNo = progress::unlockChar(prefs);
    GameObject* item = CharContainer->child(charNo);
    const slidersize* next = item ? item->getComponent<slidersize>() : nullptr;
    if (!next) {   // every item was announced
        UnlockPanel->setActive(false);
        return;
    }
    // The stored balance counts, not the one in memory: coins picked up in this level do not.
    if (progress::coins(prefs) >= next->ObjPrice) turnOn = true;
    UnlockPanel->setActive(false);
    if (!turnOn) return;
    anim = gameObject().ref<Animator>();
    unlockCharImage = refTo(&slidersize::pictureOf(*item));
    currentImage->picture = unlockCharImage->picture;
    if (Text* line = detailText.get())
        line->text = item->name() + " can be yours for " + std::to_string(next->ObjPrice) + " coins.";
    UnlockPanel->setActive(true);
    anim->setEnabled(true);
    // Stored as soon as the prompt is shown, whatever the player then does. With item 2 announced,
    // 3 is stored and the next start looks at item 3.
    charNo += 1;
    progress::setUnlockChar(prefs, charNo);
    myImage->setEnabled(true);
}

// The prompt was for item charNo - 1. Nothing is bought or stored here.
void unlockCharacterScript::selectCharMethod() {
    // Valid only after `start` has shown the prompt, because only then is `charNo` one past the
    // announced item. The shop must also be registered by now, as its instance is used directly.
    const int announced = charNo - 1;
    itemAt(*CharContainer, announced).selectButton();
    shopManager& shop = *shopManager::Instance;
    // Must be set before `enableShopChar`, which shows the display model numbered `count`.
    shop.count = announced;
    canvasmanager::Instance->selectedCharNo = announced;
    shop.enableShopChar();
    canvasmanager::Instance->selectedButtonIcon->setActive(false);
}

// Only hides the prompt; the number was already stored, so the dismissed item is not announced
// again.
void unlockCharacterScript::ExitButton() {
    UnlockPanel->setActive(false);
    myImage->setEnabled(false);
}

void unlockCharacterScript::reflect(Reflect<unlockCharacterScript>& r) {
    r.summary("the unlock prompt: announces the next character the coins can buy, once");
    r.field("UnlockPanel", &unlockCharacterScript::UnlockPanel).required("the prompt panel")
        .field("CharContainer", &unlockCharacterScript::CharContainer).required("the shop's item list: child n is shop item n")
        .field("turnOn", &unlockCharacterScript::turnOn).note("the item to announce is affordable")
        .field("currentImage", &unlockCharacterScript::currentImage).required("the prompt's picture of the character")
        .field("unlockCharImage", &unlockCharacterScript::unlockCharImage)
        .field("myImage", &unlockCharacterScript::myImage)
        .field("charNo", &unlockCharacterScript::charNo).note("the item to announce; once shown, the next")
        .field("anim", &unlockCharacterScript::anim)
        .field("detailText", &unlockCharacterScript::detailText).note("optional: the line that names the character and its price")
        .method("selectCharMethod", &unlockCharacterScript::selectCharMethod)
        .method("ExitButton", &unlockCharacterScript::ExitButton);
}

GLYPH_COMPONENT(unlockCharacterScript);

}  // namespace glyph::game
