#pragma once
// The collision world under the scene: boxes, spheres and capsules placed by a pose, answering ray
// casts, trigger overlaps and sweeps. It knows nothing of scene objects; callers refer to their
// colliders by the id that add() hands out. All shape tests are Bullet's; Bullet stays out of
// this header so the layers above need not see it.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace glyph::physics {

enum class ShapeKind { Box, Sphere, Capsule };

// A collider's shape in its object's local frame, before the object's scale.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 center{0};   // offset of the shape from the object's origin
    glm::vec3 size{1};     // box: full size along each axis
    float radius = 0.5f;   // sphere and capsule
    float height = 2.f;    // capsule: total height along local y, caps included
};

struct Pose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
};

using ColliderId = std::uint32_t;

struct RayHit {
    ColliderId collider;
    glm::vec3 point;
    glm::vec3 normal;     // unit surface normal at the hit, facing the ray
    float distance;       // from the ray origin
};

struct SweepHit {
    ColliderId collider;
    float fraction;       // of the requested movement done before touching
    glm::vec3 normal;     // unit normal of the surface touched, facing the moving collider
};

inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycastLayer);

// Scale follows the usual game-engine reading: a box takes the scale per axis, a sphere the
// largest axis, a capsule its height from y and its radius from the larger of x and z.
// Ids are never reused, so a stale id cannot reach a newer collider. Every function taking an id
// throws std::out_of_range for an id that is not (or no longer) in the world; layers outside
// 0..31 and negative sizes throw std::invalid_argument.
class CollisionWorld {
public:
    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(CollisionWorld&&) noexcept;
    CollisionWorld& operator=(CollisionWorld&&) noexcept;

    ColliderId add(const ShapeDesc& shape, const Pose& pose, bool trigger, int layer, bool hasBody);
    void remove(ColliderId id);

    void setPose(ColliderId id, const Pose& pose);
    void setShape(ColliderId id, const ShapeDesc& shape);
    void setTrigger(ColliderId id, bool trigger);
    void setLayer(ColliderId id, int layer);
    void setHasBody(ColliderId id, bool hasBody);
    void setEnabled(ColliderId id, bool enabled);    // a disabled collider takes no part in anything

    // Nearest hit along the ray within maxDistance. Triggers are hit too; colliders whose layer
    // is not in layerMask are passed through. A zero direction hits nothing; an infinite
    // maxDistance means no limit.
    std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  std::uint32_t layerMask = kDefaultRaycastMask) const;

    // (trigger, other) pairs whose shapes began to overlap since the previous call, where the other
    // has a body. A pair is reported once per overlap and again after it separates and re-enters.
    // Two triggers that both have bodies give one entry per trigger. Removing or disabling a
    // collider ends its overlaps without a report. Sorted by (trigger, other) so runs repeat.
    std::vector<std::pair<ColliderId, ColliderId>> beginOverlaps();

    // The first solid (enabled, non-trigger, other) collider that `moving` would touch on its way
    // from its pose by delta, and how far along it got. Layers do not matter here. A disabled
    // mover or a zero delta hits nothing.
    std::optional<SweepHit> sweep(ColliderId moving, glm::vec3 delta) const;

    std::size_t size() const;

    // A stamp that moves whenever a collider on one of the layers comes, goes, moves, changes
    // shape or layer, or is turned on or off: while it stays, a ray that meets only those layers
    // hits what it hit before. Stamps are drawn from one count for all collision worlds, so two
    // worlds never show the same one.
    std::uint64_t changeStamp(std::uint32_t layerMask) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace glyph::physics
