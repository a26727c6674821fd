#pragma once
// A roadside pole board: a shape symbol beside the track, outside the race's sign gates. While the
// player's runner is within 15 units, every stroke the player finishes is also tested against the
// board's shape (named by its tag, looked up in the sign shape table). A coin board pays 10 coins
// into the level's balance, lights up in its collected colours, plays its animation and goes 1.5 s
// later; a fake board (`fakeBoards`) shows an extra sprite and bursts at once, paying nothing.
//
// Every active pole board keeps the race manager's `polepresent` set, every frame, whatever its
// distance: while it is set a wrong drawing at the sign ahead shows no wrong marker. A collected
// coin board clears it (unless `stopWrongMethod`), but any board still standing sets it again on
// its next frame, so in practice it stays set until the last board of the level is gone.
//
// Layout a board relies on: `symb` (the shape picture) and `meshes` entry 0 (the board's face) are
// hidden until the runner comes within 15 units; a fake board's `Skeleton` likewise; a fake board
// starts `anim` from 20 units. Every `meshes` entry must be set and have at least 5 materials.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/components.h"

namespace glyph {
class Animator;
}

namespace glyph::game {

class direction;

class playercheck : public Behaviour {
private:
    float dis = 0;               // distance to the player's runner, measured every frame
    Ref<GameObject> player;      // "aj"
    std::string tagname;         // the board's tag: its shape
    std::string wehave;          // expected pattern
    std::string revshape;        // the same shape drawn the other way round
public:
    std::string c;               // the stroke under test, or the placeholder
private:
    Ref<direction> dir;          // the stroke recogniser on "mainscr"
public:
    Ref<SpriteRenderer> symb;            // the shape symbol
    Ref<SpriteRenderer> Skeleton;        // the fake board's extra sprite
    Ref<Animator> anim;                  // the board's own animation
    Material mat;                        // its colour is the collected colour
    std::vector<Ref<MeshRenderer>> meshes = std::vector<Ref<MeshRenderer>>(10);   // [0] shows with the symbol
    bool fakeBoards = false;             // a fake board: bursts, pays nothing
    bool stopWrongMethod = false;        // collecting this coin board leaves `polepresent` set

    // A string that holds no stroke pattern: "no stroke to test".
    static constexpr const char* kNoStroke = "shdfsdufuisd";
    static constexpr float kReadRange = 15;      // a stroke counts within this distance
    static constexpr float kFakeWakeRange = 20;  // a fake board starts its animation from here
    static constexpr int kCoins = 10;

    void awake() override;
    void onEnable() override;
    void update() override;

    void detection(std::string f);   // the patterns of shape tag `f`; another tag leaves them unset

    static void reflect(Reflect<playercheck>& r);

private:
    void readStroke();
    bool passesLengthGate() const;
    void burstFake();
    void collectCoins();
    void spawnEffect(glm::vec3 at);
};

// The balance after adding `amount`, held at the largest int instead of wrapping round.
int addCoinsHeld(int balance, int amount);

}  // namespace glyph::game
