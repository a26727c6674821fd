/*
 * Leads from a race to the bonus puzzle and back by build index. start decides whether the race
 * offers the way in, OpenBonus notes the current index in the static cameFrom and loads the
 * puzzle, and BackToRace, run from the puzzle's scene, uses that index up. Both start and
 * OpenBonus look the puzzle up through sceneIndexOf.
 */
#include "game/frontend/bonus_door.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "game/frontend/saved_progress.h"
#include "game/frontend/tutorial.h"

namespace glyph::game {

int bonusDoor::cameFrom = 0;

int bonusDoor::sceneIndexOf(const World& world, const std::string& file) {
    const auto* build = dynamic_cast<const BuildList*>(world.sceneSource());
    if (!build || file.empty()) return -1;
    // The slash makes the match cover a whole file name: "scenes/a.json" matches "a.json", but
    // "scenes/extra.json" does not.
    const std::string tail = "/" + file;
    for (int i = 0; i < build->sceneCount(); ++i) {
        const std::string& path = build->file(i);
        if (path == file || (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0))
            return i;
    }
    return -1;
}

void bonusDoor::start() {
    GameObject* way = button.get();
    if (!way) return;
    const int level = world().sceneIndex();
    // Testing for 1 or less first keeps a zero out of the remainder. With everyLevels 3, races 3,
    // 6 and 9 are due; index 0 would pass too, hence the level check below.
    const bool due = everyLevels <= 1 || level % everyLevels == 0;
    // The tutorial race teaches drawing first: no detour from there.
    const bool tutorialRace = world().findObjectOfType<tutorial>(true) != nullptr;
    way->setActive(due && level > 0 && !tutorialRace && sceneIndexOf(world(), bonusScene) >= 0);
}

void bonusDoor::OpenBonus() {
    const int bonus = sceneIndexOf(world(), bonusScene);
    if (bonus < 0) {
        log("bonusDoor: the build list has no " + bonusScene);
        return;
    }
    cameFrom = world().sceneIndex();
    world().loadScene(bonus);
}

void bonusDoor::BackToRace() {
    int race = cameFrom;
    const int count = world().sceneCount();
    // Opened some other way: the race the player's progress is at.
    if (race <= 0 || race >= count || race == world().sceneIndex())
        race = progress::levelNo(world().service<PrefsStore>());
    // Stored progress can lie outside the build list too: with 12 scenes, a stored 15 becomes race
    // 1.
    if (race <= 0 || race >= count) race = 1;
    // Cleared so that a later return without OpenBonus falls back to the stored progress, not to
    // this race.
    cameFrom = 0;
    world().loadScene(race);
}

void bonusDoor::reflect(Reflect<bonusDoor>& r) {
    r.summary("the way into the bonus puzzle from a race's menu, and back to the race from the puzzle");
    r.field("bonusScene", &bonusDoor::bonusScene).note("the puzzle's scene file, found in the build list by name")
        .field("everyLevels", &bonusDoor::everyLevels).atLeast(1, "races", "races whose build index is a multiple of this show the way in")
        .field("button", &bonusDoor::button).note("the way in on the race's menu (none in the puzzle)")
        .method("OpenBonus", &bonusDoor::OpenBonus)
        .method("BackToRace", &bonusDoor::BackToRace);
}

GLYPH_COMPONENT(bonusDoor);

}  // namespace glyph::game
