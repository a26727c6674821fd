#include "backend/session/autoplay_shop.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/shop.h"
#include "game/frontend/unlock.h"

namespace glyph {
namespace {

bool shown(const GameObject* o) { return o && o->activeInHierarchy(); }

// The shown button inside `panel` whose click calls `method`.
Button* buttonFor(const GameObject& panel, const std::string& method) {
    for (Button* button : panel.getComponentsInChildren<Button>())
        for (const ButtonBinding& binding : button->onClick)
            if (binding.method == method) return button;
    return nullptr;
}

bool press(const GameObject* panel, const std::string& method, const std::string& what) {
    Button* button = panel ? buttonFor(*panel, method) : nullptr;
    if (!button) return false;
    log("autoplay: " + what);
    button->click();
    return true;
}

// The shown button inside `panel` that calls `method` and nothing else (the prompt's SEE IT also
// closes it, but opens the shop first).
Button* buttonOnlyFor(const GameObject& panel, const std::string& method) {
    for (Button* button : panel.getComponentsInChildren<Button>()) {
        bool only = !button->onClick.empty();
        for (const ButtonBinding& binding : button->onClick) only = only && binding.method == method;
        if (only) return button;
    }
    return nullptr;
}

game::unlockCharacterScript* shownPrompt(World& world) {
    for (auto* prompt : world.findObjectsOfType<game::unlockCharacterScript>())
        if (shown(prompt->UnlockPanel.get())) return prompt;
    return nullptr;
}

} // namespace

bool unlockPromptShown(World& world) { return shownPrompt(world) != nullptr; }

void closeUnlockPrompt(World& world) {
    game::unlockCharacterScript* prompt = shownPrompt(world);
    Button* later = prompt ? buttonOnlyFor(*prompt->UnlockPanel, "ExitButton") : nullptr;
    if (!later) {
        if (!prompt) return;
        log("autoplay: the unlock prompt has no button of its own to close it; closed as if tapped away");
        prompt->ExitButton();
        return;
    }
    log("autoplay: later");
    later->click();
}

game::slidersize* ShopVisit::cheapestAffordable(World& world, const game::canvasmanager& front) const {
    game::slidersize* best = nullptr;
    for (game::slidersize* item : world.findObjectsOfType<game::slidersize>()) {
        if (item->buyed || item->ObjPrice > front.coins) continue;
        if (!best || item->ObjPrice < best->ObjPrice) best = item;
    }
    return best;
}

bool ShopVisit::frame(World& world, game::canvasmanager& front, double realTime) {
    if (step_ == Step::Done) return false;
    if (!ready(realTime)) return true;
    GameObject* shop = front.shopPanel.get();
    switch (step_) {
    case Step::Menu: {
        if (!shown(front.menupanel.get()) && !shown(shop)) return false;   // not on the menu (any more)
        did(realTime);
        if (game::unlockCharacterScript* prompt = shownPrompt(world))
            if (press(prompt->UnlockPanel.get(), "selectCharMethod", "see the new runner")) {
                step_ = Step::Opened;
                return true;
            }
        if (!press(front.menupanel.get(), "shopButton", "shop")) {
            step_ = Step::Done;   // a menu without a shop
            return false;
        }
        step_ = Step::Opened;
        return true;
    }
    case Step::Opened: {
        did(realTime);
        game::slidersize* item = cheapestAffordable(world, front);
        if (!item) {
            step_ = Step::Bought;   // nothing to buy: look, then leave
            return true;
        }
        buying_ = item->gameObject().name();
        log("autoplay: tap " + buying_);
        if (Button* own = item->gameObject().getComponent<Button>()) own->click();
        step_ = Step::Chosen;
        return true;
    }
    case Step::Chosen:
        did(realTime);
        press(shop, "BuyButton", "buy " + buying_);
        step_ = Step::Bought;
        return true;
    case Step::Bought:
        did(realTime);
        press(shop, "shopExitButton", "leave the shop");
        step_ = Step::Done;
        return true;   // Play waits one more reaction time
    case Step::Done: break;
    }
    return false;
}

} // namespace glyph
