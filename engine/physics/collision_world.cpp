#include "engine/physics/collision_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <glm/common.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace glyph::physics {
namespace {

// Shapes thinner than this are thickened to it: Bullet's convex tests need some volume.
constexpr float kMinExtent = 1e-4f;
// A ray asked to go further reaches this far. Infinity is the natural "no limit", and Bullet's
// ray test misses everything once the far end lies beyond about 1e15 units; no level comes near
// this reach, and hits along it are as exact as on a short ray.
constexpr float kLongestRay = 1e9f;

// Where every collision world's change stamps come from.
std::atomic<std::uint64_t> stampsIssued{0};
std::uint64_t nextStamp() { return ++stampsIssued; }

// Broadphase filter groups. A pair is considered only when each side's group meets the other's
// mask, which with these masks means exactly "one is a trigger and the other has a body". Solid
// props without a body have no group at all, so the many static pieces of a level never pair up.
constexpr int kTriggerGroup = 1 << 0;
constexpr int kBodyGroup = 1 << 1;

btVector3 toBullet(glm::vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion toBullet(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 toGlm(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

glm::quat normalizedRotation(glm::quat q) {
    float length = glm::length(q);
    return length > 1e-6f ? q / length : glm::quat(1, 0, 0, 0);
}

void checkLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw std::invalid_argument("collider layer " + std::to_string(layer) + " is outside 0..31");
}

void checkShape(const ShapeDesc& shape) {
    if (shape.size.x < 0 || shape.size.y < 0 || shape.size.z < 0 || shape.radius < 0 || shape.height < 0)
        throw std::invalid_argument("collider shape has a negative size, radius or height");
}

std::unique_ptr<btConvexShape> makeBox(glm::vec3 size) {
    glm::vec3 half = glm::max(size * 0.5f, glm::vec3(kMinExtent));
    auto box = std::make_unique<btBoxShape>(toBullet(half));
    // The margin lies inside the box's extents; a box thinner than the default margin needs less.
    float thinnest = std::min({half.x, half.y, half.z});
    box->setMargin(std::min(float(box->getMargin()), thinnest));
    return box;
}

std::unique_ptr<btConvexShape> makeShape(const ShapeDesc& shape, glm::vec3 scale) {
    glm::vec3 s = glm::abs(scale);
    switch (shape.kind) {
    case ShapeKind::Box:
        return makeBox(shape.size * s);
    case ShapeKind::Sphere:
        return std::make_unique<btSphereShape>(std::max(shape.radius * std::max({s.x, s.y, s.z}), kMinExtent));
    case ShapeKind::Capsule: {
        float radius = std::max(shape.radius * std::max(s.x, s.z), kMinExtent);
        float straight = std::max(shape.height * s.y - 2 * radius, 0.f);   // Bullet wants the part between the caps
        return std::make_unique<btCapsuleShape>(radius, straight);
    }
    }
    throw std::invalid_argument("unknown collider shape kind");
}

struct Collider {
    ColliderId id = 0;
    ShapeDesc desc;
    Pose pose;
    bool trigger = false;
    int layer = 0;
    bool hasBody = false;
    bool enabled = true;
    bool inWorld = false;
    std::unique_ptr<btConvexShape> shape;
    std::unique_ptr<btCollisionObject> object;

    btTransform worldTransform() const {
        glm::quat rotation = normalizedRotation(pose.rotation);
        glm::vec3 origin = pose.position + rotation * (desc.center * pose.scale);
        return btTransform(toBullet(rotation), toBullet(origin));
    }
};

const Collider& colliderOf(const btCollisionObject* object) {
    return *static_cast<const Collider*>(object->getUserPointer());
}

const Collider& colliderOf(const btBroadphaseProxy* proxy) {
    return colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

struct LayerMaskedRay : btCollisionWorld::ClosestRayResultCallback {
    LayerMaskedRay(const btVector3& from, const btVector3& to, std::uint32_t mask)
        : ClosestRayResultCallback(from, to), layerMask(mask) {
        // The default sub-simplex cast is off by centimetres on curved shapes; GJK is exact enough.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (layerMask >> colliderOf(proxy).layer) & 1u;
    }
    std::uint32_t layerMask;
};

struct SolidSweep : btCollisionWorld::ClosestConvexResultCallback {
    SolidSweep(const btVector3& from, const btVector3& to, const btCollisionObject* mover)
        : ClosestConvexResultCallback(from, to), self(mover) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && !colliderOf(proxy).trigger;
    }
    const btCollisionObject* self;
};

// Bullet's collision world brings every awake object's bounds up to date before it looks for
// pairs, walking all its objects to find them; a long level holds thousands that never wake (no
// body, so they only move when told to, and their bounds are set then). This one walks only the
// awake ones, in the order Bullet keeps its objects, so the broadphase sees the same updates in
// the same order.
class AwakeOnlyWorld : public btCollisionWorld {
public:
    using btCollisionWorld::btCollisionWorld;

    void wake(btCollisionObject* object) { awake_.push_back(object); }
    void sleep(btCollisionObject* object) { std::erase(awake_, object); }

    void updateAabbs() override {
        if (getForceUpdateAllAabbs()) return btCollisionWorld::updateAabbs();
        std::sort(awake_.begin(), awake_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        for (btCollisionObject* object : awake_)
            if (object->isActive()) updateSingleAabb(object);
    }

private:
    std::vector<btCollisionObject*> awake_;
};

bool penetrating(const btPersistentManifold& manifold) {
    for (int i = 0; i < manifold.getNumContacts(); ++i)
        if (manifold.getContactPoint(i).getDistance() < 0) return true;
    return false;
}

} // namespace

// Bullet's default pools hold 4096 contact manifolds and as many collision algorithms, 4.4 MB
// laid out at once; a race touches a few dozen. Past these the pools take more from the heap.
static btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct CollisionWorld::Impl {
    btDefaultCollisionConfiguration config{smallPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    // Declared before the world: the world's destructor still reads the objects it holds.
    std::unordered_map<ColliderId, Collider> colliders;   // node-based, so user pointers stay valid
    AwakeOnlyWorld world{&dispatcher, &broadphase, &config};
    std::set<std::pair<ColliderId, ColliderId>> overlapping;   // (trigger, other) as of the last update
    ColliderId nextId = 1;
    std::uint64_t madeAt = nextStamp();
    std::array<std::uint64_t, kLayerCount> layerStamps = filled(madeAt);   // the last change on each layer

    Impl() { world.setForceUpdateAllAabbs(false); }

    static std::array<std::uint64_t, kLayerCount> filled(std::uint64_t stamp) {
        std::array<std::uint64_t, kLayerCount> stamps;
        stamps.fill(stamp);
        return stamps;
    }
    void changed(const Collider& c) { layerStamps[static_cast<std::size_t>(c.layer)] = nextStamp(); }

    Collider& find(ColliderId id) {
        auto it = colliders.find(id);
        if (it == colliders.end()) throw std::out_of_range("no collider with id " + std::to_string(id));
        return it->second;
    }
    const Collider& find(ColliderId id) const { return const_cast<Impl*>(this)->find(id); }

    void insert(Collider& c) {
        if (!c.enabled || c.inWorld) return;
        int group = (c.trigger ? kTriggerGroup : 0) | (c.hasBody ? kBodyGroup : 0);
        int mask = (c.trigger ? kBodyGroup : 0) | (c.hasBody ? kTriggerGroup : 0);
        world.addCollisionObject(c.object.get(), group, mask);
        // Bounds are set here and on every pose change, so an update need not refresh them all:
        // only colliders with a body stay awake, and every pair that can report has one.
        c.object->forceActivationState(c.hasBody ? ACTIVE_TAG : ISLAND_SLEEPING);
        if (c.hasBody) world.wake(c.object.get());
        c.inWorld = true;
    }

    void takeOut(Collider& c) {
        if (!c.inWorld) return;
        world.sleep(c.object.get());   // c.hasBody may already hold its new value
        world.removeCollisionObject(c.object.get());
        c.inWorld = false;
    }

    // Filter groups and shapes are read when an object enters the broadphase and its pairs are
    // made, so any change to them goes through taking the object out and putting it back.
    void reinsert(Collider& c) {
        takeOut(c);
        insert(c);
    }

    void rebuildShape(Collider& c) {
        auto shape = makeShape(c.desc, c.pose.scale);
        c.object->setCollisionShape(shape.get());
        c.shape = std::move(shape);
    }

    // The broadphase files what has not moved for a couple of updates in a tree of its own, one
    // leaf at a time. A level's pieces arrive in order along the track, and filed that way the
    // tree grows into one long branch: every ray, sweep and moving collider then walks thousands
    // of nodes. Once a good share of the tree came in since it was last built, it is built again
    // from its leaves, balanced.
    void keepStillTreeBalanced() {
        btDbvt& still = broadphase.m_sets[1];
        stillLeastSinceBalanced = std::min(stillLeastSinceBalanced, still.m_leaves);
        const int arrived = still.m_leaves - stillLeastSinceBalanced;
        if (arrived < kRebalanceArrivals || arrived * kRebalanceShare < still.m_leaves) return;
        still.optimizeTopDown();
        stillLeastSinceBalanced = still.m_leaves;
    }
    static constexpr int kRebalanceArrivals = 64;
    static constexpr int kRebalanceShare = 8;   // rebuilt when an eighth of it is new
    int stillLeastSinceBalanced = 0;

    void endOverlapsOf(ColliderId id) {
        std::erase_if(overlapping, [id](const auto& pair) { return pair.first == id || pair.second == id; });
    }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;
CollisionWorld::CollisionWorld(CollisionWorld&&) noexcept = default;
CollisionWorld& CollisionWorld::operator=(CollisionWorld&&) noexcept = default;

ColliderId CollisionWorld::add(const ShapeDesc& shape, const Pose& pose, bool trigger, int layer, bool hasBody) {
    checkShape(shape);
    checkLayer(layer);
    ColliderId id = impl_->nextId++;
    Collider& c = impl_->colliders[id];
    c.id = id;
    c.desc = shape;
    c.pose = pose;
    c.trigger = trigger;
    c.layer = layer;
    c.hasBody = hasBody;
    c.object = std::make_unique<btCollisionObject>();
    c.object->setUserPointer(&c);
    c.object->setWorldTransform(c.worldTransform());
    impl_->rebuildShape(c);
    impl_->insert(c);
    impl_->changed(c);
    return id;
}

void CollisionWorld::remove(ColliderId id) {
    impl_->changed(impl_->find(id));
    impl_->takeOut(impl_->find(id));
    impl_->colliders.erase(id);
    impl_->endOverlapsOf(id);
}

void CollisionWorld::setPose(ColliderId id, const Pose& pose) {
    Collider& c = impl_->find(id);
    bool rescaled = glm::abs(pose.scale) != glm::abs(c.pose.scale);
    c.pose = pose;
    impl_->changed(c);
    c.object->setWorldTransform(c.worldTransform());
    if (rescaled) {
        impl_->takeOut(c);
        impl_->rebuildShape(c);
        impl_->insert(c);
    } else if (c.inWorld) {
        impl_->world.updateSingleAabb(c.object.get());   // ray casts read the broadphase as it stands
    }
}

void CollisionWorld::setShape(ColliderId id, const ShapeDesc& shape) {
    checkShape(shape);
    Collider& c = impl_->find(id);
    impl_->takeOut(c);
    c.desc = shape;
    impl_->changed(c);
    c.object->setWorldTransform(c.worldTransform());
    impl_->rebuildShape(c);
    impl_->insert(c);
}

void CollisionWorld::setTrigger(ColliderId id, bool trigger) {
    Collider& c = impl_->find(id);
    if (c.trigger == trigger) return;
    c.trigger = trigger;
    impl_->changed(c);
    impl_->reinsert(c);
}

void CollisionWorld::setLayer(ColliderId id, int layer) {
    checkLayer(layer);
    Collider& c = impl_->find(id);
    if (c.layer == layer) return;
    impl_->changed(c);
    c.layer = layer;
    impl_->changed(c);
}

void CollisionWorld::setHasBody(ColliderId id, bool hasBody) {
    Collider& c = impl_->find(id);
    if (c.hasBody == hasBody) return;
    c.hasBody = hasBody;
    impl_->changed(c);
    impl_->reinsert(c);
}

void CollisionWorld::setEnabled(ColliderId id, bool enabled) {
    Collider& c = impl_->find(id);
    if (c.enabled == enabled) return;
    c.enabled = enabled;
    impl_->changed(c);
    if (enabled) {
        impl_->insert(c);
    } else {
        impl_->takeOut(c);
        impl_->endOverlapsOf(id);
    }
}

std::optional<RayHit> CollisionWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                              std::uint32_t layerMask) const {
    float length = glm::length(direction);
    if (!(length > 0) || !(maxDistance > 0)) return std::nullopt;   // NaN too
    maxDistance = std::min(maxDistance, kLongestRay);
    btVector3 from = toBullet(origin);
    btVector3 to = toBullet(origin + direction / length * maxDistance);
    LayerMaskedRay ray(from, to, layerMask);
    impl_->world.rayTest(from, to, ray);
    if (!ray.hasHit()) return std::nullopt;
    return RayHit{colliderOf(ray.m_collisionObject).id, toGlm(ray.m_hitPointWorld),
                  glm::normalize(toGlm(ray.m_hitNormalWorld)), float(ray.m_closestHitFraction) * maxDistance};
}

std::vector<std::pair<ColliderId, ColliderId>> CollisionWorld::beginOverlaps() {
    // The dispatcher keeps a contact manifold per pair whose bounds overlap; its points lie
    // within a small distance of touching, so only a point with negative distance is an overlap.
    btCollisionDispatcher& dispatcher = impl_->dispatcher;
    impl_->world.performDiscreteCollisionDetection();
    impl_->keepStillTreeBalanced();

    std::set<std::pair<ColliderId, ColliderId>> now;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        if (!penetrating(manifold)) continue;
        const Collider& a = colliderOf(manifold.getBody0());
        const Collider& b = colliderOf(manifold.getBody1());
        if (a.trigger && b.hasBody) now.emplace(a.id, b.id);
        if (b.trigger && a.hasBody) now.emplace(b.id, a.id);
    }
    std::vector<std::pair<ColliderId, ColliderId>> began;
    std::set_difference(now.begin(), now.end(), impl_->overlapping.begin(), impl_->overlapping.end(),
                        std::back_inserter(began));
    impl_->overlapping = std::move(now);
    return began;
}

std::optional<SweepHit> CollisionWorld::sweep(ColliderId moving, glm::vec3 delta) const {
    const Collider& c = impl_->find(moving);
    if (!c.enabled || delta == glm::vec3(0)) return std::nullopt;
    btTransform from = c.worldTransform();
    btTransform to = from;
    to.setOrigin(from.getOrigin() + toBullet(delta));
    SolidSweep sweep(from.getOrigin(), to.getOrigin(), c.object.get());
    impl_->world.convexSweepTest(c.shape.get(), from, to, sweep);
    if (!sweep.hasHit()) return std::nullopt;
    return SweepHit{colliderOf(sweep.m_hitCollisionObject).id, float(sweep.m_closestHitFraction),
                    glm::normalize(toGlm(sweep.m_hitNormalWorld))};
}

std::size_t CollisionWorld::size() const { return impl_->colliders.size(); }

std::uint64_t CollisionWorld::changeStamp(std::uint32_t layerMask) const {
    std::uint64_t latest = impl_->madeAt;
    for (std::size_t layer = 0; layer < impl_->layerStamps.size(); ++layer)
        if ((layerMask >> layer) & 1u) latest = std::max(latest, impl_->layerStamps[layer]);
    return latest;
}

} // namespace glyph::physics
