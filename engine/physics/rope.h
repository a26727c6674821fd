#pragma once
// A rope wound around a turnable object, its spool: one piece per wrap, the pieces being the
// children of the rope's object in order along the rope. Turning the spool the unwinding way
// takes one wrap off per full turn since the last one came off (the front piece, child 0, goes
// first), until a single piece is left: the rope then lies straight.
//
// The spool's turn is measured about its own axis, sampled each physics step and each late
// frame, so it may turn by up to half a turn between two samples; turning it the wrong way
// winds the current wrap back, but never further than where the last piece came off.
#include <vector>

#include "engine/core/component.h"

namespace glyph {

// One wrap of the rope: a ring round the spool's axis, its object at the ring's centre.
class RopePiece : public Component {
public:
    glm::vec3 backEndOffset{0};   // the back end point, where the next piece begins, in the piece's own space

    glm::vec3 backEnd() const;    // world position of the back end point

    static void reflect(Reflect<RopePiece>& r) { r.field("backEndOffset", &RopePiece::backEndOffset); }
};

class Rope : public Component {
public:
    Ref<GameObject> spool;        // the object the rope is wrapped around
    int pieceCount = 5;           // wraps, one piece each
    float wrapRadius = 0.5f;      // distance of the rope from the spool's axis
    float wrapSpacing = 0.2f;     // between neighbouring wraps, along the axis
    glm::vec3 axis{0, 1, 0};      // the spool's axis, in the spool's own space
    int unwindDirection = 1;      // sign of the turn about the axis (right-handed) that unwinds; 0 never
    Ref<GameObject> anchor;       // where the rope's free end is tied (only drawn; none: no free end)

    // Makes the pieces around the spool if the rope has none yet (a rope laid out in the scene
    // keeps its own). Done at creation; a behaviour that reads the pieces while it is itself
    // being created may call it first, since objects are created in scene order.
    void wind();
    // Pieces still on the rope (those already taken off are not counted, even before their
    // removal takes effect at the end of the frame).
    int piecesLeft();

    void awake() override { wind(); }
    void onEnable() override;
    void fixedUpdate() override { followSpool(); }
    void lateUpdate() override { followSpool(); }

    Rope() = default;
    Rope(const Rope& o)
        : Component(o), spool(o.spool), pieceCount(o.pieceCount), wrapRadius(o.wrapRadius), wrapSpacing(o.wrapSpacing),
          axis(o.axis), unwindDirection(o.unwindDirection), anchor(o.anchor) {}

    static void reflect(Reflect<Rope>& r) {
        r.field("spool", &Rope::spool).field("pieceCount", &Rope::pieceCount).field("wrapRadius", &Rope::wrapRadius)
            .field("wrapSpacing", &Rope::wrapSpacing).field("axis", &Rope::axis)
            .field("unwindDirection", &Rope::unwindDirection).field("anchor", &Rope::anchor);
    }

private:
    void makePieces();
    void followSpool();
    void takeOffFrontPiece();

    bool wound_ = false;
    std::vector<Ref<GameObject>> pieces_;           // front (first to come off) first
    glm::quat lastSpoolRotation_{1, 0, 0, 0};
    float unwound_ = 0;                              // degrees turned the unwinding way since the last piece came off
};

} // namespace glyph
