#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/world.h"

namespace glyph {

GLYPH_COMPONENT(BoxCollider);
GLYPH_COMPONENT(SphereCollider);
GLYPH_COMPONENT(CapsuleCollider);
GLYPH_COMPONENT(Rigidbody);

namespace {

// A move that touches something slides along it for the rest of the step; a few contacts
// (floor, then wall) are enough for one step.
constexpr int kSlidePasses = 3;
// How far a move may lean into a surface, as a share of its length, and still count as running
// along it: contact normals come back a hair off true.
constexpr float kGrazing = 1e-3f;

// A body already touching or sunk into a solid (put there by a behaviour or a track follower)
// gets a hit at the very start of every sweep, whichever way it moves. Only a move into that
// surface is stopped; one along it or away from it goes on, so a runner set down a little into
// the ground can still run and climb out.
bool holdsBack(const physics::SweepHit& hit, glm::vec3 delta) {
    return hit.fraction > 0 || glm::dot(delta, hit.normal) < -kGrazing * glm::length(delta);
}

bool same(const physics::Pose& a, const physics::Pose& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

bool same(const physics::ShapeDesc& a, const physics::ShapeDesc& b) {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height;
}

// Contact normals come back a hair off the axes of a flat floor or wall. Rounded onto them, a
// landing takes away exactly the vertical speed and no sideways drift builds up while resting.
glm::vec3 tidyNormal(glm::vec3 n) {
    constexpr float kOffAxis = 1e-3f;
    for (int i = 0; i < 3; ++i)
        if (std::abs(n[i]) < kOffAxis) n[i] = 0;
    return glm::normalize(n);
}

// The shape without the virtual call: the kind a collider reports says which of the (final)
// collider classes it is.
physics::ShapeDesc shapeOf(const Collider& c, physics::ShapeKind kind) {
    switch (kind) {
    case physics::ShapeKind::Box: return static_cast<const BoxCollider&>(c).BoxCollider::shape();
    case physics::ShapeKind::Sphere: return static_cast<const SphereCollider&>(c).SphereCollider::shape();
    case physics::ShapeKind::Capsule: return static_cast<const CapsuleCollider&>(c).CapsuleCollider::shape();
    }
    return c.shape();
}

physics::Pose poseOf(const Transform& t) { return {t.position(), t.rotation(), t.lossyScale()}; }

// Layers are 0..31 by contract; a stray value must not stop the physics step.
int layerOf(const GameObject& o) { return std::clamp(o.layer(), 0, physics::kLayerCount - 1); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Components

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

void Rigidbody::awake() { Physics::of(world()).addBody(*this); }

void Collider::onEnable() { Physics::of(world()).add(*this); }
void Collider::onDisable() {
    if (id_ != 0) Physics::of(world()).drop(*this);
}
void Collider::onDestroy() {
    if (id_ != 0) Physics::of(world()).drop(*this);
}

void Collider::changed() { world().changed(transform()); }

void Collider::setTrigger(bool trigger) {
    isTrigger_ = trigger;
    changed();
}

void Collider::setCenter(const glm::vec3& center) {
    center_ = center;
    changed();
}

void BoxCollider::setSize(const glm::vec3& size) {
    size_ = size;
    changed();
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    changed();
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = radius;
    changed();
}

void CapsuleCollider::setHeight(float height) {
    height_ = height;
    changed();
}

// Sizes are taken as magnitudes: a negative size set by a behaviour must not stop the step.
physics::ShapeDesc BoxCollider::shape() const {
    return {.kind = physics::ShapeKind::Box, .center = center(), .size = glm::abs(size_)};
}

physics::ShapeDesc SphereCollider::shape() const {
    return {.kind = physics::ShapeKind::Sphere, .center = center(), .radius = std::abs(radius_)};
}

physics::ShapeDesc CapsuleCollider::shape() const {
    return {.kind = physics::ShapeKind::Capsule, .center = center(), .radius = std::abs(radius_),
            .height = std::abs(height_)};
}

Transform& RaycastHit::transform() const { return collider->transform(); }

// ---------------------------------------------------------------------------------------------
// Keeping the collision world in step with the scene

Physics& Physics::of(World& world) {
    if (auto* p = world.system<Physics>()) return *p;
    auto p = std::make_shared<Physics>();
    p->scene_ = &world;
    world.addSystem(p);
    return *p;
}

void Physics::add(Collider& c) {
    if (c.id_ != 0) return;
    Synced s;
    Cold cold;
    s.collider = &c;
    s.object = &c.gameObject();
    cold.pose = poseOf(c.transform());
    s.shape = c.shape();
    s.trigger = c.isTrigger();
    s.layer = static_cast<std::uint8_t>(layerOf(c.gameObject()));
    s.hasBody = c.attachedRigidbody() != nullptr;
    s.id = world_.add(s.shape, cold.pose, s.trigger, s.layer, s.hasBody);
    c.id_ = s.id;
    c.transform().countColliders(1);
    // Ids only grow, so appending keeps the lists in id order.
    colliders_.push_back(c.shared_from_this());
    synced_.push_back(s);
    cold_.push_back(cold);
}

// A collider that leaves leaves a gap in the lists, closed up by the next pass over all of them
// or once gaps make a quarter of the lists: closing each at once moved every entry after it, and
// a long level has thousands of colliders while its effects and coins come and go every second.
void Physics::drop(Collider& c) {
    if (c.id_ == 0) return;
    const std::size_t i = indexOf(c.id_);
    c.id_ = 0;
    c.transform().countColliders(-1);
    if (i == synced_.size()) return;
    world_.remove(synced_[i].id);
    colliders_[i].reset();
    Synced& s = synced_[i];
    s.collider = nullptr;
    s.object = nullptr;
    s.own.transform = nullptr;
    s.body = nullptr;
    s.hasBody = false;
    s.enabled = false;
    if (++gaps_ > kFewGaps && gaps_ * 4 > synced_.size()) closeGaps();
}

void Physics::closeGaps() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < synced_.size(); ++i)
        if (!isGap(i)) keepAt(i, kept++);
    keepFirst(kept);
}

void Physics::addBody(Rigidbody& body) {
    const World::CallOrder order = World::callOrder(body);
    auto later = std::upper_bound(bodies_.begin(), bodies_.end(), order,
                                  [](const World::CallOrder& o, const Body& e) { return o < e.order; });
    bodies_.insert(later, {body.shared_from_this(), &body, order});
}

namespace {
template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
} // namespace

// Compared bit for bit, which is quicker than number by number: equal bits are equal numbers,
// save NaN, which equals nothing, so a chain holding one is never recorded (recordChain). Numbers
// equal in value but not in bits (0 and -0) only cost working the pose out again.
bool Physics::linkUnchanged(const Transform* link, const Link& l) {
    return link == l.transform && sameBits(link->localPosition(), l.position) &&
           sameBits(link->localRotation(), l.rotation) && sameBits(link->localScale(), l.scale);
}

bool Physics::chainUnchanged(const Synced& s, const Cold& cold, const Transform& t) {
    if (s.chainLength <= 0 || !linkUnchanged(&t, s.own)) return false;
    const Transform* link = t.parent();
    for (int i = 1; i < s.chainLength; ++i, link = link->parent())
        if (!linkUnchanged(link, cold.parents[static_cast<std::size_t>(i - 1)])) return false;
    return link == nullptr;
}

void Physics::recordChain(Synced& s, Cold& cold, const Transform& t) {
    int n = 0;
    for (const Transform* link = &t; link; link = link->parent(), ++n) {
        if (n == kChainLinks) {
            s.chainLength = -1;   // deeper than kept: worked out every time
            return;
        }
        const Link l{link, link->localPosition(), link->localRotation(), link->localScale()};
        if (glm::any(glm::isnan(l.position)) || glm::any(glm::isnan(l.rotation)) || glm::any(glm::isnan(l.scale))) {
            s.chainLength = -1;   // never the same as itself: worked out every time
            return;
        }
        if (n == 0) s.own = l;
        else cold.parents[static_cast<std::size_t>(n - 1)] = l;
    }
    s.chainLength = static_cast<std::int8_t>(n);
}

std::size_t Physics::indexOf(physics::ColliderId id) const {
    auto it = std::lower_bound(synced_.begin(), synced_.end(), id,
                               [](const Synced& s, physics::ColliderId want) { return s.id < want; });
    return it != synced_.end() && it->id == id ? static_cast<std::size_t>(it - synced_.begin()) : synced_.size();
}

Collider* Physics::colliderAt(std::size_t index) const {
    return colliders_[index].expired() ? nullptr : synced_[index].collider;
}

Collider* Physics::colliderById(physics::ColliderId id) const {
    const std::size_t i = indexOf(id);
    return i == synced_.size() ? nullptr : colliderAt(i);
}

// A collider that went away without leaving (its object dropped some other way) leaves when a
// pass over the list comes to it; the passes close up the list behind them as they go.
bool Physics::forgetIfVanished(std::size_t index) {
    if (isGap(index)) return true;
    if (!colliders_[index].expired()) return false;
    world_.remove(synced_[index].id);
    return true;
}

void Physics::keepAt(std::size_t from, std::size_t to) {
    if (from == to) return;
    colliders_[to] = std::move(colliders_[from]);
    synced_[to] = synced_[from];
    cold_[to] = cold_[from];
}

// Sends what changed since the last sync. The body look-up walks the parents, so ray casts,
// which do not care about bodies, leave it out. Called only on live entries, with no handler
// run since they were found live.
void Physics::sync(std::size_t index, bool withBody, long structureVersion) {
    Synced& s = synced_[index];
    const Collider& c = *s.collider;
    const Transform& t = s.object->transform();
    // Working a pose out walks the parents with matrices; most colliders stand still.
    if (!chainUnchanged(s, cold_[index], t)) {
        Cold& cold = cold_[index];
        const physics::Pose pose = poseOf(t);
        if (!same(pose, cold.pose)) world_.setPose(s.id, cold.pose = pose);
        recordChain(s, cold, t);
    }
    const physics::ShapeDesc shape = shapeOf(c, s.shape.kind);
    if (!same(shape, s.shape)) world_.setShape(s.id, s.shape = shape);
    if (c.isTrigger() != s.trigger) world_.setTrigger(s.id, s.trigger = c.isTrigger());
    const int layer = layerOf(*s.object);
    if (layer != s.layer) {
        s.layer = static_cast<std::uint8_t>(layer);
        world_.setLayer(s.id, layer);
    }
    const bool enabled = c.enabled() && s.object->activeInHierarchy();
    if (enabled != s.enabled) world_.setEnabled(s.id, s.enabled = enabled);
    if (!withBody) return;
    // The body can only change when components come or go or objects are re-parented.
    if (s.bodyVersion != structureVersion) {
        s.body = c.attachedRigidbody();
        s.bodyVersion = structureVersion;
    }
    const bool hasBody = s.body != nullptr;
    if (hasBody != s.hasBody) world_.setHasBody(s.id, s.hasBody = hasBody);
}

// The passes below read a few scattered lines of every collider, its object and its transform;
// asking for those of a collider a few places ahead lets the memory fetch them side by side.
void Physics::prefetch(std::size_t index) const {
    if (index >= synced_.size() || isGap(index)) return;
    const Synced& s = synced_[index];
    const auto* collider = reinterpret_cast<const char*>(s.collider);
    const auto* object = reinterpret_cast<const char*>(s.object);
    const auto* transform = reinterpret_cast<const char*>(s.own.transform);
    __builtin_prefetch(collider - 16);   // where its owners' counts usually sit
    __builtin_prefetch(collider + 64);
    __builtin_prefetch(object + 64);     // layer and active flag
    __builtin_prefetch(transform);
    __builtin_prefetch(transform + sizeof(Transform) - 1);
}

// What changed since the last pass: every collider at or below a transform the world's change log
// lists since then is due (a pose, layer, collider field or on/off switch set, a component added
// or removed, a re-parenting: all that can give a collider another body lists it too). False when
// every collider must be looked at: the log no longer reaches back, or a ray's pass over every
// collider left some unseen. When true, the due list holds each collider once, in order.
bool Physics::gather() {
    if (!scene_) return false;
    const bool reaches = scene_->changesSince(changeCursor_, [this](Transform& t) { markBelow(t); });
    if (!reaches || lookAtEvery_) return false;
    std::sort(due_.begin(), due_.end());
    due_.erase(std::unique(due_.begin(), due_.end()), due_.end());
    return true;
}

// Subtrees that hold no collider are passed over: most of what moves (a runner's limbs, a
// spinning coin) carries none.
void Physics::markBelow(const Transform& changed) {
    if (changed.collidersBelow() == 0) return;
    std::vector<const Transform*>& stack = below_;
    stack.assign(1, &changed);
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        for (const auto& component : t->gameObject().components())
            if (const auto* c = componentAs<Collider>(component.get()); c && c->id_ != 0) due_.push_back(c->id_);
        for (const Transform* child : t->children())
            if (child->collidersBelow() != 0) stack.push_back(child);
    }
}

// After a pass over every collider: the first `kept` of them are the ones still there.
void Physics::keepFirst(std::size_t kept) {
    gaps_ = 0;
    colliders_.resize(kept);
    synced_.resize(kept);
    cold_.resize(kept);
}

// A collider whose pose is worked out afresh at every look stays due.
void Physics::keepDue(std::size_t index, std::vector<physics::ColliderId>& due) const {
    if (synced_[index].chainLength < 0) due.push_back(synced_[index].id);
}

void Physics::syncAll(long structureVersion) {
    if (!gather()) return syncEvery(structureVersion);
    std::vector<physics::ColliderId> still;
    for (physics::ColliderId id : due_) {
        const std::size_t i = indexOf(id);
        if (i == synced_.size() || isGap(i)) continue;
        if (colliders_[i].expired()) return syncEvery(structureVersion);
        sync(i, true, structureVersion);
        keepDue(i, still);
    }
    due_ = std::move(still);
}

void Physics::syncEvery(long structureVersion) {
    due_.clear();
    lookAtEvery_ = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < synced_.size(); ++i) {
        prefetch(i + kPrefetchAhead);
        if (forgetIfVanished(i)) continue;
        keepAt(i, kept);
        sync(kept, true, structureVersion);
        keepDue(kept++, due_);
    }
    keepFirst(kept);
}

// A ray cannot hit a collider on a layer it ignores, wherever that stands: such a collider
// catches up at the next ray that looks at its layer, or at the next step. Most colliders are on
// layers a given ray ignores, and a race casts several rays each step.
void Physics::syncForRay(std::uint32_t layerMask) {
    if (!gather()) return syncEveryForRay(layerMask);
    std::vector<physics::ColliderId> still;
    for (physics::ColliderId id : due_) {
        const std::size_t i = indexOf(id);
        if (i == synced_.size() || isGap(i)) continue;
        if (colliders_[i].expired()) return syncEveryForRay(layerMask);
        const Synced& s = synced_[i];
        const int layer = layerOf(*s.object);
        if (layer != s.layer || (layerMask & (1u << layer)) != 0) {
            sync(i, false);
            keepDue(i, still);
        } else {
            still.push_back(id);   // looked at when a ray or step cares about its layer
        }
    }
    due_ = std::move(still);
}

// As syncForRay, over every collider. What it leaves may have changed unseen: the next step
// looks at every collider again.
void Physics::syncEveryForRay(std::uint32_t layerMask) {
    lookAtEvery_ = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < synced_.size(); ++i) {
        prefetch(i + kPrefetchAhead);
        if (forgetIfVanished(i)) continue;
        keepAt(i, kept);
        const Synced& s = synced_[kept];
        const int layer = layerOf(*s.object);
        if (layer != s.layer || (layerMask & (1u << layer)) != 0) sync(kept, false);
        ++kept;
    }
    keepFirst(kept);
}

// ---------------------------------------------------------------------------------------------
// The physics step

void Physics::physicsStep(World& world) {
    syncAll(world.structureVersion());
    moveBodies(world);
    sendTriggerEntries(world);
}

void Physics::moveBodies(World& world) {
    const float dt = Time::fixedDeltaTime;
    (void)world;
    std::erase_if(bodies_, [](const Body& b) { return b.alive.expired(); });
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
        Rigidbody* body = bodies_[b].body;
        if (bodies_[b].alive.expired() || body->destroyed() || body->gameObject().removed() ||
            !body->gameObject().activeInHierarchy())
            continue;
        if (!body->useGravity || body->isKinematic) continue;
        body->velocity.y -= kGravity * dt;

        std::vector<physics::ColliderId> solids;
        std::vector<std::size_t> carried;   // every collider that moves with this body
        for (std::size_t i = 0; i < synced_.size(); ++i) {
            if (!synced_[i].hasBody || !synced_[i].enabled) continue;
            const Collider& c = *synced_[i].collider;
            if (synced_[i].body != body) continue;
            carried.push_back(i);
            if (!c.isTrigger()) solids.push_back(synced_[i].id);
        }

        Transform& t = body->transform();
        t.setPosition(t.position() + sweptMove(*body, solids, body->velocity * dt));
        for (std::size_t i : carried) sync(i, false);
    }
}

// Moves the body's solid colliders through the collision world by delta, stopping at the first
// solid in the way and sliding along it; returns how far they got. Velocity into a surface
// touched is lost: a body lands on a floor and stays there.
glm::vec3 Physics::sweptMove(Rigidbody& body, const std::vector<physics::ColliderId>& solids, glm::vec3 delta) {
    glm::vec3 moved(0);
    for (int pass = 0; pass < kSlidePasses && delta != glm::vec3(0); ++pass) {
        std::optional<physics::SweepHit> nearest;
        for (physics::ColliderId id : solids) {
            auto hit = world_.sweep(id, delta);
            // A body's own colliders never stop it.
            if (!hit || std::find(solids.begin(), solids.end(), hit->collider) != solids.end()) continue;
            if (!holdsBack(*hit, delta)) continue;
            if (!nearest || hit->fraction < nearest->fraction) nearest = hit;
        }
        if (!nearest) return moved + delta;

        const glm::vec3 step = delta * nearest->fraction;
        moved += step;
        for (physics::ColliderId id : solids) {
            const std::size_t i = indexOf(id);
            Cold& cold = cold_[i];
            cold.pose.position += step;
            synced_[i].chainLength = -1;   // the collision world holds a pose the transform has not caught up with
            world_.setPose(id, cold.pose);
        }
        const glm::vec3 n = tidyNormal(nearest->normal);
        body.velocity -= n * std::min(0.f, glm::dot(body.velocity, n));
        const glm::vec3 rest = delta - step;
        delta = rest - n * std::min(0.f, glm::dot(rest, n));
    }
    return moved;
}

// Both objects hear of each entry, the trigger's first, in the collision world's (trigger,
// other) order. Entries are looked up, and held, before any is sent: a handler may switch
// colliders off, spawn new ones, cast rays or even load another scene.
void Physics::sendTriggerEntries(World& world) {
    struct Entry {
        std::shared_ptr<Collider> trigger, other;
        std::shared_ptr<GameObject> triggerObject, otherObject;
    };
    std::vector<Entry> entries;
    for (auto [t, o] : world_.beginOverlaps()) {
        Collider* trigger = colliderById(t);
        Collider* other = colliderById(o);
        if (!trigger || !other) continue;
        // Two triggers that both have bodies meet once, not once per side.
        const bool seen = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.trigger.get() == other && e.other.get() == trigger;
        });
        if (seen) continue;
        entries.push_back({std::static_pointer_cast<Collider>(trigger->shared_from_this()),
                           std::static_pointer_cast<Collider>(other->shared_from_this()),
                           trigger->gameObject().shared_from_this(), other->gameObject().shared_from_this()});
    }
    for (const Entry& e : entries) {
        if (e.triggerObject->removed() || e.otherObject->removed()) continue;
        world.sendTriggerEnter(*e.triggerObject, *e.other);
        if (!e.otherObject->removed()) world.sendTriggerEnter(*e.otherObject, *e.trigger);
    }
}

// ---------------------------------------------------------------------------------------------
// Ray casts

// Behaviours cast after moving things in the same step or frame, so the rays see the scene as
// it stands; only what changed is sent, and bodies (which rays do not care about) wait for the step.
std::optional<RaycastHit> Physics::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                           std::uint32_t layerMask) {
    syncForRay(layerMask);
    auto hit = world_.raycast(origin, direction, maxDistance, layerMask);
    if (!hit) return std::nullopt;
    Collider* c = colliderById(hit->collider);
    if (!c) return std::nullopt;
    return RaycastHit{c, hit->point, hit->normal, hit->distance};
}

} // namespace glyph
