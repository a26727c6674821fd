/*
 * Looks for places where a level's character shop, its character lists and its win panel
 * contradict each other, and appends a fault with the object's path for each. The three checks are
 * independent, walk the same flat object list and change nothing in the level. A check whose parts
 * the level lacks adds no fault, so levels without a shop or a win panel pass through.
 */
#include "backend/session/shop_check.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"
#include "game/frontend/shop.h"
#include "game/frontend/unlock.h"
#include "game/race/game_manager.h"

namespace glyph {
namespace {

// The first match in list order, which is file order, or null; further components of the type are
// ignored.
template <class T> T* first(const std::vector<GameObject*>& objects) {
    for (GameObject* o : objects)
        if (T* c = o->getComponent<T>()) return c;
    return nullptr;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The shop's item list: the parent of the first shop item, or the prompt's container.
const GameObject* itemList(const std::vector<GameObject*>& objects) {
    // A prompt without a container does not end the search; the first shop item's parent is tried
    // next.
    if (const auto* prompt = first<game::unlockCharacterScript>(objects))
        if (prompt->CharContainer) return prompt->CharContainer.get();
    // The result is null when that item is a root object, and then the items are not counted.
    for (GameObject* o : objects)
        if (o->getComponent<game::slidersize>()) return o->parent();
    return nullptr;
}

void checkCharacterLists(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    const auto* shop = first<game::shopManager>(objects);
    const GameObject* items = itemList(objects);
    const auto* race = first<game::GameManager>(objects);
    if (!shop && !items) return;   // a level without a shop
    struct Count {
        const char* what;
        int n;
    };
    // Holds only the lists this level has, so a shop without a race manager is compared on its own
    // lists alone.
    std::vector<Count> counts;
    if (items) counts.push_back({"shop items", items->childCount()});
    if (shop && shop->characterParent) counts.push_back({"display models", shop->characterParent->childCount()});
    if (race) {
        counts.push_back({"GameManager.charcterPrefabs", static_cast<int>(race->charcterPrefabs.size())});
        counts.push_back({"GameManager.aIPrefabs", static_cast<int>(race->aIPrefabs.size())});
    }
    // Comparing each count with the first is enough to show all are equal. With no lists at all,
    // all_of is true without touching front().
    const bool same = std::all_of(counts.begin(), counts.end(), [&](const Count& c) { return c.n == counts.front().n; });
    if (same) return;
    std::string listed;
    // One fault lists all the counts, since the numbers alone can't tell which list is wrong: "6
    // shop items, 6 display models, 5 GameManager.charcterPrefabs, 6 GameManager.aIPrefabs".
    for (const Count& c : counts) listed += (listed.empty() ? "" : ", ") + std::to_string(c.n) + " " + c.what;
    // One of the two is set, thanks to the early return above.
    const GameObject& at = shop ? shop->gameObject() : *items;
    faults.push_back({at.path(), "the character lists differ in length (" + listed +
                                     "): a character number must mean the same character in each; make them from one "
                                     "list, as ui/shop and shop/stage do from lists/cast"});
}

void checkOwnershipKeys(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    const std::set<std::string> fixed{game::progress::kLevelNoKey, game::progress::kCoinsKey, game::progress::kNameKey,
                                      game::progress::kCharKey, game::progress::kUnlockCharKey};
    std::set<std::string> seen;
    for (GameObject* o : objects) {
        if (!o->getComponent<game::slidersize>()) continue;
        const std::string& key = o->name();
        // A fixed key is reported as such and never reaches `seen`. Among other names the first
        // item is accepted and each repeat is a fault, so three items of one name give two faults.
        if (fixed.count(key))
            faults.push_back({o->path(), "shop item named " + quoted(key) + ", a key the store keeps for other progress"});
        else if (!seen.insert(key).second)
            faults.push_back({o->path(), "shop item named " + quoted(key) + " like another: both would share one ownership key"});
    }
}

// Matches by method name alone, whatever object the binding points to.
bool bindsMethod(const GameObject& panel, const std::string& method) {
    for (const Button* button : panel.getComponentsInChildren<Button>(true))
        for (const ButtonBinding& binding : button->onClick)
            if (binding.method == method) return true;
    return false;
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char holds for non-ASCII
    // letters, hence the detour through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void checkWinPanelTexts(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    const auto* front = first<game::canvasmanager>(objects);
    if (!front || !front->winpanel) return;
    const GameObject& panel = *front->winpanel;
    // A panel that also offers NextLevel is left alone, as its text about coins may belong to that
    // button.
    if (!bindsMethod(panel, "LoopMethod") || bindsMethod(panel, "NextLevel")) return;
    // Finds "coin" anywhere in the text in any case, so "50 COINS" counts. Texts whose own object
    // is switched off are passed over.
    for (const Text* text : panel.getComponentsInChildren<Text>(true))
        if (text->gameObject().activeSelf() && lower(text->text).find("coin") != std::string::npos)
            faults.push_back({text->gameObject().path(), "the win panel goes back to the first level (LoopMethod, which pays "
                                                         "nothing) but says " + quoted(text->text)});
}

} // namespace

void checkShopAndTexts(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    checkCharacterLists(objects, faults);
    checkOwnershipKeys(objects, faults);
    checkWinPanelTexts(objects, faults);
}

} // namespace glyph
