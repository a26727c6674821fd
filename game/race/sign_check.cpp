// Reading the sign ahead and judging the player's strokes against it.
#include <glm/vec3.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/services/device.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/strokes.h"
#include "game/race/game_manager.h"
#include "game/layers.h"
#include "game/race/running.h"
#include "game/race/sign_props.h"

namespace glyph::game {

namespace {
constexpr int kSolvedLayer = layers::kSolved;
constexpr float kBoostTimeScale = 1.5f;
constexpr float kRatingPause = 0.5f;
}  // namespace

void running::detection(std::string f) {
    // Any other tag ("Untagged", stunt tags) keeps the patterns of the last sign read.
    if (const SignShape* shape = findSignShape(f)) {
        wehave = shape->expected;
        revshape = shape->reverse;
    }
}

void running::checking(std::string sname) {
    // The ray may rest on a volume that is no sign board (a coin, a stunt volume, the finish):
    // that is no board to judge a stroke against, and nothing about it may change.
    const Collider* ahead = hit.get();
    const bool noBoard = ahead && !ahead->gameObject().getComponent<SpriteRenderer>();
    if (idel && !stopDraw && !wehave.empty() && !noBoard) {
        sn = sname;
        Collider* board = hit.get();
        const bool unrated = board && board->gameObject().name() != "passed";
        switch (judgeStroke(sn, wehave, revshape, unrated)) {
            case StrokeVerdict::Fits:
                if (board) rewardFit(board->gameObject());
                break;
            case StrokeVerdict::Wrong:
                if (unrated && !GameManager::Instance->polepresent)
                    GameManager::Instance->WrongMethod(board->transform().position());
                break;
            case StrokeVerdict::NotJudged:
            case StrokeVerdict::Ignored:
                break;
        }
    }
    sn = "";
}

// A fitting stroke: the board is solved (layer 13, shape hidden, untagged), the obstacle takes
// the solved material, the boost starts and the lane's indicator turns green.
void running::rewardFit(GameObject& board) {
    log(board.name());
    if (!canvasmanager::vibrate)
        if (Vibration* vibration = world().tryService<Vibration>()) vibration->vibrate();
    SpriteRenderer& shape = need(board.getComponent<SpriteRenderer>(), "the board's SpriteRenderer");
    board.setLayer(kSolvedLayer);
    shape.setEnabled(false);
    board.tag = "Untagged";
    GameObject* obstacle = board.parent();
    if (obstacle) need(obstacle->getComponent<MeshRenderer>(), "the obstacle's MeshRenderer").material() = m2;
    startRoutine(prefect1());
    world().setTimeScale(kBoostTimeScale);
    speedeffect->setActive(true);

    if (GameManager::Instance->ballMethod) return;
    GameObject& indicator = need(need(obstacle, "the board's obstacle").child(1), "the obstacle's lane-1 indicator");
    need(indicator.getComponent<Animator>(), "the indicator's Animator").setEnabled(true);
    moaterialcolors& colours = need(indicator.getComponent<moaterialcolors>(), "the indicator's moaterialcolors");
    colours.anim = true;
    for (auto& renderer : colours.mats)
        if (MeshRenderer* mesh = renderer.get(); mesh && !mesh->materials.empty())
            mesh->material().color = colors::green;
}

Routine running::prefect1() {
    if (SlowMo) GameManager::Instance->tutorialBool = true;
    Collider& board = *hit;
    GameManager::Instance->nameMethod(rayDistance, board.transform().position(), board);
    co_await wait(kRatingPause);
}

}  // namespace glyph::game
