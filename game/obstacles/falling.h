#pragma once
// The obstacles that make a runner fall, or roll at him:
// - a row of stepping stones over water (`stoneobs` on the "stonestart" volume, one `DropStones`
//   on each stone, its children in order): once a runner steps onto the row the stones sink one
//   after another and come back up;
// - the data of a drop from a ledge (`fallobsScript` on a "fall" volume), read by the runners'
//   drop reaction;
// - a rolling ball (`stone`), halted while its ball group holds it.
#include <array>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace glyph {
class Collider;
class MeshRenderer;
}  // namespace glyph

namespace glyph::game {

class ballmanager;

class stoneobs : public Behaviour {
public:
    int childNo = 0;          // the next stone to sink
    bool strt = false;        // a sinking step is due
    float waitTime = 0.2f;    // seconds from a step's start to its stone going down
    double respawnPos = 0;    // track position where a runner that fell in is put back

    // The first stones go at a steady pace, the later ones faster.
    static constexpr float kFirstStonesWait = 0.22f;
    static constexpr float kLaterStonesWait = 0.1f;

    void update() override;
    Routine DropStones();     // one sinking step
    void TurnOnBool();        // starts the row (for animation events and buttons)

    static void reflect(Reflect<stoneobs>& r);
};

class DropStones : public Behaviour {
public:
    float valueY = 0;          // local height the stone sinks to
    glm::vec3 newPos{0};       // target of the way down
    glm::vec3 startPos{0};     // target of the way back
    float speed = 0.3f;        // way down, local units per second; the way back runs twice as fast
    bool down = false;
    Color col;                 // the second material's colour before the stone turned green
    Ref<MeshRenderer> mats;
    Ref<Collider> cols;

    void onEnable() override;
    void update() override;

    static void reflect(Reflect<DropStones>& r);
};

// How a drop moves the runner: straight down the lane, or also pulled toward a point of its
// lane and landed at a given track position.
enum class directions { Center = 0, Diff = 1 };

class fallobsScript : public Behaviour {
public:
    float motionyValue = 0;                    // vertical offset during the drop
    std::array<float, 4> motionXValue{};       // sideways offset per lane
    directions Dir = directions::Center;       // "_Dir" in scene files
    std::array<Ref<GameObject>, 4> movePos;    // target point per lane (Diff)
    double respawnPos = 0;                     // landing track position (Diff)

    void awake() override;

    static void reflect(Reflect<fallobsScript>& r);
};

class stone : public Behaviour {
public:
    float speed = 0;             // rolling speed, world units per second
    Ref<ballmanager> balls;      // its group: halted while stopBall is set
    Ref<MeshRenderer> mesh;      // coloured at random at creation

    void awake() override;
    void update() override;

    static void reflect(Reflect<stone>& r);
};

// The stunt number of a "fall" volume: its object's name, a decimal integer. Throws when the
// name is none (a level-data error), so the reaction stops there.
int stuntNumberOf(const GameObject& fallVolume);

}  // namespace glyph::game

namespace glyph {
template <>
struct EnumNames<game::directions> {
    static constexpr std::array<std::pair<game::directions, const char*>, 2> values{
        {{game::directions::Center, "Center"}, {game::directions::Diff, "Diff"}}};
};
}  // namespace glyph
