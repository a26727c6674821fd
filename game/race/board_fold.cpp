#include "game/race/board_fold.h"

#include <algorithm>
#include <cstring>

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
        rest_.push_back({part->self(), part->transform().localPosition(), part->transform().localRotation()});
        if (part->name() == "cover") cover_ = part->self();
    }
    SpriteRenderer* picture = gameObject().getComponent<SpriteRenderer>();
    shape_ = refTo(picture);
    if (picture) pictureAlpha_ = picture->color.a;
    GameObject* cover = cover_.get();
    face_ = refTo(cover ? cover->getComponent<SpriteRenderer>() : nullptr);
}

// The board's world-to-local matrix, worked out again only when a link of its parent chain has
// moved, turned, grown or been re-parented since the last time: the boards stand still, and each
// asks where the runner is every frame until it folds.
const glm::mat4& boardFold::worldToLocal() {
    const Transform* link = &transform();
    std::size_t i = 0;
    for (; link && i < chain_.size(); link = link->parent(), ++i) {
        const Link& kept = chain_[i];
        if (kept.transform != link || std::memcmp(&kept.position, &link->localPosition(), sizeof kept.position) != 0 ||
            std::memcmp(&kept.rotation, &link->localRotation(), sizeof kept.rotation) != 0 ||
            std::memcmp(&kept.scale, &link->localScale(), sizeof kept.scale) != 0)
            break;
    }
    if (chain_.empty() || link || i != chain_.size()) {
        chain_.clear();
        for (link = &transform(); link; link = link->parent())
            chain_.push_back({link, link->localPosition(), link->localRotation(), link->localScale()});
        worldToLocal_ = transform().worldToLocal();
    }
    return worldToLocal_;
}

// The board is between the camera and the runner: the runner is past its plane, the camera not.
void boardFold::lateUpdate() {
    dressCover();
    if (!folding && player_ && !player_->removed()) {
        // As Transform::inverseTransformPoint, from the kept matrix.
        const glm::mat4& toBoard = worldToLocal();
        const float runner = glm::vec3(toBoard * glm::vec4(player_->transform().position(), 1.f)).z;
        // Where the camera is matters only once the runner is past the board.
        if (runner > passedBy) {
            const Camera* camera = Camera::main(world());
            const float eye = camera ? glm::vec3(toBoard * glm::vec4(camera->transform().position(), 1.f)).z : -1.0f;
            folding = eye < runner;
        }
    }
    if (!folding || fold >= 1) return;
    fold = foldSeconds > 0 ? std::min(1.0f, fold + world().deltaTime() / foldSeconds) : 1.0f;
    pose();
}

void boardFold::dressCover() {
    const SpriteRenderer* shape = shape_.get();
    if (!shape) return;
    revealed_ = revealed_ || shape->enabled();
    if (!revealed_) return;
    SpriteRenderer* face = face_.get();
    if (!face) return;
    if (face->picture != shape->picture) face->picture = shape->picture;
    face->color = gameObject().layer() == kSolvedLayer ? kSolvedTint : colors::white;
}

void boardFold::pose() {
    // Eased, so the board drops quickly and settles.
    const float t = 1 - (1 - fold) * (1 - fold);
    const glm::quat tip = glm::angleAxis(glm::radians(90.0f * t), glm::vec3(1, 0, 0));
    const glm::vec3 pivot(0, pivotHeight, 0);
    for (const Rest& r : rest_) {
        GameObject* part = r.part.get();
        if (!part) continue;
        part->transform().setLocalPosition(pivot + tip * (r.position - pivot));
        part->transform().setLocalRotation(tip * r.rotation);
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
