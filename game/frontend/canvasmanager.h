#pragma once
// The front end of a race level: the menu, win, lose, name, shop and tutorial panels, the
// heads-up display (level label, coin counters, the three runners' names, the distance meter),
// the coin balance of the running level, and the moves to the next level, the same level or
// level 1 with the progress stored on the way. One sits on the user-interface object of every
// level scene and registers itself in `Instance`.
//
// The three statics `sound`, `sfx` and `vibrate` are true while music, sound effects or
// vibration are switched off. They live for the whole run (a scene load keeps them) and are
// never stored, so every launch starts with everything on.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"

namespace glyph::game {

class ballmanager;   // a ball group (game/props)
class slidersize;    // a shop item (the character shop)

class canvasmanager : public Behaviour {
public:
    // The registered front end of the loaded level.
    static Ref<canvasmanager> Instance;

    Ref<GameObject> winpanel;          // shown by the race manager after a won race
    Ref<GameObject> menupanel;         // visible as the scene is built; hidden by Play
    Ref<GameObject> distanceMeter;     // shown while the race is live (the player's runner)
    Ref<GameObject> tutorialPanel;     // driven by the tutorial
    Ref<GameObject> loosePanel;        // shown by levelFail
    Ref<GameObject> nameShowPanel;     // the name display
    Ref<GameObject> changeNamePanel;   // the name entry
    Ref<GameObject> coineffects;       // coin effect of the win panel
    Ref<GameObject> shopPanel;         // the shop's user interface
    Ref<GameObject> notEnoughPanel;    // shown for 1.5 s when a purchase lacks coins
    int levelNo = 0;                   // build index of the active scene = level number
    Ref<Text> nameText;                // the player's name
    Ref<Text> nameTextShadow;          // its shadow copy
    Ref<Text> firstPosName;            // position 1: always the player's name
    Ref<Text> secoundPosName;          // position 2: a name drawn from randomNames
    Ref<Text> thirdPosName;            // position 3: a second drawn name
    Ref<Text> levelNoText;             // "RACE n"
    Ref<Text> levelNoTextShadow;       // its shadow copy
    Ref<InputField> setnameText;       // where the player types a new name
    std::vector<std::string> randomNames;   // the pool of opponent names
    std::string random;                // the name drawn last
    int count = 0;                     // the index drawn last
    bool ballmethod = false;           // the level has ball groups that wait for Play
    std::vector<Ref<ballmanager>> balls;    // the ball groups Play releases
    Ref<Text> cointext;                // coin counter of the heads-up display
    Ref<Text> shopcoinText;            // coin counter inside the shop
    int coins = 0;                     // coin balance of the running level (loaded at start)
    Ref<slidersize> selectedButton;    // the shop item selected last
    Ref<slidersize> createChar;        // the shop item bought or chosen last
    Ref<GameObject> Shopmanager;       // carries the shop manager; active while the shop is open
    bool shopOpened = false;           // the shop was closed at least once in this scene
    bool brought = false;              // a character was bought or chosen since the shop opened
    Ref<GameObject> selectedButtonIcon;   // owned mark of the selected shop item
    Ref<GameObject> broughtPanel;      // shown after a purchase; child 1 takes the picture
    int selectedCharNo = -1;           // the chosen character (-1: none); loaded at start
    static bool sound;                 // music switched off
    static bool sfx;                   // sound effects switched off
    static bool vibrate;               // vibration switched off
    Ref<GameObject> bg;                // background that blinks at the start of boat levels

    void awake() override;
    void start() override;
    void update() override;

    // Button handlers (bound in the scene).
    void PlayButton();
    void NextLevel();
    void retryScene();
    void LoopMethod();
    void changeNameMethod();
    void SetNameMethod();
    void shopButton();
    void shopExitButton();
    void BuyButton();
    void pp();            // opens the privacy-policy page
    void AddPoleCoins();

    // Called by other behaviours.
    void levelFail();       // the race manager, when the lose glide arrives
    void nomoneyMethod();   // a shop item whose price exceeds `coins`

    Routine notenoughMethod();
    Routine bgdisable();

    static void reflect(Reflect<canvasmanager>& r);

private:
    void drawOpponentNames();
    bool drawName();   // into count and random; false when the pool has no name there
    void switchToMenuMusic();
};

}  // namespace glyph::game
