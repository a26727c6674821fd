#pragma once
// Where a scene object stands: a local pose relative to its parent, and the ordered children.
// World values are computed through the parent chain on demand, and each transform's world
// matrix and rotation are kept until it or a transform above it is set or re-parented.
//
// The local pose is set only through the setters here (the world setters, turns and moves among
// them), and each one tells the object's World (World::changed): the physics and the render list
// keep world poses of their own and look again only at transforms set since they last looked,
// with everything below them.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace glyph {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local pose.
    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& local);
    const glm::quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& local);
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& local);

    // World pose.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;
    glm::vec3 eulerAngles() const;                 // world rotation, degrees
    void setEulerAngles(const glm::vec3& degrees);  // world rotation, degrees
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const;   // +z
    glm::vec3 right() const;     // +x
    glm::vec3 up() const;        // +y

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const;

    void translate(const glm::vec3& delta, bool worldSpace = false);
    // Turns by Euler angles in degrees about the local axes (or the world axes).
    void rotate(const glm::vec3& degrees, bool worldSpace = false);
    // Turns +z toward the target; up is the world up.
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    // Hierarchy.
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;          // nullptr when out of range
    int siblingIndex() const;
    // Re-parents; keeps the world pose unless keepWorldPose is false. A parent inside
    // this object's own subtree is refused (returns false).
    bool setParent(Transform* parent, bool keepWorldPose = true);
    Transform* find(const std::string& relativePath) const;   // "a/b/c" through children, any state
    bool isChildOf(const Transform& ancestor) const;
    Transform& root();

    // How many colliders the physics holds at or below this transform, carried along as subtrees
    // are re-parented: the physics, looking below what changed, passes over subtrees with none.
    int collidersBelow() const { return collidersBelow_; }
    // One collider more (or fewer, for -1) on this transform: counted here and in every parent.
    void countColliders(int delta);

private:
    friend class GameObject;
    friend class World;
    void changed();   // tells the world
    // Works out the kept world matrix and rotation if they are not known, with those above.
    void know() const;
    // The kept world pose is forgotten here and below. A known pose's parent is always known,
    // so below one that is not known nothing is.
    void forgetWorld();
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    long changeAt_ = -1;   // this transform's place in the world's change log; -1: none
    int collidersBelow_ = 0;
    mutable bool worldKnown_ = false;
    mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable glm::mat4 world_{1.f};
    void leaveParent();    // off the parent's children, its count taken from every parent
};

// Moves from a toward b by at most maxStep (never past b).
glm::vec3 moveTowards(const glm::vec3& a, const glm::vec3& b, float maxStep);

} // namespace glyph
