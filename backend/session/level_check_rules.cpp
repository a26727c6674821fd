/*
 * Holds the rules for puzzle scenes and for the obstacles beside or above the road, working on the
 * flat object list that the level checker has already gathered. The puzzle rules return a fresh
 * list of faults, whereas the roadside rules append to the caller's list, which may already hold
 * the race faults. Both write through a small wrapper that adds the object's path to each problem.
 */
#include "backend/session/level_check_rules.h"

#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rope.h"
#include "engine/render/components.h"
#include "game/gesture/strokes.h"
#include "game/opponents/pole_board.h"
#include "game/opponents/punch_obstacle.h"
#include "game/opponents/zipline.h"
#include "game/props/coin_effects.h"
#include "game/race/game_manager.h"

namespace glyph {
namespace {

// The least number of materials a pole board's mesh must have. The fault text spells the 5 out, so
// the two have to change together.
constexpr size_t kRecolouredMaterials = 5;

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Borrows the list instead of owning it, so the vector must outlive this wrapper.
struct Faults {
    std::vector<LevelFault>& list;
    void at(const GameObject& o, std::string problem) { list.push_back({o.path(), std::move(problem)}); }
};

// Returns null without recording a fault, leaving the caller to decide whether the absence
// matters.
GameObject* activeNamed(const std::vector<GameObject*>& objects, const std::string& name) {
    for (GameObject* o : objects)
        if (o->name() == name && o->activeInHierarchy()) return o;
    return nullptr;
}

bool hasTrigger(const GameObject& o) {
    for (const Collider* c : o.getComponents<Collider>())
        if (c->isTrigger()) return true;
    return false;
}

void checkPoleBoard(const game::playercheck& board, Faults& out) {
    const GameObject& o = board.gameObject();
    const std::string shape = inQuotes(o.tag);
    const bool named = game::findSignShape(o.tag) != nullptr;
    if (!named) out.at(o, "pole board has the tag " + shape + ", which names no shape: it can never be collected");
    // Compared only when the tag names a shape, so a mistyped tag gives one fault and not a second
    // one about its picture. A board without symb is passed over here.
    if (board.symb && named && board.symb->picture != o.tag)
        out.at(o, "pole board " + shape + " shows the picture " + inQuotes(board.symb->picture) + ", not its own shape");
    if (board.fakeBoards && !board.Skeleton) out.at(o, "fake pole board has no Skeleton (the sprite it shows near)");
    if (board.meshes.empty()) out.at(o, "pole board lists no meshes (entry 0 is its face, shown with the symbol)");
    for (size_t i = 0; i < board.meshes.size(); ++i) {
        const MeshRenderer* mesh = board.meshes[i].get();
        const std::string entry = "pole board meshes[" + std::to_string(i) + "]";
        // A mesh with 4 materials is a fault and one with 5 or more passes. Each mesh is judged
        // separately, so the index in the text tells the designer which entry to mend.
        if (mesh && mesh->materials.size() < kRecolouredMaterials)   // an empty entry: declared beside the field
            out.at(o, entry + " has " + std::to_string(mesh->materials.size()) +
                          " materials; the collected colours need 5");
    }
}

void checkZipline(const game::zipline& segment, Faults& out) {
    const GameObject& o = segment.gameObject();
    if (!hasTrigger(o)) out.at(o, "zipline segment has no trigger collider (its volume)");
}

void checkGlassPane(const game::punchObs& pane, const game::GameManager* manager, Faults& out) {
    const GameObject& o = pane.gameObject();
    if (!hasTrigger(o)) out.at(o, "glass pane has no trigger collider (its volume)");
    // The fault is recorded on the manager, not the pane, and once for each pane. Without any
    // manager this is skipped, since the race check reports that absence itself.
    if (manager && !manager->gameObject().getComponent<AudioSource>())
        out.at(manager->gameObject(), "the race manager has no AudioSource (the glass sound of the panes)");
}

}  // namespace

bool isPuzzleScene(const std::vector<GameObject*>& objects) {
    for (const GameObject* o : objects)
        if (o->getComponent<game::RotateObject>()) return true;
    return false;
}

std::vector<LevelFault> checkPuzzleScene(const std::vector<GameObject*>& objects) {
    std::vector<LevelFault> list;
    Faults out{list};
    // The objects the puzzle finds by name are declared beside its fields (checkDeclaredNames).
    GameObject* rope = activeNamed(objects, "Rope");
    // With no active rope there is nothing further to inspect, so the list goes back empty.
    if (!rope) return list;
    // A rope object lacking its component gets this single fault; its children are examined only
    // when the component is there.
    if (!rope->getComponent<Rope>()) out.at(*rope, "has no Rope (the rope component the puzzle reads)");
    else
        for (const GameObject* piece : rope->children())
            if (!piece->getComponent<RopePiece>()) out.at(*piece, "child of \"Rope\" without a RopePiece (every child is a wrap)");
    return list;
}

void checkRoadsideAndRides(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    Faults out{faults};
    const game::GameManager* manager = nullptr;
    // Unlike the race check, this takes the first manager in file order whether or not it is
    // active; it stays null when the scene has none.
    for (const GameObject* o : objects)
        if ((manager = o->getComponent<game::GameManager>())) break;
    // The three tests are not exclusive: an object carrying two of these behaviours is checked for
    // both.
    for (const GameObject* o : objects) {
        if (const auto* board = o->getComponent<game::playercheck>()) checkPoleBoard(*board, out);
        if (const auto* segment = o->getComponent<game::zipline>()) checkZipline(*segment, out);
        if (const auto* pane = o->getComponent<game::punchObs>()) checkGlassPane(*pane, manager, out);
    }
}

}  // namespace glyph
