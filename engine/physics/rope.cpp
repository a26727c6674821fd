#include "engine/physics/rope.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace glyph {

GLYPH_COMPONENT(RopePiece);
GLYPH_COMPONENT(Rope);

namespace {

constexpr float kFullTurn = 360.f;
// A full turn made in small steps may add up to a hair short of 360 degrees.
constexpr float kTurnTolerance = 0.01f;

// Any unit vector square to the (unit) axis.
glm::vec3 squareTo(const glm::vec3& axis) {
    const glm::vec3 other = std::abs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    return glm::normalize(glm::cross(other, axis));
}

// How far, in degrees within [-180, 180], the turn from `from` to `to` goes about `worldAxis`
// (right-handed); turns about other axes are left out.
float turnAbout(const glm::quat& from, const glm::quat& to, const glm::vec3& worldAxis) {
    const glm::quat delta = to * glm::inverse(from);
    float along = glm::dot(glm::vec3(delta.x, delta.y, delta.z), worldAxis);
    float w = delta.w;
    if (w < 0) {   // q and -q are the same turn: take the shorter way
        along = -along;
        w = -w;
    }
    return glm::degrees(2.f * std::atan2(along, w));
}

} // namespace

glm::vec3 RopePiece::backEnd() const { return transform().transformPoint(backEndOffset); }

void Rope::wind() {
    if (wound_) return;
    pieces_.clear();
    for (GameObject* child : gameObject().children())
        if (child->getComponent<RopePiece>()) pieces_.push_back(child->self());
    if (pieces_.empty()) makePieces();
    wound_ = true;
}

// The wraps sit side by side along the spool's axis, centred on the spool, each a full turn, so
// every back end lies on the same line across the coil.
void Rope::makePieces() {
    const Transform& s = spool->transform();
    const glm::vec3 localAxis = glm::normalize(axis);
    const glm::vec3 along = s.rotation() * localAxis;
    const glm::vec3 outward = s.rotation() * squareTo(localAxis);
    for (int i = 0; i < pieceCount; ++i) {
        GameObject& piece = world().createObject("Piece " + std::to_string(i), &gameObject());
        const float fromMiddle = (static_cast<float>(i) - 0.5f * static_cast<float>(pieceCount - 1)) * wrapSpacing;
        piece.transform().setPosition(s.position() + along * fromMiddle);
        piece.transform().setRotation(s.rotation());
        const glm::vec3 backEnd = piece.transform().position() + outward * wrapRadius;
        piece.addComponent<RopePiece>().backEndOffset = piece.transform().inverseTransformPoint(backEnd);
        pieces_.push_back(piece.self());
    }
}

int Rope::piecesLeft() {
    std::erase_if(pieces_, [](const Ref<GameObject>& p) { return !p || p->removalPending(); });
    return static_cast<int>(pieces_.size());
}

// Turns made while the rope was switched off do not count.
void Rope::onEnable() { lastSpoolRotation_ = spool->transform().rotation(); }

void Rope::followSpool() {
    const glm::quat now = spool->transform().rotation();
    const glm::vec3 worldAxis = glm::normalize(lastSpoolRotation_ * axis);
    const float turned = turnAbout(lastSpoolRotation_, now, worldAxis);
    lastSpoolRotation_ = now;
    if (piecesLeft() <= 1) return;   // a straight rope has nothing left to unwind
    const int sign = (unwindDirection > 0) - (unwindDirection < 0);
    unwound_ = std::max(0.f, unwound_ + static_cast<float>(sign) * turned);
    // A sample spans less than half a turn, so at most one piece comes off per sample: several
    // turns in one frame come off over its physics steps.
    if (unwound_ >= kFullTurn - kTurnTolerance) {
        takeOffFrontPiece();
        unwound_ = std::max(0.f, unwound_ - kFullTurn);
    }
}

void Rope::takeOffFrontPiece() {
    world().remove(*pieces_.front());
    pieces_.erase(pieces_.begin());
}

} // namespace glyph
