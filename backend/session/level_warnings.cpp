#include "backend/session/level_warnings.h"
#include "backend/session/ray_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/scene/scene_loader.h"
#include "engine/track/track.h"
#include "engine/track/track_follower.h"
#include "game/gesture/strokes.h"
#include "game/race/running.h"

namespace glyph {
namespace {

// Where the race camera sits from the player's runner when the level has no camera to say.
const glm::vec3 kDefaultCameraOffset{0, 5.2f, -8};
// Farther apart than the outer lanes of a gate.
constexpr float kLanesApart = 6;

struct Gate {
    GameObject* root;                  // the obstacle the boards stand in (or a lone board)
    std::vector<GameObject*> boards;
    double along = 0;                  // units along the track
};

void collect(GameObject& o, std::vector<GameObject*>& all) {
    all.push_back(&o);
    for (GameObject* child : o.children()) collect(*child, all);
}

bool isSignBoard(const GameObject& o) {
    if (o.layer() != 0 || !game::findSignShape(o.tag) || !o.getComponent<SpriteRenderer>()) return false;
    for (const Collider* c : o.getComponents<Collider>())
        if (c->isTrigger()) return true;
    return false;
}

bool inside(const GameObject& o, const GameObject& ancestor) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

std::string units(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", v);
    return s;
}

// The distance along the track's centre line of its point nearest to `p`.
double alongTrack(const Track& track, const glm::vec3& p) {
    return trackFractionNear(track, p) * track.spline().length();
}

// Whether the segment from `a` to `b` passes through the box that `o`'s mesh fills (its unit
// mesh stretched by the object's transform).
bool segmentHitsMesh(const GameObject& o, const glm::vec3& a, const glm::vec3& b) {
    const glm::mat4 toLocal = o.transform().worldToLocal();
    const glm::vec3 la = glm::vec3(toLocal * glm::vec4(a, 1)), lb = glm::vec3(toLocal * glm::vec4(b, 1));
    const glm::vec3 d = lb - la;
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const double half = 0.5;
        if (std::abs(d[axis]) < 1e-9) {
            if (std::abs(la[axis]) > half) return false;
            continue;
        }
        double ta = (-half - la[axis]) / d[axis], tb = (half - la[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Lone boards side by side across the lanes, showing one shape.
bool sameGate(const GameObject& a, const GameObject& b) {
    return a.tag == b.tag && glm::distance(a.transform().position(), b.transform().position()) < kLanesApart;
}

class Warner {
public:
    Warner(const std::vector<GameObject*>& roots, const std::string& file, const std::vector<RareShape>& rare) {
        const std::string name = file.substr(file.find_last_of('/') + 1);
        for (const RareShape& r : rare)
            if (r.file == name) rare_.push_back(r);
        for (GameObject* r : roots) collect(*r, all_);
        for (GameObject* o : all_) {
            if (!isSignBoard(*o) || !o->activeInHierarchy()) continue;
            GameObject* root = o->parent() ? o->parent() : o;
            // Boards standing alone (a ball level's) make one gate with the lanes beside them.
            auto g = std::find_if(gates_.begin(), gates_.end(), [&](const Gate& x) {
                return x.root == root || (!o->parent() && !x.root->parent() && sameGate(*x.boards.front(), *o));
            });
            if (g == gates_.end()) g = gates_.insert(gates_.end(), Gate{root, {}, 0});
            g->boards.push_back(o);
        }
        player_ = find("aj");
        if (player_)
            if (auto* f = player_->getComponent<TrackFollower>()) track_ = f->track.get();
    }

    std::vector<LevelFault> run() {
        if (track_) {
            closeGates();
            hiddenBoards();
            for (LevelFault& w : blockedRayWarnings(all_)) warnings_.push_back(std::move(w));
        }
        rareShapes();
        return warnings_;
    }

private:
    GameObject* find(const std::string& name) const {
        for (GameObject* o : all_)
            if (o->name() == name && o->activeInHierarchy()) return o;
        return nullptr;
    }

    void warn(const GameObject& o, const std::string& problem) { warnings_.push_back({o.path(), problem}); }

    // The player's speed between the gates: the follow speed a runner runs at, or more if the
    // level sets the player's follower faster.
    double runSpeed() const {
        double speed = game::running::kRunSpeed;
        if (auto* f = player_->getComponent<TrackFollower>()) speed = std::max<double>(speed, f->followSpeed);
        return speed;
    }

    void closeGates() {
        for (Gate& g : gates_) g.along = alongTrack(*track_, g.boards.front()->transform().position());
        std::vector<Gate*> order;
        for (Gate& g : gates_) order.push_back(&g);
        std::stable_sort(order.begin(), order.end(), [](const Gate* a, const Gate* b) { return a->along < b->along; });
        const double speed = runSpeed();
        for (size_t i = 1; i < order.size(); ++i) {
            const double gap = order[i]->along - order[i - 1]->along;
            const double seconds = gap / speed;
            if (seconds >= kSignReadableSeconds) continue;
            warn(*order[i]->boards.front(),
                 "sign gate stands " + units(gap) + " units (" + units(seconds) + " s of running) after the gate at " +
                     order[i - 1]->root->path() + "; a sign needs " + units(kSignReadableSeconds) +
                     " s to be read and drawn");
        }
    }

    // The race camera follows the player at the offset it starts with; a board is seen from
    // there as the runner's ray reveals it, 20 units before the board.
    void hiddenBoards() {
        glm::vec3 offset = kDefaultCameraOffset;
        GameObject* camera = find("cam1");
        if (camera) offset = camera->transform().position() - player_->transform().position();
        const double length = track_->spline().length();
        for (const Gate& g : gates_) {
            GameObject* board = g.boards.size() > 1 ? g.boards[1] : g.boards.front();   // the player's lane
            const glm::vec3 target = board->transform().position();
            const double revealAt = std::max(0.0, alongTrack(*track_, target) - game::running::kRayLength);
            const glm::vec3 eye = track_->lanePosition(revealAt / length, 1) + offset;
            for (GameObject* o : all_) {
                if (!hides(*o, g, camera)) continue;
                if (!segmentHitsMesh(*o, eye, target)) continue;
                warn(*board, "sign board " + std::string("\"") + board->tag + "\" is hidden from the race camera by " +
                                 o->path() + " as its sign is revealed");
                break;
            }
        }
    }

    // Scenery that can stand between the camera and a board: solid meshes outside every gate,
    // the runners and the cameras; flat ground and the track cannot.
    bool hides(const GameObject& o, const Gate& gate, const GameObject* camera) const {
        const MeshRenderer* mesh = o.getComponent<MeshRenderer>();
        if (!mesh || !mesh->enabled() || !o.activeInHierarchy()) return false;
        if (mesh->mesh() == "plane" || mesh->mesh() == "track" || mesh->mesh() == "quad") return false;
        if (inside(o, *gate.root)) return false;
        if (camera && inside(o, *camera)) return false;
        for (const GameObject* p = &o; p; p = p->parent())
            if (p->name().rfind("aj", 0) == 0 || p->getComponent<Camera>()) return false;
        return true;
    }

    void rareShapes() {
        for (const RareShape& r : rare_) {
            const std::string& shape = r.shape;
            const double rate = r.rate;
            const int first = r.firstDrawings;
            for (const Gate& g : gates_) {
                if (g.boards.front()->tag != shape) continue;
                warn(*g.boards.front(), "sign shape \"" + shape + "\" is rarely accepted: the balance report finds " +
                                            std::to_string(static_cast<int>(std::lround(rate * 100))) + "% of " +
                                            std::to_string(first) + " first drawings accepted");
                break;
            }
        }
    }

    std::vector<RareShape> rare_;
    std::vector<GameObject*> all_;
    std::vector<Gate> gates_;
    GameObject* player_ = nullptr;
    const Track* track_ = nullptr;
    std::vector<LevelFault> warnings_;
};

} // namespace

double trackFractionNear(const Track& track, const glm::vec3& p) {
    const int samples = std::max(200, static_cast<int>(track.spline().length() * 2));
    double best = std::numeric_limits<double>::max(), at = 0;
    for (int i = 0; i <= samples; ++i) {
        const double f = static_cast<double>(i) / samples;
        const glm::vec3 q = track.lanePosition(f, 1);
        const double d = glm::distance(glm::vec2(q.x, q.z), glm::vec2(p.x, p.z));
        if (d < best) best = d, at = f;
    }
    return at;
}

std::vector<LevelFault> levelWarnings(const std::vector<GameObject*>& roots, const std::string& sceneFile,
                                      const std::vector<RareShape>& rareShapes) {
    return Warner(roots, sceneFile, rareShapes).run();
}

std::vector<LevelFault> warnLevel(const std::string& sceneFile, const std::string& assetsDir,
                                  const std::vector<RareShape>& rareShapes) {
    World world;
    SceneLoader loader(assetsDir);
    return levelWarnings(loader.buildFile(world, sceneFile), sceneFile, rareShapes);
}

} // namespace glyph
