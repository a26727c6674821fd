/*
 * Stepping stones, ledge drops and rolling balls. A row works as a loop between update() and its
 * routine: strt asks for a step, the routine waits, switches on one child's DropStones and sets
 * strt again, until childNo reaches the child count and the row resets. Each stone then sinks,
 * rises and switches itself off independently of the row, so several can be moving at once. A
 * ledge drop is data plus the parsing of its volume's name, and a ball moves forward while its
 * group's stopBall is clear.
 */
#include "game/obstacles/falling.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/props/ballmanager.h"

namespace glyph::game {

// ----------------------------------------------------------------------------------------------
// A row of stepping stones

void stoneobs::update() {
    // Set ahead of the start below so that it already applies to the fifth stone. Index 3 matches
    // neither test and keeps 0.22, so six stones take about 4 * 0.22 + 2 * 0.1 = 1.08 seconds,
    // plus the frames between steps.
    if (childNo == 4) waitTime = kLaterStonesWait;
    if (childNo < gameObject().childCount()) {
        if (strt) startRoutine(DropStones());
        if (childNo <= 2) waitTime = kFirstStonesWait;
    } else {
        // Every stone has had its turn: the row is ready for the next runner.
        strt = false;
        // The last step leaves strt true and childNo one past the last child. Both are reset
        // together, or the row would ask for a missing child or start over by itself. A row
        // without children always ends up here.
        childNo = 0;
        waitTime = kFirstStonesWait;
    }
}

Routine stoneobs::DropStones() {
    // Cleared before the wait, so update() cannot start a second step while this one is pending.
    strt = false;
    co_await wait(waitTime);
    GameObject& next = need(gameObject().child(childNo), "the row's next stone");
    // The qualifier is needed because the plain name means this member routine here. Nothing
    // suspends from here to the end, so update() sees strt and childNo change together.
    need(next.getComponent<game::DropStones>(), "the stone's DropStones").setEnabled(true);
    strt = true;
    ++childNo;
    log("Hello");
}

void stoneobs::TurnOnBool() { strt = true; }

void stoneobs::reflect(Reflect<stoneobs>& r) {
    r.summary("a row of stepping stones on a \"stonestart\" volume, its children: they sink one after another once a runner enters; the parent of a \"die\" volume puts a runner that fell in back on the track");
    r.field("childNo", &stoneobs::childNo).note("the next stone to sink")
        .field("strt", &stoneobs::strt).note("a sinking step is due")
        .field("waitTime", &stoneobs::waitTime).range(0, 10, "seconds of game time", "from the start of a step to the stone going down")
        .field("respawnPos", &stoneobs::respawnPos).range(0, 1, "track position", "where a runner that fell into the water is put back")
        .method("TurnOnBool", &stoneobs::TurnOnBool);
}

GLYPH_COMPONENT(stoneobs);

// ----------------------------------------------------------------------------------------------
// One stone

namespace {
constexpr float kDownArrived = 0.01f;
constexpr float kBackArrived = 0.001f;
}  // namespace

// Prepares one full trip each time the row switches the stone on. The mesh needs at least two
// materials, and the colour must be saved before the green overwrites it.
void DropStones::onEnable() {
    mats = gameObject().ref<MeshRenderer>();
    cols = gameObject().ref<Collider>();
    cols->setTrigger(true);   // a sinking stone holds no runner up
    const glm::vec3 at = transform().localPosition();
    newPos = {at.x, valueY, at.z};
    down = true;
    Material& second = mats->materials.at(1);
    col = second.color;
    second.color = colors::green;
}

void DropStones::update() {
    glm::vec3 at = transform().localPosition();
    const float dt = world().deltaTime();
    if (down) {
        at = moveTowards(at, newPos, speed * dt);
        transform().setLocalPosition(at);
        if (glm::distance(at, newPos) < kDownArrived) {
            down = false;
            // The way back ends at local height 0, not at the height the stone started from, so
            // stones have to be placed at 0 to return to their place.
            startPos = {at.x, 0, at.z};
        }
        return;
    }
    // Twice the sinking speed: with valueY -0.6 and speed 0.3 the stone takes about 2 seconds down
    // and 1 second up.
    at = moveTowards(at, startPos, 2 * speed * dt);
    transform().setLocalPosition(at);
    if (glm::distance(at, startPos) < kBackArrived) {
        down = true;
        mats->materials.at(1).color = col;
        // Solid again only once it is back up; through the whole trip the stone carries nobody.
        cols->setTrigger(false);
        // Ends the trip and leaves the component off, ready for the row to switch it on in a later
        // pass.
        setEnabled(false);
    }
}

void DropStones::reflect(Reflect<DropStones>& r) {
    r.summary("one stone of a row: sinks to valueY, turns green, comes back up; switched on in turn by its row");
    r.field("valueY", &DropStones::valueY).unit("units", "local height the stone sinks to")
        .field("newPos", &DropStones::newPos)
        .field("startPos", &DropStones::startPos)
        .field("speed", &DropStones::speed).atLeast(0, "local units per second", "the way down; the way back runs at twice this")
        .field("down", &DropStones::down)
        .field("col", &DropStones::col).note("the second material's colour before the stone turned green")
        .field("mats", &DropStones::mats)
        .field("cols", &DropStones::cols);
}

GLYPH_COMPONENT(DropStones);

// ----------------------------------------------------------------------------------------------
// Drop data

int stuntNumberOf(const GameObject& fallVolume) {
    // The whole name has to be the number: "12" gives 12, while "12a", " 7", an empty name or a
    // value too large for int throws. A leading minus is accepted, a plus is not.
    const std::string& name = fallVolume.name();
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (name.empty() || error != std::errc() || end != name.data() + name.size())
        throw std::runtime_error("the fall volume \"" + fallVolume.path() + "\" is not named by its stunt number");
    return number;
}

// Every value except Diff is logged as "Center", so a further mode would need its own text here as
// well as in EnumNames.
void fallobsScript::awake() { log(Dir == directions::Diff ? "Diff" : "Center"); }

void fallobsScript::reflect(Reflect<fallobsScript>& r) {
    r.summary("the drop of a \"fall\" volume, named by its stunt number: how each lane's runner drops");
    // The mode's name in files starts with an underscore and a capital, which C++ keeps for
    // itself; the member drops the underscore, the files and watch paths keep it.
    r.field("motionyValue", &fallobsScript::motionyValue).unit("units", "vertical motion offset during the drop")
        .field("motionXValue", &fallobsScript::motionXValue).unit("units", "sideways motion offset per lane (the player's is lane 1, an opponent's its posNo)")
        .field("_Dir", &fallobsScript::Dir).note("\"Diff\": the runner is also pulled toward its lane's movePos and lands at respawnPos")
        .field("movePos", &fallobsScript::movePos).note("the target point of each lane in a \"Diff\" drop")
        .field("respawnPos", &fallobsScript::respawnPos).range(0, 1, "track position", "where the runner lands after a \"Diff\" drop");
}

GLYPH_COMPONENT(fallobsScript);

// ----------------------------------------------------------------------------------------------
// Rolling ball

void stone::awake() {
    // Each material takes three draws from the world's generator, in the order red, green, blue,
    // so a mesh with two materials uses six and shifts what later callers draw.
    for (Material& material : mesh->materials) {
        Random& random = world().random();
        const float red = random.value(), green = random.value(), blue = random.value();
        material.color = Color{red, green, blue, 1};
    }
}

void stone::update() {
    // Checked every frame and speed is left alone, so the ball rolls on at its old speed as soon
    // as stopBall is cleared.
    if (balls->stopBall) return;
    // forward() already includes the ball's rotation, so the step is made in world axes. A
    // negative speed rolls it backwards.
    transform().translate(transform().forward() * speed * world().deltaTime(), true);
}

void stone::reflect(Reflect<stone>& r) {
    r.summary("a rolling ball of a ball level: rolls until its group halts it");
    r.field("speed", &stone::speed).unit("units per second", "rolling speed")
        .field("balls", &stone::balls).required("the ball group whose stopBall halts it")
        .field("mesh", &stone::mesh).required("the ball's mesh, coloured at creation");
}

GLYPH_COMPONENT(stone);

}  // namespace glyph::game
