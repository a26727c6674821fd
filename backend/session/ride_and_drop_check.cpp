/*
 * Checks that a loaded level's rides, drops, bears and ball boards have the components and
 * references they rely on, and appends a LevelFault for each gap it finds. One pass over the
 * objects picks out the player, the opponents and the game manager; a second sends each object to
 * the checks that its tag or components call for. The passes stay separate because a volume can
 * stand in the list before the runner it has to be checked against. Rules about runners rather
 * than about one volume are asked once per level, so several volumes of a kind don't repeat the
 * same fault.
 */
#include "backend/session/ride_and_drop_check.h"

#include <set>
#include <string>

#include "backend/session/level_check.h"
#include "engine/anim/animator_component.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/obstacles/animals.h"
#include "game/obstacles/falling.h"
#include "game/obstacles/small_props.h"
#include "game/opponents/ai.h"
#include "game/props/small_behaviours.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph {
namespace {

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// One trigger among several colliders is enough, enabled or not. An object with only solid
// colliders fails here, so its tag is not looked at.
bool isTriggerVolume(const GameObject& o) {
    for (const Collider* c : o.getComponents<Collider>())
        if (c->isTrigger()) return true;
    return false;
}

// Keeps references to both vectors, so it must not outlive the caller's lists.
class SpecialChecker {
public:
    SpecialChecker(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults)
        : objects_(objects), faults_(faults) {
        for (GameObject* o : objects) {
            // Only active objects can become the player, an opponent or the manager. run() has no
            // such test, so inactive volumes and bears are still checked.
            if (!o->activeInHierarchy()) continue;
            // The search goes on until an "aj" with a running component turns up; one without it
            // leaves player_ null and does not end the search.
            if (!player_ && o->name() == "aj") player_ = o->getComponent<game::running>();
            if (o->name() == "aj (1)" || o->name() == "aj (2)")
                if (auto* ai = o->getComponent<game::AI>()) opponents_.push_back(ai);
            if (!manager_) manager_ = o->getComponent<game::GameManager>();
        }
    }

    void run() {
        // These tests are not exclusive: one object can go through several of them.
        for (GameObject* o : objects_) {
            if (isTriggerVolume(*o)) checkVolume(*o);
            if (auto* bear = o->getComponent<game::bearScript>()) checkBear(*bear);
            if (o->getComponent<game::ballsprite>()) checkBallBoardsGate(*o);
            if (o->getComponent<game::spring>() && !o->getComponent<Animator>())
                fault(*o, "spring has no Animator (its animation, started when something enters it)");
        }
    }

private:
    void fault(const GameObject& o, std::string problem) { faults_.push_back({o.path(), std::move(problem)}); }

    void checkVolume(GameObject& volume) {
        const std::string& tag = volume.tag;
        // In the "forcejump" case once() stands last, so the rule is used up only when a fault is
        // really reported. With two such volumes and an empty DownSpeedObj, one fault appears,
        // naming the first volume.
        if (tag == "stonestart") checkStoneStart(volume);
        else if (tag == "die") checkWater(volume);
        else if (tag == "sharkstart") checkSharks(volume);
        else if (tag == "eagle" || tag == "eagleEnd" || tag == "eagleobs") checkEagleVolume(volume);
        else if (tag == "fall") checkDrop(volume);
        else if (tag == "forcejump" && player_ && !player_->DownSpeedObj && once("DownSpeedObj"))
            fault(player_->gameObject(), "running.DownSpeedObj is empty (the slow-down marker of the \"forcejump\" volume " +
                                             inQuotes(volume.path()) + ")");
    }

    // --- stones and boats -----------------------------------------------------------------

    void checkStoneStart(GameObject& volume) {
        // The same tag starts either ride. With the manager's boat set, only the first child is
        // asked for and the stone rules are skipped; with no manager found, the volume is taken
        // for stones.
        if (manager_ && manager_->boat) {
            if (volume.childCount() == 0)
                fault(volume, "boat ride volume \"stonestart\" has no boat (its first child is the boat)");
            return;
        }
        const auto* row = volume.getComponent<game::stoneobs>();
        if (!row) {
            fault(volume, "stepping-stone volume \"stonestart\" has no stoneobs (its row of stones)");
            return;
        }
        if (volume.childCount() == 0) fault(volume, "row of stones has no stones (its children sink in turn)");
        for (const GameObject* stone : volume.children()) {
            const auto* drop = stone->getComponent<game::DropStones>();
            if (!drop) {
                fault(*stone, "stone has no DropStones (a row's children sink in turn; the chain stops here)");
                // A stone without DropStones gets this one fault; its material and collider are
                // not looked at.
                continue;
            }
            if (drop->enabled()) fault(*stone, "stone's DropStones is enabled in the scene (it waits for its turn)");
            const auto* mesh = stone->getComponent<MeshRenderer>();
            if (!mesh || mesh->materials.size() < 2)
                fault(*stone, "stone has no MeshRenderer with two materials (the second turns green as it sinks)");
            if (!stone->getComponent<Collider>()) fault(*stone, "stone has no Collider (it holds the runners up)");
        }
    }

    void checkWater(GameObject& volume) {
        const GameObject* holder = volume.parent();
        if (!holder || !holder->getComponent<game::stoneobs>())
            fault(volume, "water volume \"die\" has no stoneobs on its parent (where a runner that fell in is put back)");
    }

    // --- the shark ------------------------------------------------------------------------

    void checkSharks(const GameObject& volume) {
        // The sharks belong to the manager and the opponents, not to the volume, so the first
        // "sharkstart" reports for the whole level and is the one named in the faults.
        if (!once("sharks")) return;
        const std::string why = " (the shark ride starts at " + inQuotes(volume.path()) + ")";
        if (manager_) {
            const GameObject* shark = manager_->shark.get();
            if (!shark) fault(manager_->gameObject(), "GameManager.shark is empty" + why);
            else if (!shark->getComponent<Animator>()) fault(*shark, "the player's shark has no Animator" + why);
        }
        for (const game::AI* ai : opponents_) {
            const GameObject* shark = ai->sharkObj.get();
            if (!shark) fault(ai->gameObject(), "AI.sharkObj is empty" + why);
            else if (!shark->getComponent<Animator>()) fault(*shark, "the opponent's shark has no Animator" + why);
        }
    }

    // --- the eagle ------------------------------------------------------------------------

    void checkEagleVolume(const GameObject& volume) {
        // This part runs for every eagle volume, before the once-per-level part below. "eagleobs"
        // needs no eagleObs component, but it still sets off the check of the runners' birds.
        if (volume.tag != "eagleobs" && !volume.getComponent<game::eagleObs>())
            fault(volume, "eagle ride volume " + inQuotes(volume.tag) + " has no eagleObs (the runner's height from here)");
        if (!once("eagles")) return;
        const std::string why = " (the eagle ride at " + inQuotes(volume.path()) + ")";
        if (player_) checkEagle(player_->gameObject(), player_->birdAnim, "running.birdAnim", why);
        for (const game::AI* ai : opponents_) checkEagle(ai->gameObject(), ai->birdAnim, "AI.birdAnim", why);
    }

    void checkEagle(const GameObject& runner, const Ref<Animator>& bird, const char* field, const std::string& why) {
        // Tested before the eagle is looked up in checkedEagles_, so each runner with an empty
        // reference gets its own fault.
        if (!bird) {
            fault(runner, std::string(field) + " is empty" + why);
            return;
        }
        const GameObject& eagle = bird->gameObject();
        if (!checkedEagles_.insert(&eagle).second) return;   // one eagle may serve several runners
        const auto* script = eagle.getComponent<game::eagleScript>();
        if (!script) {
            fault(eagle, "the eagle has no eagleScript" + why);
            return;
        }
        // Its own references are declared beside its fields.
    }

    // --- drops ----------------------------------------------------------------------------

    void checkDrop(const GameObject& volume) {
        const auto* drop = volume.getComponent<game::fallobsScript>();
        if (!drop) {
            fault(volume, "drop volume \"fall\" has no fallobsScript (how the runners drop)");
            return;
        }
        try {
            // Called only to see whether it throws; the number is dropped. After a bad name the
            // lane check below still runs.
            game::stuntNumberOf(volume);
        } catch (const std::exception&) {
            fault(volume, "drop volume \"fall\" is named " + inQuotes(volume.name()) +
                              "; its name is the drop's stunt number, a whole number");
        }
        if (drop->Dir != game::directions::Diff) return;
        // Lane 1 is always checked, and the set drops duplicates. Opponents in lanes 0 and 2 give
        // 0, 1, 2; with two entries in movePos, lane 2 is reported as missing while 0 and 1 are
        // tested for being empty.
        std::set<int> lanes{1};
        for (const game::AI* ai : opponents_) lanes.insert(ai->posNo);
        for (int lane : lanes) {
            // The range test comes first: a negative lane cast to size_t would index far outside
            // movePos.
            if (lane < 0 || lane >= static_cast<int>(drop->movePos.size()))
                fault(volume, "fallobsScript has no entry for lane " + std::to_string(lane));
            else if (!drop->movePos[static_cast<size_t>(lane)])
                fault(volume, "fallobsScript.movePos[" + std::to_string(lane) +
                                  "] is empty (where a \"Diff\" drop pulls that lane's runner)");
        }
    }

    // --- bears and balls ------------------------------------------------------------------

    void checkBear(const game::bearScript& bear) {
        const GameObject& o = bear.gameObject();
        if (!o.getComponent<Animator>()) fault(o, "bear has no Animator (it runs, attacks and dies)");
        // Leaves before the dereference below, and also skips the sprites rule. A missing Animator
        // has been reported by then.
        if (!bear.playerPos) return;   // a reference it declares a level must set
        if (bear.AI && !bear.playerPos->getComponent<game::AI>())
            fault(o, "bearScript is marked AI but its runner " + inQuotes(bear.playerPos->path()) + " has no AI");
        if (!bear.AI && !bear.sprites)
            fault(o, "bearScript.sprites is empty (the sign board ahead of the bear tells whether the player got past)");
    }

    // A fitting stroke gives a ball board's parent, its gate, the solved material: a gate without
    // a mesh stops that handler before the boost.
    void checkBallBoardsGate(const GameObject& board) {
        // A board without a parent passes with no fault.
        if (const GameObject* gate = board.parent(); gate && !gate->getComponent<MeshRenderer>())
            fault(board, "ball board's gate " + inQuotes(gate->path()) +
                             " has no MeshRenderer (it takes the solved material; without it a fitting stroke gives no boost)");
    }

    // True the first time a level-wide rule is asked for.
    bool once(const std::string& rule) { return asked_.insert(rule).second; }

    const std::vector<GameObject*>& objects_;
    std::vector<LevelFault>& faults_;
    // Borrowed from the level, not owned. Null means nothing matched, and the rules that need the
    // pointer are skipped or take their other branch.
    game::running* player_ = nullptr;
    std::vector<game::AI*> opponents_;
    game::GameManager* manager_ = nullptr;
    std::set<std::string> asked_;
    // Keyed by address: an eagle shared by three runners and lacking its script gives one fault,
    // under the first runner's field.
    std::set<const GameObject*> checkedEagles_;
};

}  // namespace

// New faults go behind those already in the list, which is not cleared.
void checkSpecialObstacles(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    SpecialChecker(objects, faults).run();
}

}  // namespace glyph
