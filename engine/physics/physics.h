#pragma once
// Colliders, bodies and ray casts as scene components, on the collision world.
//
// Colliders (box, sphere, capsule) follow their object's transform, on their object's layer;
// solid or trigger. A trigger entry fires once when a collider that has a body (a Rigidbody on
// its object or a parent) starts to overlap a trigger; it is delivered to the behaviours of both
// objects, in the physics step after the fixedUpdate handlers. Inactive objects and disabled
// colliders take no part; an overlap that ends and begins again enters again.
// A body with gravity on and not kinematic falls along -y (9.81 units/s²) while nothing drives
// its height, and comes to rest on solid colliders.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/world.h"   // System
#include "engine/physics/collision_world.h"

namespace glyph {

class Rigidbody;

// A collider's fields are set through its setters (or reflection), which list its object in the
// world's change log: the physics looks again only at what changed.
class Collider : public Component {
public:
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& center);

    virtual physics::ShapeDesc shape() const = 0;
    // The body this collider moves with: a Rigidbody on its object or the nearest parent.
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    Collider() = default;
    Collider(const Collider& o) : Component(o), isTrigger_(o.isTrigger_), center_(o.center_) {}
    static void reflect(Reflect<Collider>& r) { r.field("isTrigger", &Collider::isTrigger_).field("center", &Collider::center_); }

    physics::ColliderId id() const { return id_; }   // 0 while not in the collision world

protected:
    void changed();   // tells the world

private:
    friend class Physics;
    bool isTrigger_ = false;
    glm::vec3 center_{0};
    physics::ColliderId id_ = 0;
};

class BoxCollider final : public Collider {
public:
    const glm::vec3& size() const { return size_; }
    void setSize(const glm::vec3& size);
    physics::ShapeDesc shape() const override;
    static void reflect(Reflect<BoxCollider>& r) { r.base<Collider>().field("size", &BoxCollider::size_); }

private:
    glm::vec3 size_{1};
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    physics::ShapeDesc shape() const override;
    static void reflect(Reflect<SphereCollider>& r) { r.base<Collider>().field("radius", &SphereCollider::radius_); }

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);
    physics::ShapeDesc shape() const override;
    static void reflect(Reflect<CapsuleCollider>& r) {
        r.base<Collider>().field("radius", &CapsuleCollider::radius_).field("height", &CapsuleCollider::height_);
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
};

class Rigidbody : public Component {
public:
    bool useGravity = true;
    bool isKinematic = false;
    glm::vec3 velocity{0};
    void awake() override;   // joins the physics' list of bodies
    static void reflect(Reflect<Rigidbody>& r) {
        r.field("useGravity", &Rigidbody::useGravity).field("isKinematic", &Rigidbody::isKinematic)
            .field("velocity", &Rigidbody::velocity);
    }
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
    GameObject& object() const { return collider->gameObject(); }
    Transform& transform() const;
};

// The physics of one world: keeps the collision world in step with the scene each physics step,
// moves falling bodies, and sends trigger entries.
class Physics : public System {
public:
    static constexpr float kGravity = 9.81f;
    static Physics& of(World& world);   // created on first use

    // Nearest hit within maxDistance, triggers included, skipping layers not in the mask
    // (layer 2 by default).
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      std::uint32_t layerMask = physics::kDefaultRaycastMask);

    void physicsStep(World& world) override;
    physics::CollisionWorld& collisionWorld() { return world_; }

private:
    friend class Collider;
    friend class Rigidbody;
    // One transform of the chain from a collider up to its root, as its pose was last worked out.
    struct Link {
        const Transform* transform = nullptr;
        glm::vec3 position{0};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
    };
    static constexpr int kChainLinks = 6;
    // What the collision world was last told about one collider: what every step and every ray
    // compares, so kept small and together (a long level has thousands of colliders, nearly all
    // standing still, and each comparison should touch little memory beyond the scene's own).
    struct Synced {
        physics::ColliderId id = 0;
        std::int8_t chainLength = -1;   // links of the chain recorded; -1: work the pose out again
        std::uint8_t layer = 0;
        bool trigger = false;
        bool hasBody = false;
        bool enabled = true;
        Collider* collider = nullptr;   // valid while its entry in colliders_ has not expired
        const GameObject* object = nullptr;   // the collider's, which never changes
        // The chain its pose was worked out from: while no link moved, the pose is the same. The
        // collider's own transform is here; its parents, when it has any, in Cold::parents.
        Link own;
        physics::ShapeDesc shape;
        Rigidbody* body = nullptr;      // the attached body, as found at bodyVersion
        long bodyVersion = -1;
    };
    // What is only read when something changed.
    struct Cold {
        physics::Pose pose;
        std::array<Link, kChainLinks - 1> parents;
    };
    void add(Collider& c);
    void drop(Collider& c);
    // Where a collider left (drop): its id stays, to keep the lists in order, until the gap closes.
    bool isGap(std::size_t index) const { return synced_[index].collider == nullptr; }
    static constexpr std::size_t kFewGaps = 64;
    void closeGaps();
    void addBody(Rigidbody& body);
    static bool linkUnchanged(const Transform* link, const Link& recorded);
    static bool chainUnchanged(const Synced& s, const Cold& cold, const Transform& t);
    static void recordChain(Synced& s, Cold& cold, const Transform& t);
    std::size_t indexOf(physics::ColliderId id) const;   // colliders_.size() if not there
    Collider* colliderAt(std::size_t index) const;
    Collider* colliderById(physics::ColliderId id) const;
    static constexpr std::size_t kPrefetchAhead = 24;
    void prefetch(std::size_t index) const;
    bool forgetIfVanished(std::size_t index);
    void keepAt(std::size_t from, std::size_t to);
    // withBody also looks for the attached body, anew whenever the world's structure version
    // differs from the one it was found at.
    void sync(std::size_t index, bool withBody, long structureVersion = 0);
    // The passes look only at the colliders listed as due, unless gather() finds that everything
    // must be looked at (a new physics, a long stretch of the change log unread).
    bool gather();
    void markBelow(const Transform& changed);
    void keepDue(std::size_t index, std::vector<physics::ColliderId>& due) const;
    void syncAll(long structureVersion);
    void syncForRay(std::uint32_t layerMask);
    void syncEvery(long structureVersion);
    void syncEveryForRay(std::uint32_t layerMask);
    void keepFirst(std::size_t kept);
    void moveBodies(World& world);
    glm::vec3 sweptMove(Rigidbody& body, const std::vector<physics::ColliderId>& solids, glm::vec3 delta);
    void sendTriggerEntries(World& world);

    physics::CollisionWorld world_;
    World* scene_ = nullptr;
    long changeCursor_ = -1;            // where the world's change log was last read
    bool lookAtEvery_ = true;           // the next pass looks at every collider
    // What to look at again: colliders at or below a transform the change log listed, and those
    // whose pose is worked out afresh every time (chains deeper than kept, NaN, swept bodies).
    std::vector<physics::ColliderId> due_;
    std::vector<const Transform*> below_;   // markBelow's own, kept between calls
    std::vector<std::weak_ptr<Component>> colliders_;
    // One entry per entry of colliders_, in the same order, which is also the order of their ids:
    // a collider that vanished can still leave, and unchanged values are not sent again.
    std::vector<Synced> synced_;
    std::vector<Cold> cold_;   // again one entry per entry of colliders_
    std::size_t gaps_ = 0;     // entries that are gaps
    // Every body that woke, in the frame loop's calling order (a body on a removed object
    // expires and is dropped on the next step).
    struct Body {
        std::weak_ptr<Component> alive;
        Rigidbody* body;
        World::CallOrder order;
    };
    std::vector<Body> bodies_;
};

} // namespace glyph
