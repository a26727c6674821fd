#include "game/race/board_fold.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace glyph::game {

namespace {
constexpr int kSolvedLayer = 13;
constexpr Color kSolvedTint{0.55f, 1.0f, 0.6f, 1.0f};
}  // namespace

void boardFold::start() {
    if (GameObject* aj = world().find("aj")) player_ = aj->self();
    for (GameObject* part : gameObject().children()) {
        rest_.push_back({part->self(), part->transform().localPosition, part->transform().localRotation});
        if (part->name() == "cover") cover_ = part->self();
    }
    if (const SpriteRenderer* picture = gameObject().getComponent<SpriteRenderer>()) pictureAlpha_ = picture->color.a;
}

// The board is between the camera and the runner: the runner is past its plane, the camera not.
void boardFold::lateUpdate() {
    dressCover();
    if (!folding && player_ && !player_->removed()) {
        const Transform& board = transform();
        const float runner = board.inverseTransformPoint(player_->transform().position()).z;
        const Camera* camera = Camera::main(world());
        const float eye = camera ? board.inverseTransformPoint(camera->transform().position()).z : -1.0f;
        folding = runner > passedBy && eye < runner;
    }
    if (!folding || fold >= 1) return;
    fold = foldSeconds > 0 ? std::min(1.0f, fold + world().deltaTime() / foldSeconds) : 1.0f;
    pose();
}

void boardFold::dressCover() {
    const SpriteRenderer* shape = gameObject().getComponent<SpriteRenderer>();
    if (!shape) return;
    revealed_ = revealed_ || shape->enabled();
    SpriteRenderer* face = cover_ ? cover_->getComponent<SpriteRenderer>() : nullptr;
    if (!revealed_ || !face) return;
    face->picture = shape->picture;
    face->color = gameObject().layer == kSolvedLayer ? kSolvedTint : colors::white;
}

void boardFold::pose() {
    // Eased, so the board drops quickly and settles.
    const float t = 1 - (1 - fold) * (1 - fold);
    const glm::quat tip = glm::angleAxis(glm::radians(90.0f * t), glm::vec3(1, 0, 0));
    const glm::vec3 pivot(0, pivotHeight, 0);
    for (const Rest& r : rest_) {
        GameObject* part = r.part.get();
        if (!part) continue;
        part->transform().localPosition = pivot + tip * (r.position - pivot);
        part->transform().localRotation = tip * r.rotation;
    }
    if (SpriteRenderer* picture = gameObject().getComponent<SpriteRenderer>()) picture->color.a = pictureAlpha_ * (1 - t);
}

void boardFold::reflect(Reflect<boardFold>& r) {
    r.summary("a sign board that folds its look away once the player's runner is past it; its volume stays");
    r.layer(kSolvedLayer, "a board here is solved: its face shows the shape tinted green");
    r.field("foldSeconds", &boardFold::foldSeconds).range(0, 10, "seconds", "from upright to flat")
        .field("pivotHeight", &boardFold::pivotHeight).unit("units", "the foot of the panel, in the board's own frame")
        .field("passedBy", &boardFold::passedBy).unit("units", "how far past the board's plane the runner is when it folds")
        .field("fold", &boardFold::fold).range(0, 1, "", "0 upright, 1 flat")
        .field("folding", &boardFold::folding);
}

GLYPH_COMPONENT(boardFold);

}  // namespace glyph::game
