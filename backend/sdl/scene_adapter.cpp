#include "backend/sdl/scene_adapter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "backend/sdl/character_pictures.h"
#include "backend/sdl/pole_pictures.h"
#include "backend/sdl/rope_drawing.h"
#include "backend/sdl/sign_pictures.h"
#include "backend/sdl/track_mesh.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track.h"
#include "game/gesture/strokes.h"
#include "game/layers.h"

namespace glyph::sdl {

namespace {

constexpr float kSecondMaterialGlow = 0.5f;

constexpr int kGroundLayer = game::layers::kGround;
constexpr float kShadowReach = 30.0f;     // no shadow for a caster higher than this above ground

glm::vec4 rgba(const Color& c) { return c.vec(); }

// ---------------------------------------------------------------------------------------------
// Camera and light

void fillCamera(const Camera& camera, RenderList& list) {
    const Transform& t = camera.gameObject().transform();
    CameraView& view = list.camera;
    view.position = t.position();
    view.rotation = t.rotation();
    view.fieldOfView = camera.fieldOfView;
    view.nearPlane = camera.nearClip;
    view.farPlane = camera.farClip;
    // The background colour is the sky overhead; the horizon is a paler mix of it, and far
    // things fade into that.
    const glm::vec3 background(camera.background.r, camera.background.g, camera.background.b);
    view.skyTop = background * 0.9f;
    view.skyHorizon = glm::mix(background, glm::vec3(1.0f), 0.55f);
    list.lighting.fogColor = view.skyHorizon;
    list.lighting.fogEnd = std::min(Lighting{}.fogEnd, camera.farClip);
}

void fillLight(World& world, RenderList& list) {
    const Lighting defaults;
    list.lighting.sunDirection = defaults.sunDirection;
    list.lighting.sunColor = defaults.sunColor;
    for (Light* light : world.findObjectsOfType<Light>()) {
        if (!light->enabled()) continue;
        const Transform& t = light->gameObject().transform();
        list.lighting.sunDirection = t.rotation() * glm::vec3(0, 0, 1);
        // A white light of intensity 1 gives the renderer's usual sun.
        list.lighting.sunColor = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity *
                                 defaults.sunColor;
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Overlay cameras

// What an overlay camera sees, moved in front of the view camera. A point's place in the
// overlay's camera space, scaled uniformly (which keeps it on the same pixel) and across by the
// ratio of the two fields of view, becomes its place in the view camera's space, just beyond
// the near plane, so it stays on top of the world.
class Overlay {
public:
    Overlay(const Camera& overlay, const CameraView& view) {
        const Transform& t = overlay.gameObject().transform();
        eye_ = t.position();
        turn_ = glm::normalize(t.rotation());
        forward_ = turn_ * glm::vec3(0, 0, 1);
        near_ = overlay.nearClip;
        range_ = overlay.farClip;
        widen_ = std::tan(glm::radians(view.fieldOfView) * 0.5f) / std::tan(glm::radians(overlay.fieldOfView) * 0.5f);
        viewEye_ = view.position;
        viewTurn_ = glm::normalize(view.rotation);
        viewNear_ = view.nearPlane;
    }

    float depth(glm::vec3 p) const { return glm::dot(p - eye_, forward_); }
    bool sees(glm::vec3 p) const { return depth(p) > near_ && glm::distance(p, eye_) <= range_; }
    // Whether a box holds any point within its reach (with a little room for rounding).
    bool reaches(glm::vec3 low, glm::vec3 high) const {
        return !(glm::distance(glm::clamp(eye_, low, high), eye_) > range_ * 1.001f + 0.01f);
    }

    // The move for things whose nearest point lies `nearest` deep in the overlay's view.
    float scale(float nearest) const { return 2.0f * viewNear_ / std::max(nearest, 1e-3f); }
    glm::mat4 matrix(float nearest) const {
        const float s = scale(nearest);
        return glm::translate(glm::mat4(1.0f), viewEye_) * glm::mat4_cast(viewTurn_) *
               glm::scale(glm::mat4(1.0f), glm::vec3(s * widen_, s * widen_, s)) * glm::mat4_cast(glm::inverse(turn_)) *
               glm::translate(glm::mat4(1.0f), -eye_);
    }
    float widthScale(float nearest) const { return scale(nearest) * widen_; }

private:
    glm::vec3 eye_{0.0f}, viewEye_{0.0f}, forward_{0, 0, 1};
    glm::quat turn_{1, 0, 0, 0}, viewTurn_{1, 0, 0, 0};
    float near_ = 0.3f, range_ = 1000.0f, widen_ = 1.0f, viewNear_ = 0.3f;
};

struct Overlays {
    std::vector<Overlay> list;
    // The topmost overlay that sees the point, or null: then the view camera draws it.
    const Overlay* at(glm::vec3 p) const {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->sees(p)) return &*it;
        return nullptr;
    }
};

glm::vec3 moved(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// ---------------------------------------------------------------------------------------------
// What the view camera sees

// How much wider than the game's screen the sides of the view stand: the window's own shape may
// differ from the screen's for the frame of a resize.
constexpr float kSideMargin = 1.25f;

// The view camera's volume. A sphere wholly outside one of its six sides cannot show.
class ViewVolume {
public:
    ViewVolume() = default;   // without a view camera: sees everything
    ViewVolume(const CameraView& view, float aspect) {
        const float halfV = glm::radians(view.fieldOfView) * 0.5f;
        if (!(halfV > 0.0f && halfV < glm::radians(89.0f)) || !(aspect > 0.0f) || !(view.farPlane > 0.0f)) return;
        const float halfH = std::atan(std::tan(halfV) * aspect * kSideMargin);
        const glm::quat turn = glm::normalize(view.rotation);
        eye_ = view.position;
        right_ = turn * glm::vec3(1, 0, 0);
        up_ = turn * glm::vec3(0, 1, 0);
        forward_ = turn * glm::vec3(0, 0, 1);
        near_ = view.nearPlane;
        far_ = view.farPlane;
        sinV_ = std::sin(halfV);
        cosV_ = std::cos(halfV);
        sinH_ = std::sin(halfH);
        cosH_ = std::cos(halfH);
        on_ = true;
    }

    bool sees(glm::vec3 centre, float radius) const {
        if (!on_) return true;
        if (!(radius >= 0.0f) || !std::isfinite(radius)) return true;   // a size that is no number: draw it
        const glm::vec3 q = centre - eye_;
        const float x = glm::dot(q, right_), y = glm::dot(q, up_), z = glm::dot(q, forward_);
        if (z < near_ - radius || z > far_ + radius) return false;
        // The distance inside each side, of a point in camera space: z sin(half angle) - |x or y| cos(half angle).
        if (z * sinV_ - std::abs(y) * cosV_ < -radius) return false;
        if (z * sinH_ - std::abs(x) * cosH_ < -radius) return false;
        return true;
    }

private:
    bool on_ = false;
    glm::vec3 eye_{0.0f}, right_{1, 0, 0}, up_{0, 1, 0}, forward_{0, 0, 1};
    float near_ = 0.0f, far_ = 0.0f, sinV_ = 0.0f, cosV_ = 1.0f, sinH_ = 0.0f, cosH_ = 1.0f;
};

// The largest stretch a model matrix gives any direction (the length of its longest axis).
float largestScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// ---------------------------------------------------------------------------------------------
// Shadows

// What shadows fall on: solid ground (layer 9 colliders), flat ground planes (plane meshes on
// layer 9) and the tracks' paths.
struct Ground {
    // A plane's world matrix and its inverse, worked out once a frame for all the casters.
    struct Plane {
        glm::mat4 toWorld, toLocal;
    };
    Physics* physics = nullptr;
    std::vector<Plane> planes;
    std::vector<const Track*> tracks;

    Ground(World& world, const std::vector<const Transform*>& groundPlanes, const std::vector<Track*>& shownTracks)
        : physics(world.system<Physics>()), tracks(shownTracks.begin(), shownTracks.end()) {
        planes.reserve(groundPlanes.size());
        for (const Transform* plane : groundPlanes) {
            const glm::mat4 toWorld = plane->localToWorld();
            planes.push_back({toWorld, glm::inverse(toWorld)});   // as Transform's inverseTransformPoint has it
        }
    }

    static bool isPlane(const MeshRenderer& r) {
        return r.enabled() && r.mesh() == "plane" && r.gameObject().layer() == kGroundLayer;
    }
    static std::vector<const Transform*> planesOf(const std::vector<MeshRenderer*>& renderers) {
        std::vector<const Transform*> found;
        for (MeshRenderer* r : renderers)
            if (isPlane(*r)) found.push_back(&r->gameObject().transform());
        return found;
    }

    // Ground at height y counts for a point when it lies at or below it; the highest counts.
    static void offer(std::optional<float>& best, glm::vec3 point, float y) {
        if (y <= point.y + 0.1f && (!best || y > *best)) best = y;
    }
    // The height of the solid ground a ray straight down from the point meets, if any.
    std::optional<float> solidBelow(glm::vec3 point) const {
        // The collision world is as the last physics step left it: at most a step behind.
        auto hit = physics->collisionWorld().raycast(point, glm::vec3(0, -1, 0), kShadowReach, 1u << kGroundLayer);
        return hit ? std::optional<float>(hit->point.y) : std::nullopt;
    }
    void offerSolid(glm::vec3 point, std::optional<float>& best) const {
        if (!physics) return;
        if (const std::optional<float> solid = solidBelow(point)) offer(best, point, *solid);
    }
    // Moves whenever the solid ground could meet a ray differently.
    std::uint64_t solidStamp() const { return physics ? physics->collisionWorld().changeStamp(1u << kGroundLayer) : 0; }
    void offerPlanes(glm::vec3 point, std::optional<float>& best) const {
        for (const Plane& plane : planes) {
            const glm::vec3 local(plane.toLocal * glm::vec4(point, 1.0f));
            if (std::abs(local.x) <= 5.0f && std::abs(local.z) <= 5.0f)
                offer(best, point, glm::vec3(plane.toWorld * glm::vec4(local.x, 0.0f, local.z, 1.0f)).y);
        }
    }
    void offerTracks(glm::vec3 point, std::optional<float>& best) const {
        for (const Track* track : tracks) {
            const Spline& path = track->spline();
            if (path.length() <= 0.0) continue;
            const glm::vec3 on = path.positionAt(path.nearestFraction(point));
            if (glm::length(glm::vec2(on.x - point.x, on.z - point.z)) <= track->width * 0.5f) offer(best, point, on.y);
        }
    }

    // The height of the highest ground at or below the point.
    std::optional<float> below(glm::vec3 point) const {
        std::optional<float> best;
        offerSolid(point, best);
        offerPlanes(point, best);
        offerTracks(point, best);
        return best;
    }
};

// A shadow lies within kShadowReach below its caster and is at most kLargestShadow across.
constexpr float kLargestShadow = 4.0f;

// Where the ground could be under a caster at `at` is nowhere in view: its shadow cannot show.
bool columnOutOfView(const ViewVolume& view, glm::vec3 at) {
    const float halfReach = (kShadowReach + 0.1f) * 0.5f;
    return !view.sees({at.x, at.y + 0.1f - halfReach, at.z}, std::hypot(halfReach, kLargestShadow));
}

// The shadow of a caster at `at`, of the given size, on ground at `floor` (if any), when in view.
void placeShadow(glm::vec3 at, glm::vec3 lossyScale, std::optional<float> floor, const ViewVolume& view, RenderList& list) {
    if (!floor) return;
    const float height = at.y - *floor;
    if (height > kShadowReach) return;
    const glm::vec3 scale = glm::abs(lossyScale);
    float radius = std::clamp(std::max(scale.x, scale.z), 0.15f, kLargestShadow);
    // A body at standing height keeps its full blob; one in the air leaves a smaller one.
    radius *= std::clamp(1.0f - std::max(height - 1.5f, 0.0f) / 10.0f, 0.45f, 1.0f);
    const glm::vec3 shadow(at.x, *floor, at.z);
    if (!view.sees(shadow, radius)) return;
    list.shadows.push_back({shadow, radius});
}

void addShadow(const Ground& ground, const Transform& caster, const ViewVolume& view, RenderList& list) {
    const glm::vec3 at = caster.position();
    // Where the ground is need not be looked for when nowhere it could be is in view.
    if (columnOutOfView(view, at)) return;
    placeShadow(at, caster.lossyScale(), ground.below(at), view, list);
}

// ---------------------------------------------------------------------------------------------
// The draws

// A renderer whose mesh is "track" draws the ribbon of the Track on its own object.
bool drawsRibbon(const MeshRenderer& renderer) {
    return renderer.mesh() == "track" && renderer.gameObject().getComponent<Track>();
}

const glm::mat4 kIdentity(1.0f);

// The draw of a shown renderer whose object's world matrix is `model`, put at the end of the
// list; `ribbon`: whether it draws its track's ribbon (drawsRibbon).
MeshDraw& addMeshDraw(const MeshRenderer& renderer, const glm::mat4& model, bool ribbon, RenderList& list) {
    const Material material = renderer.materials.empty() ? Material{} : renderer.materials.front();
    MeshDraw& draw = list.meshes.emplace_back();
    if (ribbon) {
        draw.mesh = SceneAdapter::trackMeshName(renderer.gameObject());   // with the identity: the path is in world space already
    } else {
        draw.mesh = renderer.mesh();
        draw.model = model;
    }
    draw.color = rgba(material.color);
    draw.emission = glm::vec3(material.emission.r, material.emission.g, material.emission.b);
    // A mesh is drawn in one colour; a second material shows as a glow over the first (a
    // sinking stepping stone paints its second material green, black while it rests).
    if (renderer.materials.size() > 1) {
        const Color& glow = renderer.materials[1].color;
        draw.emission += glm::vec3(glow.r, glow.g, glow.b) * kSecondMaterialGlow;
    }
    return draw;
}

// Every renderer worked out afresh.
template <class Bounds>
void addMeshes(World& world, const std::vector<Track*>& shownTracks, const Overlays& overlays, const ViewVolume& view,
               Bounds&& boundsOf, RenderList& list) {
    const std::vector<MeshRenderer*> renderers = world.findObjectsOfType<MeshRenderer>();
    const Ground ground(world, Ground::planesOf(renderers), shownTracks);
    for (MeshRenderer* renderer : renderers) {
        if (!renderer->enabled()) continue;
        const GameObject& object = renderer->gameObject();
        MeshDraw& draw = addMeshDraw(*renderer, object.transform().localToWorld(), drawsRibbon(*renderer), list);
        const glm::vec3 at(draw.model[3]);
        if (const Overlay* overlay = overlays.at(at)) {
            draw.model = overlay->matrix(overlay->depth(at)) * draw.model;
            continue;
        }
        if (renderer->castShadow()) addShadow(ground, object.transform(), view, list);   // adds to the shadows only
        if (const SceneAdapter::MeshBounds* bounds = boundsOf(draw.mesh))
            if (!view.sees(moved(draw.model, bounds->centre), bounds->radius * largestScale(draw.model))) list.meshes.pop_back();
    }
}

void addSprites(World& world, const Overlays& overlays, const ViewVolume& view, RenderList& list) {
    for (SpriteRenderer* sprite : world.findObjectsOfType<SpriteRenderer>()) {
        if (!sprite->enabled()) continue;
        SpriteDraw draw{sprite->picture, sprite->gameObject().transform().localToWorld(), rgba(sprite->color), sprite->size};
        const glm::vec3 at(draw.model[3]);
        if (const Overlay* overlay = overlays.at(at)) draw.model = overlay->matrix(overlay->depth(at)) * draw.model;
        else if (!view.sees(at, 0.5f * glm::length(draw.size) * largestScale(draw.model))) continue;
        list.sprites.push_back(std::move(draw));
    }
}

// An overlay's line, moved in front of the view, as flat quads facing the camera, one per piece
// with square ends that cover the joints: sprites draw nearest last, so it stays over the world's
// sprites too, where a line would go under them.
void addOverlayLine(const LineDraw& line, glm::vec3 eye, RenderList& list) {
    const float half = line.width * 0.5f;
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        const glm::vec3 a = line.points[i], b = line.points[i + 1];
        const float length = glm::distance(a, b);
        if (length < 1e-6f) continue;
        const glm::vec3 along = (b - a) / length, middle = (a + b) * 0.5f;
        const glm::vec3 facing = glm::normalize(eye - middle);
        const glm::vec3 across = glm::cross(facing, along);
        if (glm::length(across) < 1e-6f) continue;
        glm::mat4 model(1.0f);
        model[0] = glm::vec4(along, 0);
        model[1] = glm::vec4(glm::normalize(across), 0);
        model[2] = glm::vec4(-facing, 0);
        model[3] = glm::vec4(middle, 1);
        list.sprites.push_back({"", model, line.color, {length + 2.0f * half, line.width}});
    }
}

void addLines(World& world, const Overlays& overlays, RenderList& list) {
    for (LineRenderer* line : world.findObjectsOfType<LineRenderer>()) {
        if (!line->enabled() || line->points.size() < 2) continue;
        LineDraw draw{line->points, line->width, rgba(line->color)};
        if (!line->useWorldSpace) {
            const Transform& t = line->gameObject().transform();
            for (glm::vec3& p : draw.points) p = t.transformPoint(p);
        }
        const Overlay* overlay = overlays.at(draw.points.front());
        if (!overlay) {
            list.lines.push_back(std::move(draw));
            continue;
        }
        float nearest = overlay->depth(draw.points.front());
        for (const glm::vec3& p : draw.points) nearest = std::min(nearest, std::max(overlay->depth(p), 1e-3f));
        const glm::mat4 m = overlay->matrix(nearest);
        for (glm::vec3& p : draw.points) p = moved(m, p);
        draw.width *= overlay->widthScale(nearest);
        addOverlayLine(draw, list.camera.position, list);
    }
}

void addParticles(World& world, const Overlays& overlays, RenderList& list) {
    for (ParticleSystem* system : world.findObjectsOfType<ParticleSystem>()) {
        if (!system->enabled() || onScreenEmitter(*system)) continue;
        const Transform& t = system->gameObject().transform();
        for (const Particle& p : system->particles()) {
            const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            glm::vec4 color = rgba(p.color);
            color.a *= 1.0f - life * life;   // fades out towards the end of its life
            ParticleDraw draw{system->worldSpace ? p.position : t.transformPoint(p.position), p.size, color};
            if (const Overlay* overlay = overlays.at(draw.position)) {
                const float depth = overlay->depth(draw.position);
                draw.position = moved(overlay->matrix(depth), draw.position);
                draw.size *= overlay->widthScale(depth);
            }
            list.particles.push_back(draw);
        }
    }
}

} // namespace

// The meshes walked with what did not change since the last frame kept, and of the meshes that
// stand still only those in cells that can show looked at: the same list as addMeshes gives.
struct KeptWalk {
    using Kept = SceneAdapter::Kept;
    using Cell = SceneAdapter::Cell;
    using Region = SceneAdapter::Region;

    static constexpr float kCellSize = 24.0f;             // across a cell of the grid, in metres
    static constexpr std::int64_t kRegionCells = 8;      // across a region, in cells
    static constexpr std::size_t kLooksForGonePerFrame = 32;   // entries looked at for a renderer gone

    static bool finite(glm::vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

    static std::int64_t cellIndex(float v) {
        return static_cast<std::int64_t>(std::clamp(std::floor(v / kCellSize), -1e9f, 1e9f));
    }
    static std::int64_t keyOf(std::int64_t x, std::int64_t z) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << 32) ^ (z & 0xffffffff);
    }
    static std::int64_t cellKey(glm::vec3 p) { return keyOf(cellIndex(p.x), cellIndex(p.z)); }
    // The region of the cell a point lies in: kRegionCells cells across.
    static std::int64_t regionKey(glm::vec3 p) {
        return keyOf(cellIndex(p.x) / kRegionCells - (cellIndex(p.x) % kRegionCells < 0),
                     cellIndex(p.z) / kRegionCells - (cellIndex(p.z) % kRegionCells < 0));
    }

    // A renderer gone (its entry is the last that holds it) or destroyed: its entry goes.
    static bool dead(const Kept& k) { return k.life.expired() || k.renderer->destroyed(); }

    static bool inCell(const SceneAdapter& a, const Kept& k) {
        return k.bucket && k.bucket != &a.moving_ && k.bucket != &a.unfiled_;
    }

    static void put(std::vector<Kept*>& bucket, Kept& k) {
        k.bucket = &bucket;
        k.slot = bucket.size();
        bucket.push_back(&k);
    }

    // Out of the cell or list that holds it.
    static void take(SceneAdapter& a, Kept& k) {
        if (!k.bucket) return;
        std::vector<Kept*>& bucket = *k.bucket;
        Kept* last = bucket.back();
        bucket[k.slot] = last;
        last->slot = k.slot;
        bucket.pop_back();
        if (inCell(a, k)) {
            ++a.filedVersion_;
            if (bucket.empty()) dropCell(a, k.cell);
        }
        k.bucket = nullptr;
    }

    // An emptied cell leaves its region; the region's box is made afresh around those left.
    static void dropCell(SceneAdapter& a, std::int64_t key) {
        const auto found = a.cells_.find(key);
        Cell& cell = found->second;
        const auto held = a.regions_.find(cell.region);
        Region& region = held->second;
        Cell* last = region.cells.back();
        region.cells[cell.slot] = last;
        last->slot = cell.slot;
        region.cells.pop_back();
        a.cells_.erase(found);
        if (region.cells.empty()) {
            a.regions_.erase(held);
            return;
        }
        region.low = region.cells.front()->low;
        region.high = region.cells.front()->high;
        for (const Cell* c : region.cells) {
            region.low = glm::min(region.low, c->low);
            region.high = glm::max(region.high, c->high);
        }
    }

    static void setPlane(SceneAdapter& a, Kept& k, bool plane) {
        if (k.plane == plane) return;
        k.plane = plane;
        if (plane) a.planes_.push_back(&k);
        else a.planes_.erase(std::find(a.planes_.begin(), a.planes_.end(), &k));
    }

    static void drop(SceneAdapter& a, Kept& k) {
        take(a, k);
        setPlane(a, k, false);
        if (auto found = a.keptAt_.find(k.renderer); found != a.keptAt_.end() && found->second == &k) a.keptAt_.erase(found);
        const std::size_t at = k.at;
        if (at + 1 != a.entries_.size()) {
            std::swap(a.entries_[at], a.entries_.back());
            a.entries_[at]->at = at;
        }
        a.entries_.pop_back();   // k is gone
    }

    static void forgetAll(SceneAdapter& a) {
        a.entries_.clear();
        a.keptAt_.clear();
        a.cells_.clear();
        a.regions_.clear();
        a.worldPoses_.clear();
        a.moving_.clear();
        a.unfiled_.clear();
        a.planes_.clear();
        a.sweepAt_ = 0;
        ++a.filedVersion_;
    }

    // The renderer's entry (a new one for a renderer not known, or one made where a gone one
    // stood), listed once among this frame's changes.
    static void mark(SceneAdapter& a, MeshRenderer& r, std::vector<Kept*>& changed) {
        auto found = a.keptAt_.find(&r);
        Kept* k = found == a.keptAt_.end() ? nullptr : found->second;
        if (k && dead(*k)) {
            drop(a, *k);
            k = nullptr;
        }
        if (!k) {
            auto made = std::make_unique<Kept>();
            k = made.get();
            k->renderer = &r;
            k->life = r.weak_from_this();
            const World::CallOrder order = World::callOrder(r);
            k->order = {order.object, order.component};
            k->at = a.entries_.size();
            a.entries_.push_back(std::move(made));
            a.keptAt_[&r] = k;
        }
        if (k->dirtyAt == a.frame_) return;
        k->dirtyAt = a.frame_;
        changed.push_back(k);
    }

    // Every renderer at or below a transform the world's change log lists since the last frame;
    // every shown one when the log does not reach back (a new adapter or world), with what was
    // kept forgotten.
    static std::vector<Kept*> gather(SceneAdapter& a, World& world) {
        std::vector<Kept*> changed;
        if (a.changesOf_ != world.serial()) {
            forgetAll(a);
            a.changesOf_ = world.serial();
            a.changeCursor_ = -1;
        }
        std::vector<const Transform*> stack;
        if (!world.changesSince(a.changeCursor_, [&](Transform& t) { stack.push_back(&t); })) {
            forgetAll(a);
            for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>()) mark(a, *r, changed);
            return changed;
        }
        // A transform below another one listed is walked with that one (a runner's bones move with
        // the runner): it is left out, unless a link between them is not live, where a walk stops.
        std::vector<const Transform*> listed(stack);
        std::sort(listed.begin(), listed.end(), std::less<>());
        const auto isListed = [&listed](const Transform* t) { return std::binary_search(listed.begin(), listed.end(), t, std::less<>()); };
        std::size_t walked = 0;
        for (const Transform* t : stack) {
            bool below = false;
            for (const Transform* up = t->parent(); up && !below && up->gameObject().attached(); up = up->parent()) below = isListed(up);
            if (!below) stack[walked++] = t;
        }
        stack.resize(walked);
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            if (!t->gameObject().attached()) continue;   // not live, nor anything below it
            for (const auto& component : t->gameObject().components())
                if (auto* r = componentAs<MeshRenderer>(component.get())) mark(a, *r, changed);
            for (const Transform* child : t->children()) stack.push_back(child);
        }
        return changed;
    }

    // The world matrix again, and what follows from it, once a link of the chain moved.
    // A transform's world matrix as Transform::localToWorld works it out, each link of a chain
    // worked out once a frame however many meshes hang below it.
    static const glm::mat4& worldOf(SceneAdapter& a, const Transform& t) {
        SceneAdapter::WorldPose& pose = a.worldPoses_[&t];   // stays where it is as the map grows
        if (pose.frame != a.frame_) {
            pose.matrix = t.parent() ? worldOf(a, *t.parent()) * t.localMatrix() : t.localMatrix();
            pose.frame = a.frame_;
        }
        return pose.matrix;
    }
    // Its world position, as Transform::position works it out.
    static glm::vec3 positionOf(SceneAdapter& a, Kept& k) {
        if (!k.position) {
            const Transform& t = k.renderer->gameObject().transform();
            k.position = t.parent() ? glm::vec3(worldOf(a, *t.parent()) * glm::vec4(t.localPosition(), 1.f)) : t.localPosition();
        }
        return *k.position;
    }

    static void refresh(SceneAdapter& a, Kept& k) {
        if (!k.stale) return;
        k.model = worldOf(a, k.renderer->gameObject().transform());
        k.position.reset();
        k.lossyScale.reset();
        k.sphereKnown = false;
        k.stale = false;
    }

    // The bounding sphere in the world, for the mesh as the library now holds it; false for a
    // mesh the library does not hold.
    static bool sphere(SceneAdapter& a, Kept& k) {
        const std::string& mesh = k.renderer->mesh();
        if (k.sphereKnown && k.entry->version == k.version && k.mesh == mesh) return true;
        k.sphereKnown = false;
        // The mesh's own bounds as last looked up, while the library holds the same version.
        const SceneAdapter::MeshBounds* bounds = k.bounds;
        if (!bounds || k.entry->version != bounds->version || k.mesh != mesh) {
            k.mesh = mesh;
            bounds = k.bounds = a.boundsOf(mesh);
            if (!bounds) return false;
            k.entry = a.meshes_.find(mesh);
        }
        k.version = bounds->version;
        k.centre = moved(k.model, bounds->centre);
        k.radius = bounds->radius * largestScale(k.model);
        k.sphereKnown = true;
        return true;
    }

    static bool inView(SceneAdapter& a, Kept& k, const ViewVolume& view) {
        if (!sphere(a, k)) return true;   // a mesh the library does not hold: the renderer names it
        return view.sees(k.centre, k.radius);
    }

    // The box around all of a shown mesh that a camera could see: its bounding sphere, the point
    // an overlay judges it by and, for a caster, everywhere its shadow could lie. False when it has
    // none to be filed by (a track's ribbon, a mesh the library does not hold, a size or place
    // that is no number): it is looked at every frame.
    static bool box(SceneAdapter& a, Kept& k, glm::vec3& low, glm::vec3& high) {
        if (drawsRibbon(*k.renderer) || !sphere(a, k)) return false;
        const glm::vec3 at(k.model[3]);
        if (!finite(k.centre) || !std::isfinite(k.radius) || !(k.radius >= 0.0f) || !finite(at)) return false;
        low = glm::min(k.centre - glm::vec3(k.radius), at);
        high = glm::max(k.centre + glm::vec3(k.radius), at);
        if (k.renderer->castShadow()) {
            const glm::vec3 p = positionOf(a, k);
            if (!finite(p)) return false;
            // columnOutOfView's sphere: nothing of the shadow is looked for outside it.
            const float halfReach = (kShadowReach + 0.1f) * 0.5f;
            const glm::vec3 middle(p.x, p.y + 0.1f - halfReach, p.z);
            const glm::vec3 reach(std::hypot(halfReach, kLargestShadow));
            low = glm::min(low, middle - reach);
            high = glm::max(high, middle + reach);
        }
        return true;
    }

    // Into the cell its box's middle lies in, or into the list looked at every frame.
    static void file(SceneAdapter& a, Kept& k, bool moving) {
        glm::vec3 low, high;
        if (!box(a, k, low, high)) return put(a.unfiled_, k);
        if (moving) return put(a.moving_, k);
        const glm::vec3 middle = (low + high) * 0.5f;
        k.cell = cellKey(middle);
        Cell& cell = a.cells_[k.cell];
        if (cell.items.empty()) {
            cell.low = low;
            cell.high = high;
            cell.region = regionKey(middle);
            Region& region = a.regions_[cell.region];
            if (region.cells.empty()) {
                region.low = low;
                region.high = high;
            }
            cell.slot = region.cells.size();
            region.cells.push_back(&cell);
        } else {
            cell.low = glm::min(cell.low, low);
            cell.high = glm::max(cell.high, high);
        }
        Region& region = a.regions_[cell.region];
        region.low = glm::min(region.low, low);
        region.high = glm::max(region.high, high);
        put(cell.items, k);
        ++a.filedVersion_;
    }

    // Whether anything in the cell could show: its box seen by the view, or within an overlay's
    // reach (with a little room, so that rounding cannot lose what lies on the edge).
    static bool mayShow(glm::vec3 low, glm::vec3 high, const ViewVolume& view, const Overlays& overlays) {
        const glm::vec3 middle = (low + high) * 0.5f;
        const float radius = glm::length(high - low) * 0.5f * 1.001f + 0.01f;
        if (view.sees(middle, radius)) return true;
        for (const Overlay& overlay : overlays.list)
            if (overlay.reaches(low, high)) return true;
        return false;
    }

    // The entries changed this frame, shown or hidden, filed again: what changed in the frame
    // before too is taken for moving.
    static void fileChanged(SceneAdapter& a, const std::vector<Kept*>& changed) {
        for (Kept* k : changed) {
            if (dead(*k)) {
                drop(a, *k);
                continue;
            }
            const MeshRenderer& r = *k->renderer;
            const GameObject& object = r.gameObject();
            const bool shown = object.attached() && !object.removed() && r.enabled() && object.activeInHierarchy();
            take(a, *k);
            k->stale = true;
            setPlane(a, *k, shown && Ground::isPlane(r));
            if (!shown) continue;
            refresh(a, *k);
            const bool moving = a.frame_ - k->changedAt <= SceneAdapter::kSettleFrames;
            k->changedAt = a.frame_;
            file(a, *k, moving);
        }
    }

    // What has stood still long enough goes into its cell; after the mesh library changed, every
    // filed mesh is filed again by its bounds as they are now.
    static void settle(SceneAdapter& a) {
        for (std::size_t i = a.moving_.size(); i-- > 0;) {
            Kept& k = *a.moving_[i];
            if (dead(k)) drop(a, k);
            else if (a.frame_ - k.changedAt > SceneAdapter::kSettleFrames) {
                take(a, k);
                file(a, k, false);
            }
        }
        if (a.meshes_.latestVersion() == a.meshesVersion_) return;
        a.meshesVersion_ = a.meshes_.latestVersion();
        std::vector<Kept*> filed(a.unfiled_.begin(), a.unfiled_.end());
        for (auto& entry : a.cells_) filed.insert(filed.end(), entry.second.items.begin(), entry.second.items.end());
        for (Kept* k : filed) {
            take(a, *k);
            if (dead(*k)) drop(a, *k);
            else file(a, *k, false);
        }
    }

    // A few entries a frame are looked at for renderers gone, so that those filed where no camera
    // looks do not pile up.
    static void sweep(SceneAdapter& a) {
        for (std::size_t n = 0; n < kLooksForGonePerFrame && !a.entries_.empty(); ++n) {
            if (a.sweepAt_ >= a.entries_.size()) a.sweepAt_ = 0;
            Kept& k = *a.entries_[a.sweepAt_];
            if (dead(k)) drop(a, k);   // the last entry takes its place, looked at next
            else ++a.sweepAt_;
        }
    }

    // The ground already found under a caster at `at` bounds where its shadow can lie: between
    // that and the caster, within reach. When none of that is in view, the solid ground below
    // need not be looked for. (A size that is no number shows wherever it lies.)
    static bool shadowOutOfView(const ViewVolume& view, glm::vec3 at, float found, glm::vec3 lossyScale) {
        if (std::isnan(lossyScale.x) || std::isnan(lossyScale.z)) return false;
        const float low = std::max(found, at.y - kShadowReach), high = at.y + 0.1f;
        if (!(low <= high)) return false;
        const float half = (high - low) * 0.5f;
        return !view.sees({at.x, low + half, at.z}, std::hypot(half, kLargestShadow) + 0.01f);
    }

    static void addShadow(SceneAdapter& a, Kept& k, const Ground& ground, std::uint64_t solidStamp, const ViewVolume& view,
                          RenderList& list) {
        const Transform& caster = k.renderer->gameObject().transform();
        const glm::vec3 at = positionOf(a, k);
        if (columnOutOfView(view, at)) return;
        if (k.tracksVersion != a.tracksVersion_ || k.trackAt != at) {
            k.trackFloor.reset();
            ground.offerTracks(at, k.trackFloor);
            k.trackAt = at;
            k.tracksVersion = a.tracksVersion_;
        }
        std::optional<float> floor = k.trackFloor;
        ground.offerPlanes(at, floor);
        if (!k.lossyScale) k.lossyScale = caster.lossyScale();
        if (floor && shadowOutOfView(view, at, *floor, *k.lossyScale)) return;
        if (ground.physics) {
            // The ray's answer stands while neither the caster nor any solid ground moved.
            if (k.solidStamp != solidStamp || k.solidAt != at) {
                k.solidFloor = ground.solidBelow(at);
                k.solidAt = at;
                k.solidStamp = solidStamp;
            }
            if (k.solidFloor) Ground::offer(floor, at, *k.solidFloor);
        }
        placeShadow(at, *k.lossyScale, floor, view, list);
    }

    static void addMeshes(SceneAdapter& a, World& world, const std::vector<Track*>& shownTracks, const Overlays& overlays,
                          const ViewVolume& view, RenderList& list) {
        ++a.frame_;
        // Its entries are kept for their room; those of transforms gone are let go now and then.
        if (a.worldPoses_.size() > 4 * a.entries_.size() + 1024) a.worldPoses_.clear();
        fileChanged(a, gather(a, world));
        settle(a);
        sweep(a);
        for (std::size_t i = a.planes_.size(); i-- > 0;)
            if (dead(*a.planes_[i])) drop(a, *a.planes_[i]);
        std::vector<Kept*> planes = a.planes_;
        const auto byOrder = [](const Kept* x, const Kept* y) { return x->order < y->order; };
        std::sort(planes.begin(), planes.end(), byOrder);
        std::vector<const Transform*> planeTransforms;
        for (const Kept* k : planes) planeTransforms.push_back(&k->renderer->gameObject().transform());
        const Ground ground(world, planeTransforms, shownTracks);
        const std::uint64_t solidStamp = ground.solidStamp();

        // What could show, in the world's calling order (sorted by the order kept beside each, so
        // the sort need not reach into the entries). The cells' entries stay sorted from the last
        // frame while the same cells can show and none gained or lost one; those looked at every
        // frame are sorted apart and merged in.
        using Looked = SceneAdapter::Looked;
        const auto byCallOrder = [](const Looked& x, const Looked& y) { return x.order < y.order; };
        const auto look = [](std::vector<Looked>& into, const std::vector<Kept*>& bucket) {
            for (Kept* k : bucket) into.push_back({k->order, k});
        };
        std::vector<const Cell*>& cells = a.cellsSeen_;
        cells.clear();
        for (const auto& entry : a.regions_) {
            const Region& region = entry.second;
            if (!mayShow(region.low, region.high, view, overlays)) continue;
            for (const Cell* cell : region.cells)
                if (mayShow(cell->low, cell->high, view, overlays)) cells.push_back(cell);
        }
        if (a.filedLookedAt_ != a.filedVersion_ || cells != a.filedCells_) {
            a.filedLooked_.clear();
            for (const Cell* cell : cells) look(a.filedLooked_, cell->items);
            std::sort(a.filedLooked_.begin(), a.filedLooked_.end(), byCallOrder);
            a.filedCells_.swap(cells);
            a.filedLookedAt_ = a.filedVersion_;
        }
        std::vector<Looked>& changing = a.changing_;
        changing.clear();
        look(changing, a.moving_);
        look(changing, a.unfiled_);
        std::sort(changing.begin(), changing.end(), byCallOrder);
        std::vector<Looked>& looked = a.looked_;
        looked.resize(a.filedLooked_.size() + changing.size());
        std::merge(a.filedLooked_.begin(), a.filedLooked_.end(), changing.begin(), changing.end(), looked.begin(), byCallOrder);
        for (const Looked& next : looked) {
            Kept& k = *next.kept;
            if (dead(k)) {
                drop(a, k);
                continue;
            }
            refresh(a, k);
            const MeshRenderer& renderer = *k.renderer;
            const bool ribbon = drawsRibbon(renderer);
            const glm::vec3 at(ribbon ? kIdentity[3] : k.model[3]);
            if (const Overlay* overlay = overlays.at(at)) {
                MeshDraw& draw = addMeshDraw(renderer, k.model, ribbon, list);
                draw.model = overlay->matrix(overlay->depth(at)) * draw.model;
                continue;
            }
            if (renderer.castShadow()) addShadow(a, k, ground, solidStamp, view, list);
            if (ribbon) {
                const SceneAdapter::MeshBounds* bounds = a.boundsOf(SceneAdapter::trackMeshName(renderer.gameObject()));
                if (bounds && !view.sees(moved(kIdentity, bounds->centre), bounds->radius * largestScale(kIdentity))) continue;
            } else if (!inView(a, k, view)) {
                continue;
            }
            addMeshDraw(renderer, k.model, ribbon, list);
        }
    }
};

SceneAdapter::SceneAdapter(MeshLibrary& meshes, PictureLibrary& pictures, Walk walk)
    : meshes_(meshes), pictures_(pictures), walk_(walk) {
    addPolePictures(pictures_);
}

void SceneAdapter::drawSignPicture(const std::string& name) {
    if (name.empty() || pictures_.contains(name) || notSigns_.contains(name)) return;
    if (const game::SignShape* shape = game::findSignShape(name)) {
        const std::string_view pattern = shape->expected;   // the game's own table: it stays
        pictures_.add(name, [pattern] { return signPicture(pattern); });
    } else if (!addExtraPicture(pictures_, name)) {
        // Neither table changes: the name is not looked for again (a few names a level).
        if (notSigns_.size() >= kNotSignsKept) notSigns_.clear();
        notSigns_.insert(name);
    }
}

void SceneAdapter::drawCharacterPicture(World& world, const std::string& name) {
    const std::string prefix = kCharacterPicturePrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || pictures_.contains(name)) return;
    if (const GameObject* model = world.templateRoot(name.substr(prefix.size()))) pictures_.add(name, characterPicture(*model));
}

CameraLayers SceneAdapter::cameraLayers(World& world) {
    std::vector<Camera*> cameras;
    for (Camera* camera : world.findObjectsOfType<Camera>())
        if (camera->enabled()) cameras.push_back(camera);
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    CameraLayers layers;
    for (Camera* camera : cameras) {
        if (!camera->clearDepthOnly || !layers.view) {
            layers.view = camera;
            layers.overlays.clear();
        } else {
            layers.overlays.push_back(camera);
        }
    }
    return layers;
}

std::string SceneAdapter::trackMeshName(const GameObject& trackObject) { return "track:" + trackObject.path(); }

const SceneAdapter::MeshBounds* SceneAdapter::boundsOf(const std::string& mesh) {
    const MeshLibrary::Entry* entry = meshes_.find(mesh);
    if (!entry) return nullptr;
    MeshBounds& bounds = bounds_[mesh];
    if (bounds.version == entry->version) return &bounds;
    bounds = {entry->version, glm::vec3(0.0f), 0.0f};
    MeshData built;
    const std::vector<glm::vec3>& points = entry->mesh(built).positions;
    if (points.empty()) return &bounds;
    glm::vec3 low = points.front(), high = points.front();
    for (const glm::vec3& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    bounds.centre = (low + high) * 0.5f;
    for (const glm::vec3& p : points) bounds.radius = std::max(bounds.radius, glm::distance(p, bounds.centre));
    bounds.radius *= 1.0001f;   // what rounding takes off stays inside
    return &bounds;
}

SceneAdapter::TrackKey SceneAdapter::keyOf(const Track& track) {
    const Spline& path = track.spline();
    return {path.controlPoints(), path.serial(), track.width, track.laneWidth, path.closed()};
}

bool SceneAdapter::sameAs(TrackKey& key, const Track& track) {
    if (key.width != track.width || key.laneWidth != track.laneWidth) return false;
    const Spline& path = track.spline();
    if (path.serial() == key.path) return true;
    if (key.points != path.controlPoints() || key.closed != path.closed()) return false;
    key.path = path.serial();
    return true;
}

void SceneAdapter::updateTracks(const std::vector<Track*>& shownTracks) {
    bool same = groundTracks_.size() == shownTracks.size();
    for (std::size_t i = 0; same && i < shownTracks.size(); ++i)
        same = groundTracks_[i].first == shownTracks[i] && sameAs(groundTracks_[i].second, *shownTracks[i]);
    if (!same) {
        ++tracksVersion_;
        groundTracks_.clear();
        for (const Track* track : shownTracks) groundTracks_.emplace_back(track, keyOf(*track));
    }
    for (Track* track : shownTracks) {
        const Spline& path = track->spline();
        const std::string name = trackMeshName(track->gameObject());
        auto found = tracks_.find(name);
        if (found != tracks_.end() && sameAs(found->second, *track)) continue;
        // Built when its bounds are first wanted and again when it is uploaded; nothing keeps
        // a long track's vertices between.
        meshes_.add(name, [path, width = track->width, laneWidth = track->laneWidth] {
            return trackRibbon(path, width, laneWidth);
        });
        tracks_[name] = keyOf(*track);
    }
}

void SceneAdapter::fillUi(World& world, RenderList& list, const UiFeedback& feedback) {
    const Screen* screen = world.tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    list.ui.width = static_cast<float>(size.width);
    list.ui.height = static_cast<float>(size.height);
    collectUi(world, {size.width, size.height}, feedback, list.ui.items);
    addScreenParticles(world, static_cast<float>(size.width) / 1080.0f, list.ui.items);
    for (const UiItem& item : list.ui.items)
        if (const auto* panel = std::get_if<UiPanel>(&item)) {
            drawSignPicture(panel->picture);
            drawCharacterPicture(world, panel->picture);
        }
}

void SceneAdapter::fill(World& world, RenderList& list, const UiFeedback& feedback) {
    list.clearDraws();
    const CameraLayers cameras = cameraLayers(world);
    if (cameras.view) fillCamera(*cameras.view, list);
    Overlays overlays;
    if (cameras.view)
        for (const Camera* camera : cameras.overlays) overlays.list.emplace_back(*camera, list.camera);
    fillLight(world, list);
    const std::vector<Track*> shownTracks = world.findObjectsOfType<Track>();
    updateTracks(shownTracks);
    ViewVolume view;
    if (cameras.view) {
        const Screen* screen = world.tryService<Screen>();
        const Screen size = screen ? *screen : Screen{};
        view = ViewVolume(list.camera, static_cast<float>(size.width) / static_cast<float>(std::max(size.height, 1)));
    }
    if (walk_ == Walk::kept) KeptWalk::addMeshes(*this, world, shownTracks, overlays, view, list);
    else addMeshes(world, shownTracks, overlays, view, [this](const std::string& mesh) { return boundsOf(mesh); }, list);
    addSprites(world, overlays, view, list);
    for (const SpriteDraw& sprite : list.sprites) drawSignPicture(sprite.picture);
    addLines(world, overlays, list);
    addRopes(world, list);
    addCables(world, list);
    addParticles(world, overlays, list);
    fillUi(world, list, feedback);
}

} // namespace glyph::sdl
