/*
 * Turns local poses into world poses and back, and edits the hierarchy they depend on. World
 * setters convert their value into the parent's space and end in one of the three local setters,
 * which store it, drop the kept world values of the subtree and report to the world. Reads go the
 * other way: they fill the kept values from the topmost unknown ancestor down. Linking and
 * unlinking also carry the collider counts along, so both must go through every ancestor.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace glyph {

Transform::~Transform() {
    // The world's change log holds a plain pointer to this transform, so its entry has to be
    // emptied first. The log sets changeAt_ to -1 when it goes before the transform does, and then
    // the world is not touched.
    if (changeAt_ >= 0) owner_->world_->forget(*this);
}

void Transform::changed() { owner_->world_->changed(*this); }

void Transform::know() const {
    if (worldKnown_) return;
    if (parent_) {
        // The parent comes first: this keeps the rule that a known pose has a known parent, on
        // which the early return in forgetWorld rests.
        parent_->know();
        world_ = parent_->world_ * localMatrix();
        // Kept apart from the matrix, whose axes also carry scale.
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        world_ = localMatrix();
        worldRotation_ = localRotation_;
    }
    worldKnown_ = true;
}

void Transform::forgetWorld() {
    // Stopping here makes repeated moves cheap: after the first, the subtree is already forgotten
    // until someone reads it.
    if (!worldKnown_) return;
    worldKnown_ = false;
    for (Transform* c : children_) c->forgetWorld();
}

void Transform::setLocalPosition(const glm::vec3& local) {
    localPosition_ = local;
    forgetWorld();
    changed();
}

void Transform::setLocalRotation(const glm::quat& local) {
    localRotation_ = local;
    forgetWorld();
    changed();
}

void Transform::setLocalScale(const glm::vec3& local) {
    localScale_ = local;
    forgetWorld();
    changed();
}

glm::mat4 Transform::localMatrix() const {
    // Points are scaled first, then turned, then moved: with scale 2, no turn and position 5 on x,
    // a point at x = 1 lands at 7.
    glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
    know();
    return world_;
}

glm::mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

glm::vec3 Transform::position() const {
    // Only the parent's pose is needed, so reading a position does not work out this transform's
    // own matrix.
    if (!parent_) return localPosition_;
    parent_->know();
    return glm::vec3(parent_->world_ * glm::vec4(localPosition_, 1.f));
}

void Transform::setPosition(const glm::vec3& world) {
    setLocalPosition(parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(world, 1.f)) : world);
}

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    parent_->know();
    return parent_->worldRotation_ * localRotation_;
}

void Transform::setRotation(const glm::quat& world) {
    // World rotation is parent times local, so the parent's is undone on the left: a parent turned
    // 90 degrees and a wanted 120 about the same axis leave 30.
    setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world);
}

glm::vec3 Transform::lossyScale() const {
    // A product per axis up the chain; rotations between the levels are not taken into account.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(glm::quat(glm::radians(d))); }
glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(glm::quat(glm::radians(d))); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorld() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocal() * glm::vec4(p, 1.f));
}

void Transform::translate(const glm::vec3& d, bool worldSpace) {
    // A local step is turned by the rotation but not scaled, so its length is in world units.
    setPosition(position() + (worldSpace ? d : rotation() * d));
}

void Transform::rotate(const glm::vec3& degrees, bool worldSpace) {
    const glm::quat turn(glm::radians(degrees));
    // A turn multiplied on the left acts about the world axes, one on the right about the object's
    // own.
    if (worldSpace) setRotation(glm::normalize(turn * rotation()));
    else setLocalRotation(glm::normalize(localRotation_ * turn));
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    glm::vec3 up = worldUp;
    // An up within about 0.8 degrees of the view line, either way, gives no usable sideways axis,
    // so +z stands in.
    if (std::abs(glm::dot(glm::normalize(dir), glm::normalize(up))) > 0.9999f) up = {0, 0, 1};
    // quatLookAt looks along -z; our forward is +z.
    setRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (auto* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::setParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return true;
    // Hanging a transform below itself would close a loop, and the walks up the parents would
    // never end.
    if (parent && (parent == this || parent->isChildOf(*this))) return false;
    // The active state and world pose are read before unlinking, since both depend on the old
    // parents.
    const bool wasActive = owner_->activeInHierarchy();
    const glm::vec3 pos = position();
    const glm::quat rot = rotation();
    const glm::vec3 scale = lossyScale();
    leaveParent();
    parent_ = parent;
    // leaveParent does nothing for a root, whose kept pose may be known, so it is forgotten here
    // too.
    forgetWorld();
    if (parent_) {
        parent_->children_.push_back(this);
        for (Transform* p = parent_; p; p = p->parent_) p->collidersBelow_ += collidersBelow_;
    }
    if (keepWorldPose) {
        setPosition(pos);
        setRotation(rot);
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
        // Divides out the new parent's scale: a world scale of 3 under a parent of 2 becomes 1.5.
        // An axis where the parent is 0 takes the world value undivided.
        setLocalScale(glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                                ps.z != 0 ? scale.z / ps.z : scale.z));
    }
    // Without keepWorldPose no setter has run, yet the new parent may have moved the object.
    changed();
    owner_->onParentChanged(wasActive);
    return true;
}

void Transform::countColliders(int delta) {
    for (Transform* t = this; t; t = t->parent_) t->collidersBelow_ += delta;
}

void Transform::leaveParent() {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The count includes the whole subtree, so each old ancestor loses all of it; this must run
    // while parent_ still leads to them.
    for (Transform* p = parent_; p; p = p->parent_) p->collidersBelow_ -= collidersBelow_;
    parent_ = nullptr;
    forgetWorld();
}

Transform* Transform::find(const std::string& path) const {
    const Transform* t = this;
    size_t start = 0;
    while (t && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        // The first child of that name is taken, with no going back: if it lacks the rest of the
        // path, a later sibling of the same name is not tried.
        for (auto* c : t->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        t = next;
        if (slash == std::string::npos) break;
        // For "a/b" the second pass starts at 2 and looks for "b". After a trailing slash the last
        // part is empty and matches only a child with an empty name.
        start = slash + 1;
    }
    return const_cast<Transform*>(t);
}

glm::vec3 moveTowards(const glm::vec3& a, const glm::vec3& b, float maxStep) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    // Returning b itself lands exactly on the target: with steps of 3 from 0 to 10 the values are
    // 3, 6, 9, 10. The zero test keeps the division below from dividing by zero when maxStep is
    // negative.
    if (len <= maxStep || len == 0.f) return b;
    return a + d / len * maxStep;
}

} // namespace glyph
