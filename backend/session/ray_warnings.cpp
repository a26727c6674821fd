#include "backend/session/ray_warnings.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "backend/session/level_warnings.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track.h"
#include "engine/track/track_follower.h"
#include "game/gesture/strokes.h"
#include "game/race/running.h"

namespace glyph {
namespace {

// Closer than this to the player's lane line, a board is the player's to read.
constexpr float kInLane = 1.25f;
// The ray is judged up to this short of the board: what stands at the board itself does not hide it.
constexpr double kBeforeBoard = 1;

bool isSignBoard(const GameObject& o) {
    if (o.layer() != 0 || !game::findSignShape(o.tag) || !o.getComponent<SpriteRenderer>()) return false;
    for (const Collider* c : o.getComponents<Collider>())
        if (c->isTrigger()) return true;
    return false;
}

// Whether the segment from `a` to `b` (world) passes through the box from `lo` to `hi` in `o`'s
// own space.
bool segmentHitsBox(const GameObject& o, glm::vec3 lo, glm::vec3 hi, const glm::vec3& a, const glm::vec3& b) {
    const glm::mat4 toLocal = o.transform().worldToLocal();
    const glm::vec3 la = glm::vec3(toLocal * glm::vec4(a, 1)), d = glm::vec3(toLocal * glm::vec4(b, 1)) - la;
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-9) {
            if (la[axis] < lo[axis] || la[axis] > hi[axis]) return false;
            continue;
        }
        double ta = (lo[axis] - la[axis]) / d[axis], tb = (hi[axis] - la[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool stopsTheRay(const GameObject& o, const glm::vec3& a, const glm::vec3& b) {
    for (const Collider* c : o.getComponents<Collider>()) {
        if (!c->enabled()) continue;
        if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
            if (segmentHitsBox(o, c->center() - box->size() * 0.5f, c->center() + box->size() * 0.5f, a, b)) return true;
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
            const glm::vec3 r(sphere->radius());
            if (segmentHitsBox(o, c->center() - r, c->center() + r, a, b)) return true;
        }
    }
    return false;
}

// A gate's own boards and volumes are the gates' spacing to judge (level_warnings.h), not this.
bool inAGate(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent()) {
        if (isSignBoard(*p)) return true;
        for (const GameObject* child : p->children())
            if (isSignBoard(*child)) return true;
    }
    return false;
}

// The runners never stop their own ray, nor do objects on the layer rays skip; a tutorial step
// holds the runner before its board on purpose, to show the shape while he waits.
bool couldStop(const GameObject& o) {
    if (!o.activeInHierarchy() || o.layer() == 2 || o.getComponents<Collider>().empty()) return false;
    if (o.getComponent("tutorial")) return false;
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->name().rfind("aj", 0) == 0) return false;
    return true;
}

} // namespace

std::vector<LevelFault> blockedRayWarnings(const std::vector<GameObject*>& objects) {
    std::vector<LevelFault> warnings;
    const Track* track = nullptr;
    for (const GameObject* o : objects)
        if (o->name() == "aj" && o->activeInHierarchy())
            if (const auto* f = o->getComponent<TrackFollower>()) track = f->track.get();
    if (!track || track->spline().length() <= 0) return warnings;
    const double length = track->spline().length();
    const glm::vec3 up(0, game::running::kRayHeight, 0);
    std::set<const GameObject*> gatesWarned;
    for (const GameObject* board : objects) {
        if (!isSignBoard(*board) || !board->activeInHierarchy()) continue;
        const glm::vec3 at = board->transform().position();
        const double f = trackFractionNear(*track, at);
        const glm::vec3 lane = track->lanePosition(f, 1);
        if (glm::distance(glm::vec2(lane.x, lane.z), glm::vec2(at.x, at.z)) > kInLane) continue;
        const GameObject* gate = board->parent() ? board->parent() : board;
        if (gatesWarned.count(gate)) continue;
        const double along = f * length;
        const glm::vec3 from = track->lanePosition(std::max(0.0, along - game::running::kRayLength) / length, 1) + up;
        const glm::vec3 to = track->lanePosition(std::max(0.0, along - kBeforeBoard) / length, 1) + up;
        // The ray is clear once the runner is past the last thing in it: from there the sign has
        // to be read and drawn before he reaches the board.
        const GameObject* last = nullptr;
        double lastAlong = -1;
        for (const GameObject* o : objects) {
            if (o == board || !couldStop(*o) || inAGate(*o) || !stopsTheRay(*o, from, to)) continue;
            const double where = trackFractionNear(*track, o->transform().position()) * length;
            if (where > lastAlong) last = o, lastAlong = where;
        }
        const double clear = along - lastAlong;
        if (!last || clear >= kSignReadableSeconds * game::running::kRunSpeed) continue;
        char units[32];
        std::snprintf(units, sizeof units, "%.1f", clear);
        warnings.push_back({board->path(), "sign board \"" + board->tag + "\" is hidden from the runner's ray by " +
                                               last->path() + " until he is past it, " + units +
                                               " units before the board: keep coins and volumes out of the player's "
                                               "lane in the 20 units before a board"});
        gatesWarned.insert(gate);
    }
    return warnings;
}

} // namespace glyph
