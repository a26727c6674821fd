#pragma once
// The unlock prompt: as a level starts, it tells the player that the stored coin balance now
// covers the next character of the shop. Items are announced in shop order, each once: the
// stored "unlockchar" is the next item to announce, and it grows by one each time the prompt
// shows. The next item not yet affordable holds back every later one. From the prompt the
// player can jump to that character in the shop (it becomes the selected and marked item; it
// still has to be bought) or close the prompt.
//
// The behaviour sits on the prompt's own object, which carries an image (up only while the
// prompt is) and an animation controller; `UnlockPanel` is the prompt itself.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class GameObject;
class Image;
class Text;
}  // namespace glyph

namespace glyph::game {

class unlockCharacterScript : public Behaviour {
public:
    Ref<GameObject> UnlockPanel;      // the prompt panel
    Ref<GameObject> CharContainer;    // the shop's item list: child n is shop item n
    bool turnOn = false;              // the item to announce is affordable
    Ref<Image> currentImage;          // the prompt's picture of the character
    Ref<Image> unlockCharImage;       // the announced item's picture, found at start
    Ref<Image> myImage;               // the image on this object, enabled while the prompt is up
    int charNo = 0;                   // the item to announce; once shown, that number + 1
    Ref<Animator> anim;               // this object's own controller, enabled with the prompt
    Ref<Text> detailText;             // optional: the line that names the character and its price

    void start() override;

    void selectCharMethod();   // button: jump to the announced character in the shop
    void ExitButton();         // button: close the prompt

    static void reflect(Reflect<unlockCharacterScript>& r);
};

}  // namespace glyph::game
