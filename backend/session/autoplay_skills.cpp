// The bot's skills beyond the race's signs: roadside pole boards, the way into the bonus puzzle,
// and the puzzle itself, unwound with finger drags.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "backend/session/autoplay.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/physics/rope.h"
#include "engine/render/components.h"
#include "engine/ui/button.h"
#include "game/frontend/bonus_door.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/gesture/strokes.h"
#include "game/opponents/pole_board.h"
#include "game/opponents/punch_obstacle.h"
#include "game/race/running.h"

namespace glyph {

namespace {

// A board is drawn at while the runner is a little inside its reading range, so the stroke is
// finished before the runner is past it.
constexpr float kPoleReach = 14;
// The puzzle's drags: held still past the spool's threshold, then swept across the screen.
constexpr int kHoldFrames = 9;
constexpr float kSweepShare = 0.6f;          // of the screen's width
constexpr float kSweepStepReference = 60;    // reference pixels a frame
constexpr int kDragsBeforeTurnAbout = 12;     // drags that free no wrap before trying the other way

bool shown(const GameObject* o) { return o && o->activeInHierarchy(); }

Button* buttonCalling(const GameObject& panel, const std::string& method) {
    for (Button* button : panel.getComponentsInChildren<Button>(true))
        for (const ButtonBinding& binding : button->onClick)
            if (binding.method == method) return button;
    return nullptr;
}

Screen screenOf(const World& world) {
    const Screen* screen = world.tryService<Screen>();
    return screen ? *screen : Screen{};
}

bool contains(std::string_view stroke, std::string_view pattern) {
    return !pattern.empty() && stroke.find(pattern) != std::string_view::npos;
}

}  // namespace

// --------------------------------------------------------------------------------------------
// Roadside pole boards: each board whose shape is shown, within reach, drawn at once.

void Autoplay::playPoleBoards(World& world, game::running& runner, double realTime) {
    Level& level = *level_;
    if (!stroke_.empty() || !runner.isActiveAndEnabled() || runner.over || runner.stone) return;
    if (!runner.dir || !runner.dir->alive) return;
    const glm::vec3 at = runner.transform().position();
    for (game::playercheck* board : world.findObjectsOfType<game::playercheck>()) {
        GameObject& object = board->gameObject();
        if (!board->isActiveAndEnabled() || object.removalPending()) continue;
        const SpriteRenderer* symbol = board->symb.get();
        if (!symbol || !symbol->enabled()) continue;
        if (glm::distance(object.transform().position(), at) > kPoleReach) continue;
        if (std::any_of(level.polesDrawnAt.begin(), level.polesDrawnAt.end(),
                        [&](const Ref<GameObject>& b) { return b.get() == &object; }))
            continue;
        const game::SignShape* shape = game::findSignShape(object.tag);
        if (!shape) continue;
        if (level.poleWatched.get() != &object) {
            level.poleWatched = object.self();
            level.poleWatchedSince = realTime;
        }
        if (!reacted(level.poleWatchedSince, realTime)) return;
        level.polesDrawnAt.push_back(object.self());
        level.poleWatched.reset();

        std::string pattern(shape->expected);
        std::string what = "autoplay: pole board " + object.tag;
        if (settings_.poleMiss > 0 && chance(settings_.poleMiss)) {
            std::vector<const game::SignShape*> wrong;
            for (const game::SignShape& other : game::kSignShapes)
                if (!contains(other.expected, shape->expected) && !contains(other.expected, shape->reverse))
                    wrong.push_back(&other);
            const game::SignShape& chosen = *wrong[std::uniform_int_distribution<std::size_t>(0, wrong.size() - 1)(random_)];
            pattern = chosen.expected;
            what += ", drew " + std::string(chosen.tag);
        }
        // The runner judges every stroke against the sign it last read too: a stroke it would
        // take for that sign is left undrawn, so a pole board never solves a sign by the way.
        if (runner.hit && game::judgeStroke(pattern, runner.wehave, runner.revshape, true) == game::StrokeVerdict::Fits) {
            log(what + " left: it is the sign's shape too");
            return;
        }
        log(what);
        const Screen size = screenOf(world);
        stroke_ = drawingSamples(pattern, size.width, size.height, static_cast<std::uint32_t>(random_()));
        strokeNext_ = 0;
        return;
    }
}

// --------------------------------------------------------------------------------------------
// The way into the bonus puzzle: once from each race whose menu offers it.

bool Autoplay::pressBonus(double realTime) {
    Level& level = *level_;
    if (!settings_.bonus || level.bonusPressed || level.playPressed) return false;
    const game::canvasmanager& front = *level.front;
    const game::bonusDoor* door = front.gameObject().getComponent<game::bonusDoor>();
    if (!door || !shown(door->button.get()) || !shown(front.menupanel.get())) return false;
    const int race = front.levelNo;
    if (std::find(bonusFrom_.begin(), bonusFrom_.end(), race) != bonusFrom_.end()) return false;
    if (!reacted(level.seenAt, realTime)) return true;   // looking at the menu
    Button* button = buttonCalling(*door->button, "OpenBonus");
    if (!button) return false;
    level.bonusPressed = true;
    bonusFrom_.push_back(race);
    log("autoplay: Bonus");
    button->click();
    return true;
}

// --------------------------------------------------------------------------------------------
// The puzzle: drags across the screen turn the spool; once the rope is free, back to the race.

void Autoplay::playPuzzle(World& world, double realTime) {
    game::RotateObject* spool = world.findObjectOfType<game::RotateObject>();
    if (!spool) {
        puzzle_.reset();
        return;
    }
    if (!puzzle_ || puzzle_->spool.get() != &spool->gameObject()) {
        if (fingerDown_) Pointer::of(world).up();
        fingerDown_ = false;
        puzzle_.emplace();
        puzzle_->spool = spool->gameObject().self();
        log("autoplay: unwind the rope");
    }
    Puzzle& puzzle = *puzzle_;
    if (puzzle.seenAt < 0) puzzle.seenAt = realTime;
    GameObject* panel = world.find("LevelWinPanel");
    if (shown(panel)) {
        if (fingerDown_) {
            Pointer::of(world).up();
            fingerDown_ = false;
        }
        if (puzzle.panelPressed) return;
        if (puzzle.panelSeenAt < 0) puzzle.panelSeenAt = realTime;
        if (!reacted(puzzle.panelSeenAt, realTime)) return;
        puzzle.panelPressed = true;
        if (Button* back = buttonCalling(*panel, "BackToRace")) {
            log("autoplay: back to the race");
            back->click();
        } else {
            log("autoplay: the puzzle's panel has no way back");
        }
        return;
    }
    if (!reacted(puzzle.seenAt, realTime)) return;
    dragSpool(world, puzzle);
}

// One frame of the drags: press, hold still past the spool's threshold, sweep across, lift.
// A run of drags that frees no wrap means the other way round unwinds.
void Autoplay::dragSpool(World& world, Puzzle& puzzle) {
    Pointer& pointer = Pointer::of(world);
    const Screen size = screenOf(world);
    const float scale = static_cast<float>(size.width) / Pointer::kReferenceWidth;
    const int y = static_cast<int>(size.height * 0.45f);
    const float sweep = kSweepShare * static_cast<float>(size.width);
    const float left = (static_cast<float>(size.width) - sweep) * 0.5f;
    const int startX = static_cast<int>(puzzle.direction > 0 ? left : left + sweep);
    ++puzzle.framesInStep;
    switch (puzzle.step) {
    case Puzzle::Step::Press: {
        const GameObject* rope = world.find("Rope");
        const int pieces = rope ? rope->childCount() : -1;
        if (pieces == puzzle.piecesAtLastDrag && ++puzzle.dragsWithoutProgress >= kDragsBeforeTurnAbout) {
            puzzle.direction = -puzzle.direction;
            puzzle.dragsWithoutProgress = 0;
            log("autoplay: the other way round");
        } else if (pieces != puzzle.piecesAtLastDrag) {
            puzzle.dragsWithoutProgress = 0;
        }
        puzzle.piecesAtLastDrag = pieces;
        pointer.down(puzzle.direction > 0 ? static_cast<int>(left) : static_cast<int>(left + sweep), y);
        fingerDown_ = true;
        puzzle.step = Puzzle::Step::Hold;
        puzzle.framesInStep = 0;
        return;
    }
    case Puzzle::Step::Hold:
        if (puzzle.framesInStep >= kHoldFrames) {
            puzzle.step = Puzzle::Step::Drag;
            puzzle.framesInStep = 0;
        }
        return;
    case Puzzle::Step::Drag: {
        const float step = std::max(1.0f, kSweepStepReference * scale);
        const float moved = std::min(sweep, step * static_cast<float>(puzzle.framesInStep));
        pointer.move(startX + puzzle.direction * static_cast<int>(std::lround(moved)), y);
        if (moved >= sweep) {
            puzzle.step = Puzzle::Step::Lift;
            puzzle.framesInStep = 0;
        }
        return;
    }
    case Puzzle::Step::Lift:
        pointer.up();
        fingerDown_ = false;
        puzzle.step = Puzzle::Step::Press;
        puzzle.framesInStep = 0;
        return;
    }
}

}  // namespace glyph
