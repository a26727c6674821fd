/*
 * Builds a scene file into a throwaway world and walks its objects without running any behaviour,
 * turning each broken expectation into an object path and a sentence. The checker first flattens
 * the object tree, parents before children, and then picks one of three routes: a loader scene
 * passes at once, a puzzle scene gets the puzzle rules, and the rest get the race rules. The race
 * manager has to be examined before the trigger volumes, because it decides how strictly sign
 * boards are judged. The command-line entry point repeats this for each file, adds the warnings
 * and folds the outcome into one exit code.
 */
#include "backend/session/level_check.h"
#include "backend/session/level_check_rules.h"

#include "backend/session/declared_check.h"

#include <array>
#include <ostream>
#include <set>
#include <string_view>

#include "backend/session/build_list_check.h"
#include "backend/session/level_warnings.h"
#include "backend/session/shop_check.h"
#include "backend/session/ride_and_drop_check.h"
#include "engine/core/world.h"
#include "engine/anim/animator_component.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/scene/scene_loader.h"
#include "engine/track/track_follower.h"
#include "game/frontend/level_loader.h"
#include "game/gesture/direction.h"
#include "game/gesture/strokes.h"
#include "game/layers.h"
#include "game/opponents/ai.h"
#include "game/opponents/standings.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"
#include "game/race/sign_props.h"

namespace glyph {
namespace {

// A volume tag some behaviour's trigger entry reacts to, as the behaviours declare them (the
// runners' stunt tables). Sign boards carry a shape tag instead (game/gesture/strokes.h).
bool isObstacleTag(const std::string& tag) { return someBehaviourReactsTo(tag); }

// Asks the game's own layer rule, which is a separate test from the comparison with kSign that
// selects the boards to check in checkVolume.
bool onSignLayer(const GameObject& o) { return game::layers::countsAsSignBoard(o.layer()); }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Meant for one run per instance: faults_, ballLevel_ and checkedObstacles_ fill up as the checks
// proceed and are not reset.
class Checker {
public:
    // The roots are needed only during construction; objects_ keeps plain pointers into the world,
    // so that world must outlive the checker.
    explicit Checker(const std::vector<GameObject*>& roots) {
        for (GameObject* root : roots) collect(*root);
    }

    std::vector<LevelFault> run() {
        if (carries<game::levelloader>()) return {};   // the loader scene has no race to check
        // One puzzle object anywhere switches off the race rules, so a puzzle level is not blamed
        // for having no runners or race manager. The two declared checks still apply to it.
        if (isPuzzleScene(objects_)) {
            faults_ = checkPuzzleScene(objects_);
            checkDeclaredNames(objects_, faults_);
            checkDeclaredReferences(objects_, faults_);
            return faults_;
        }
        checkRunner("aj", "the player's runner", true);
        checkRunner("aj (1)", "an opponent runner", false);
        checkRunner("aj (2)", "an opponent runner", false);
        if (GameObject* scr = named("mainscr", "the stroke recogniser"))
            if (!scr->getComponent<game::direction>()) fault(*scr, "has no direction (the stroke recogniser)");
        // Must stay ahead of the volume loop, since it sets ballLevel_, which checkSignBoard
        // reads. With no race manager the flag stays false and boards are held to the stricter
        // rule of standing in an obstacle.
        checkRaceManager();
        for (GameObject* o : objects_)
            if (isTriggerVolume(*o)) checkVolume(*o);
        checkSpecialObstacles(objects_, faults_);
        checkRoadsideAndRides(objects_, faults_);
        checkShopAndTexts(objects_, faults_);
        checkDeclaredNames(objects_, faults_);
        checkDeclaredReferences(objects_, faults_);
        return faults_;
    }

private:
    // Pre-order walk: an object is stored before its children, and siblings keep their order. Both
    // the first match in named() and the creation-order check depend on this.
    void collect(GameObject& o) {
        objects_.push_back(&o);
        for (GameObject* child : o.children()) collect(*child);
    }

    // One trigger among several colliders is enough, so an object with a solid body and a trigger
    // beside it is checked as a volume. Inactive objects are not left out.
    static bool isTriggerVolume(const GameObject& o) {
        for (const Collider* c : o.getComponents<Collider>())
            if (c->isTrigger()) return true;
        return false;
    }

    template <class T> bool carries() const {
        for (GameObject* o : objects_)
            if (o->getComponent<T>()) return true;
        return false;
    }

    void fault(const GameObject& o, std::string problem) { faults_.push_back({o.path(), std::move(problem)}); }

    // The active object of that name, as the behaviours look it up; a fault when there is none.
    GameObject* named(const std::string& name, const char* role) {
        // The first active match in file order wins, so a second object of the same name goes
        // unnoticed. When nothing matches there is no path to report, and the bare name stands in
        // for it; callers have to handle the null.
        for (GameObject* o : objects_)
            if (o->name() == name && o->activeInHierarchy()) return o;
        faults_.push_back({name, std::string("missing: no active object of this name (") + role + ")"});
        return nullptr;
    }

    void checkRunner(const std::string& name, const char* role, bool player) {
        GameObject* runner = named(name, role);
        if (!runner) return;
        if (player && !runner->getComponent<game::running>()) fault(*runner, "has no running (the player's runner)");
        if (!player && !runner->getComponent<game::AI>()) fault(*runner, "has no AI (the opponent's behaviour)");
        if (!runner->getComponent<Rigidbody>()) fault(*runner, "has no Rigidbody");
        // A capsule that is a trigger counts as missing, because the runner needs a solid body.
        // The checks here are independent, so one runner can collect several faults, except that a
        // missing follower hides the question of its track.
        const CapsuleCollider* body = runner->getComponent<CapsuleCollider>();
        if (!body || body->isTrigger()) fault(*runner, "has no solid CapsuleCollider");
        const TrackFollower* follower = runner->getComponent<TrackFollower>();
        if (!follower) fault(*runner, "has no TrackFollower");
        else if (!follower->track) fault(*runner, "its TrackFollower is on no track");
    }

    void checkRaceManager() {
        const game::GameManager* gm = nullptr;
        // The assignment inside the condition leaves gm null unless the loop breaks on an active
        // manager; an inactive one is passed over.
        for (GameObject* o : objects_)
            if (o->activeInHierarchy() && (gm = o->getComponent<game::GameManager>())) break;
        if (!gm) {
            faults_.push_back({"GameManager", "missing: no active object carries the race manager (GameManager)"});
            return;
        }
        ballLevel_ = gm->ballMethod;
        const GameObject& at = gm->gameObject();
        checkCreatedBeforeOpponents(at);
        // Its references a level must set, the pop-ups and models among them, are declared
        // beside its fields (checkDeclaredReferences).
        checkModels(at, gm->charcterPrefabs, "charcterPrefabs", 1);
        // The player's character is taken out of the opponents' list first; each opponent then
        // takes one more, and the draw never reaches the last of two or more.
        checkModels(at, gm->aIPrefabs, "aIPrefabs", 3);
    }

    // Objects are created in file order, and each opponent takes its model from the race
    // manager as it is created: an opponent created first finds no race manager.
    void checkCreatedBeforeOpponents(const GameObject& manager) {
        // Relies on objects_ being in file order and stops at the manager. For the order opponent
        // A, manager, opponent B, only A is named; every opponent ahead of the manager adds its
        // own fault, all reported against the manager.
        for (GameObject* o : objects_) {
            if (o == &manager) return;
            if (o->getComponent<game::AI>())
                fault(manager, "comes after the opponent " + inQuotes(o->path()) +
                                   " in the file; it must come first (each opponent picks its model from it as it is created)");
        }
    }

    void checkModels(const GameObject& at, const std::vector<Ref<GameObject>>& models, const std::string& field,
                     size_t atLeast) {
        // Counts list entries without looking at whether each one refers to a model. With two
        // entries in aIPrefabs and a minimum of 3, the fault reads "lists 2 models; it needs at
        // least 3".
        if (models.size() < atLeast)
            fault(at, "GameManager." + field + " lists " + std::to_string(models.size()) + " models; it needs at least " +
                          std::to_string(atLeast));
    }

    // Sorts a volume by its tag, sign shapes first. A shape tag on a layer other than kSign ends
    // here without a fault, and no obstacle rule is tried on it.
    void checkVolume(GameObject& volume) {
        const std::string& tag = volume.tag;
        if (game::findSignShape(tag)) {
            if (volume.layer() == game::layers::kSign) checkSignBoard(volume);
            return;
        }
        // A volume whose own behaviour reacts to whoever enters it (a zipline segment, a tutorial
        // step) may carry any tag; its behaviour says so beside its fields.
        if (!isObstacleTag(tag) && !handlesItsOwnVolume(volume)) {
            fault(volume, "trigger volume with unknown tag " + inQuotes(tag) + " (neither a sign shape nor an obstacle tag)");
            return;
        }
        // Also reached by volumes with an unknown tag that handle their own entry, so they too
        // must keep off the layers that count as sign boards.
        if (onSignLayer(volume))
            fault(volume, "obstacle volume " + inQuotes(tag) + " is on layer " + std::to_string(volume.layer()) +
                              ", where the opponents take it for a sign board (use layer 8)");
        if (tag == "ending" && !volume.getComponent<game::ending>())
            fault(volume, "finish volume has no ending (the runners' shared finish counter)");
    }

    void checkSignBoard(GameObject& board) {
        const std::string shape = inQuotes(board.tag);
        if (!board.getComponent<game::respawndistanceScrpt>())
            fault(board, "sign board " + shape + " has no respawndistanceScrpt (its set-back distance)");
        // At most one sprite fault is reported per board: a board with the wrong picture that is
        // also visible from the start is told only about the picture, and the visibility fault
        // appears once that is corrected.
        const SpriteRenderer* sprite = board.getComponent<SpriteRenderer>();
        if (!sprite) fault(board, "sign board " + shape + " has no SpriteRenderer (its shape picture)");
        else if (sprite->picture != board.tag)
            fault(board, "sign board " + shape + " shows the picture " + inQuotes(sprite->picture) + ", not its own shape");
        else if (sprite->enabled())
            fault(board, "sign board " + shape + " shows its shape from the start (it stays hidden until revealed)");
        if (ballLevel_) return;   // a ball level's boards stand without obstacles
        GameObject* obstacle = board.parent();
        if (!obstacle) {
            fault(board, "sign board " + shape + " is not inside an obstacle (its lane indicators)");
            return;
        }
        // Boards sharing a parent would repeat the same obstacle faults. The insertion succeeds
        // only for the first of them, so an obstacle with three boards is checked once.
        if (checkedObstacles_.insert(obstacle).second) checkObstacle(*obstacle);
    }

    // What the runners read of a sign board's obstacle: children 0, 1, 2 are the lanes'
    // indicators (before the boards), the player's indicator also has its flag and animation,
    // and the obstacle's own mesh takes the solved material.
    void checkObstacle(GameObject& obstacle) {
        // Stops at the first lane that fails. If a board sits at child 2 after indicators at 0 and
        // 1, the fault names child 2 and the remaining obstacle checks are skipped.
        for (int lane = 0; lane < 3; ++lane) {
            const GameObject* indicator = obstacle.child(lane);
            if (!indicator || !indicator->getComponent<game::moaterialcolors>()) {
                fault(obstacle, "obstacle lacks its lane indicators: child " + std::to_string(lane) +
                                    " has no moaterialcolors (children 0, 1, 2 indicate the lanes; the sign boards come after them)");
                return;
            }
        }
        // The loop above has established that child 1 exists and has a moaterialcolors, which is
        // why both are dereferenced here without a test.
        const GameObject& playerLane = *obstacle.child(1);
        if (!playerLane.getComponent<Animator>()) fault(obstacle, "its lane-1 indicator has no Animator");
        if (!playerLane.getComponent<game::moaterialcolors>()->flagAnim)
            fault(obstacle, "its lane-1 indicator has no flagAnim");
        if (!obstacle.getComponent<MeshRenderer>())
            fault(obstacle, "obstacle has no MeshRenderer (it takes the solved material)");
    }

    std::vector<GameObject*> objects_;   // depth-first, in file order
    std::set<const GameObject*> checkedObstacles_;
    // Copied from the race manager's ballMethod; true lets sign boards stand without an obstacle
    // around them.
    bool ballLevel_ = false;
    std::vector<LevelFault> faults_;
};

} // namespace

// The world and its objects die on return. The faults hold their own strings, so they stay valid
// afterwards.
std::vector<LevelFault> checkLevel(const std::string& sceneFile, const std::string& assetsDir) {
    World world;
    SceneLoader loader(assetsDir);
    return Checker(loader.buildFile(world, sceneFile)).run();
}

int runLevelCheck(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out,
                  std::ostream& err, const std::string& balanceCsv) {
    bool faults = false, unloadable = false;
    std::vector<RareShape> rare;
    if (!balanceCsv.empty()) {
        // The balance report is read before any level, so an unreadable one ends the run with code
        // 2 and no file checked.
        try {
            rare = rarelyAccepted(balanceCsv);
        } catch (const std::exception& e) {
            err << balanceCsv << ": " << e.what() << "\n";
            return 2;
        }
    }
    for (const std::string& file : files) {
        if (isBuildList(file)) {
            // A build list reports through its own return code: 1 is merged as faults and 2 as a
            // load failure, just as for a single scene.
            const int code = checkBuildList(file, assetsDir, out, err);
            faults = faults || code == 1;
            unloadable = unloadable || code == 2;
            continue;
        }
        try {
            // The whole check finishes before the first line is printed, so a scene that fails to
            // build here leaves only its line on err. The warnings below build the scene a second
            // time in a world of their own.
            for (const LevelFault& f : checkLevel(file, assetsDir)) {
                out << file << ": " << f.object << ": " << f.problem << "\n";
                faults = true;
            }
            for (const LevelFault& w : warnLevel(file, assetsDir, rare))
                out << file << ": " << w.object << ": warning: " << w.problem << "\n";
        } catch (const std::exception& e) {
            // A failure is noted and the loop goes on, so one broken file does not hide the
            // results of the others.
            err << file << ": does not load: " << e.what() << "\n";
            unloadable = true;
        }
    }
    // A load failure outranks faults: one faulty level and one that does not load together give 2,
    // while warnings alone give 0.
    return unloadable ? 2 : faults ? 1 : 0;
}

} // namespace glyph
