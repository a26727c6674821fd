/*
 * Implements scene objects on top of their transforms: parent, child and path queries follow the
 * transform links and map each one back to its owner. Layer, active and parent changes are passed
 * on to the World. Activity changes carry the state from before the change, so it has to be read
 * first.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/world.h"

namespace glyph {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // Children are owned by the world; make sure none keeps a pointer to this transform.
    for (auto* c : transform_.children_) {
        c->parent_ = nullptr;
        c->forgetWorld();
    }
    transform_.leaveParent();
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent_)
        if (!t->owner_->activeSelf_) return false;
    return true;
}

void GameObject::setLayer(int layer) {
    layer_ = layer;
    world_->changed(transform_);
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) return;
    // Read before the flag flips, since the world is told the earlier state. Under an inactive
    // parent it is false both before and after.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    if (attached_) world_->activeChanged(*this, was);
}

void GameObject::onParentChanged(bool wasActive) {
    world_->structureChanged();
    if (attached_) world_->activeChanged(*this, wasActive);
}

GameObject* GameObject::parent() const { return transform_.parent_ ? transform_.parent_->owner_ : nullptr; }

GameObject* GameObject::child(int index) const {
    Transform* t = transform_.child(index);
    return t ? t->owner_ : nullptr;
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> out;
    for (auto* c : transform_.children_) out.push_back(c->owner_);
    return out;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
    return p;
}

GameObject* GameObject::find(const std::string& relativePath) const {
    Transform* t = transform_.find(relativePath);
    return t ? t->owner_ : nullptr;
}

Component& GameObject::addComponent(const TypeInfo& type) { return world_->addComponent(*this, type); }

Component* GameObject::getComponent(const std::string& typeName) const {
    // Compares the exact registered name, so a base class's name does not find a derived
    // component.
    for (auto& c : components_)
        if (c->type().name == typeName) return c.get();
    return nullptr;
}

void GameObject::collect(std::vector<GameObject*>& out, bool includeInactive) {
    // An inactive object cuts off its whole subtree, active children included. Ancestors are not
    // tested, so a search begun below an inactive parent still finds objects.
    if (!includeInactive && !activeSelf_) return;
    out.push_back(this);
    for (auto* c : transform_.children_) c->owner_->collect(out, includeInactive);
}

} // namespace glyph
