#pragma once
// The race manager of a level: shared settings and templates, the flags through which the other
// behaviours tell each other how the race stands, the rating pop-ups and wrong marker, and the
// end of the race (camera glide to the win or lose viewpoint, then the win or lose panel).
// It does not decide who wins: the player's finish reaction sets `gameEnd` and `loose`.
#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class AudioSource;
class Collider;
class GameObject;
}  // namespace glyph

namespace glyph::game {

class king;

class GameManager : public Behaviour {
public:
    // The registered race manager of the loaded level.
    static Ref<GameManager> Instance;

    Ref<GameObject> coinEffect;    // template: spawned at a picked coin
    Ref<GameObject> poleEffects;   // template: spawned when a roadside pole board is solved
    Ref<GameObject> obsEffects;    // template: spawned when a sign board's shape is revealed
    Ref<GameObject> popEffect;     // celebration object: hidden at start, shown on a win
    Ref<GameObject> playerPos;     // "aj", found at start
    Ref<GameObject> cameraPos;     // the main camera's object, found at start
    Ref<GameObject> lastPos;       // win viewpoint
    Ref<GameObject> loosePos;      // lose viewpoint
    bool gameEnd = false;          // the player's runner crossed the finish line
    bool stop = false;             // the end glide arrived and its panel was shown
    Ref<king> KingScript;          // the crown, found at start
    // [0] [1] [2]: rating pop-ups for a board solved at 13 or more, 10 to under 13, under 10;
    // [3]: the wrong marker.
    std::array<Ref<GameObject>, 4> namelist;
    double respawnDis = 0.13;      // set-back after failing at a board, as a fraction of the track
    bool loose = false;            // the player's runner was not first at the finish
    int animNo = 0;                // finish animation number ("animno")
    bool moveCam = true;           // false while the start glide runs
    bool tutorialBool = false;     // the tutorial's step is done
    bool ballMethod = false;       // ball props instead of flag obstacles
    bool changetime = false;       // the win panel is shown: time scale 0.7 every frame
    bool polepresent = false;      // a roadside pole board is active: no wrong marker
    Ref<AudioSource> glassSound;   // this object's own audio source, disabled at start
    Ref<GameObject> smokeEffect;   // template: running smoke of every runner
    std::vector<Ref<GameObject>> charcterPrefabs;   // the player's models by character number
    std::vector<Ref<GameObject>> aIPrefabs;         // the opponents' models, same numbering
    Ref<GameObject> normalchar;    // the player's model when no character was chosen
    bool extraCam = false;         // switch the main camera's CameraFollow off at the finish
    bool boat = false;             // a boat/swim level
    int charNo = 0;                // the stored character choice, read at creation
    Ref<GameObject> shark;         // the shark of the shark ride

    void awake() override;
    void start() override;
    void update() override;

    void SlowMo();           // time scale 0.2; reached as a delayed call
    void changePosMethod();  // respawnDis 0.025; for animation events and scene callbacks
    void changeNormal();     // respawnDis 0.015; likewise

    // Spawns the rating pop-up for a solved board (once per board: it is renamed "passed").
    void nameMethod(float distance, glm::vec3 pos, Collider& colls);
    // Spawns the wrong marker just above and in front of a sign board.
    void WrongMethod(glm::vec3 pos);

    static void reflect(Reflect<GameManager>& r);

private:
    void loseGlide();
    void winGlide();
};

}  // namespace glyph::game
