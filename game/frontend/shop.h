#pragma once
// The character shop: buy characters with coins and choose which one the player's runner wears.
//
// `shopManager` sits on the shop's scene object (the front end's `Shopmanager`), which stays
// inactive until the shop is first opened, so its creation and start run then, after every
// runner has dressed itself. It holds the display models (the children of `characterParent`,
// one 3D character per shop item, shown one at a time), hides the three runners while the shop
// is open and dresses the player's runner in a new character when it closes.
//
// `slidersize` is one shop item, a child of the shop's item list. Its place among its siblings
// is its character number; its object's name is its ownership key in the store; child 1 of its
// object carries the character's picture. A character number n is at once shop item n, display
// model n and entry n of the race manager's character templates: the three lists are made from
// one list in the data (assets/lists/cast.json), so they keep the same order and length.
//
// Buying stores "char", then the item's ownership key, then "coins", in that order.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace glyph {
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace glyph

namespace glyph::game {

class running;

class shopManager : public Behaviour {
public:
    // The registered shop of the loaded level.
    static Ref<shopManager> Instance;

    Ref<GameObject> players;                 // the player's runner's current character model
    Ref<GameObject> opp;                     // the first opponent's model
    Ref<GameObject> opp1;                    // the second opponent's model
    Ref<running> runscript;                  // the player's runner, found on "aj" at creation
    std::vector<Ref<GameObject>> charcters;  // the display models, in child order
    Ref<GameObject> characterParent;         // parent of the display models
    Ref<GameObject> selectparticleEffect;    // shown for 1 s after a purchase
    int count = 0;                           // the display model to show (stored "char", default 0)
    Ref<Text> characterName;                 // the selected character's display name

    void awake() override;
    void start() override;

    // Shows display model `count` and hides the others (the unlock prompt).
    void enableShopChar();
    // Dresses the player's runner in character `count` (the shop closing after a purchase or choice).
    void changeCharacterMethod(int count);
    // Shows display model `index` only.
    void showOnly(int index);

    static void reflect(Reflect<shopManager>& r);

private:
    void standInFrontOfTheMenuCamera();
};

class slidersize : public Behaviour {
public:
    Ref<RectTransform> pos;              // the item's own rectangle, found at start
    int ObjPrice = 0;                    // price in coins
    Ref<GameObject> locked;              // shown while not owned
    Ref<GameObject> unLocked;            // shown once owned
    Ref<GameObject> charShadow;          // the silhouette, shown while not owned
    Ref<GameObject> selected;            // shown while this is the chosen character
    bool buyed = false;                  // owned
    int charNo = 0;                      // place among the item list's children
    bool selectedChar = false;           // this is the chosen character (refreshed every frame)
    std::string charName;                // the object's name: the ownership key
    int buyNo = 0;                       // the stored ownership value
    std::string characterBoardName;      // the character's display name

    void start() override;
    void update() override;

    void selectButton();   // the item's own button, and the unlock prompt: preview
    void buyButton();      // through the front end's BuyButton on the selected item
    Routine popeffects();  // the purchase effect

    // The picture on child 1 of a shop item (what the bought panel and the unlock prompt show).
    static Image& pictureOf(const GameObject& item);

    static void reflect(Reflect<slidersize>& r);

private:
    void showOwned();
};

}  // namespace glyph::game
