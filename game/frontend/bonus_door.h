#pragma once
// The way into the bonus puzzle and back. A race's menu (every `everyLevels`-th race by build
// index; never the tutorial race's) shows `button`, which opens the scene file `bonusScene`, found
// in the build list by its file name wherever it stands there. The puzzle's own panel brings the
// player back to the race the puzzle was opened from or, when it was opened some other way, to
// the race the stored progress names. Nothing is stored on the way in or out.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph::game {

class bonusDoor : public Behaviour {
public:
    std::string bonusScene = "bonus_rope.json";   // the puzzle's scene file
    int everyLevels = 1;                          // races whose build index is a multiple show the way in
    Ref<GameObject> button;                       // the way in on the race's menu (none in the puzzle)

    // The build index the puzzle was opened from; 0 while none. Kept across scene loads.
    static int cameFrom;

    void start() override;

    void OpenBonus();    // button: into the puzzle
    void BackToRace();   // the puzzle's panel: back to the race

    // The build index of the scene file `file` (matched by file name), or -1.
    static int sceneIndexOf(const World& world, const std::string& file);

    static void reflect(Reflect<bonusDoor>& r);
};

}  // namespace glyph::game
