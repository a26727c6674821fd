#pragma once
// A scene object: name, tag, layer, active flag, a transform and components. Objects are owned
// by the World; everyone else holds live references (Ref<GameObject>).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace glyph {

class Component;
class World;
struct TypeInfo;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::string tag = "Untagged";
    int layer() const { return layer_; }             // 0..31
    void setLayer(int layer);                        // lists the object in the world's change log

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    GameObject* parent() const;
    GameObject* child(int index) const;              // nullptr when out of range
    int childCount() const { return transform_.childCount(); }
    std::vector<GameObject*> children() const;
    // Names from the root, '/' between them: "Obstacle 2/sign".
    std::string path() const;
    GameObject* find(const std::string& relativePath) const;

    // Components.
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    Component& addComponent(const TypeInfo& type);
    template <class T> T& addComponent();
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    // Depth-first through this object and its descendants (inactive ones only if asked).
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    Component* getComponent(const std::string& typeName) const;
    template <class T> Ref<T> ref() const;

    Ref<GameObject> self() { return Ref<GameObject>(shared_from_this()); }

    bool removed() const { return removed_; }         // removal has taken effect
    bool removalPending() const { return removalPending_; }
    bool isTemplate() const { return isTemplate_; }   // part of a template, never live
    bool attached() const { return attached_; }       // live in the world's scene
    bool keptAcrossLoads() const { return keptAcrossLoads_; }

private:
    friend class World;
    friend class Transform;
    void onParentChanged(bool wasActive);
    void collect(std::vector<GameObject*>& out, bool includeInactive);

    World* world_;
    std::string name_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool removed_ = false;
    bool removalPending_ = false;
    bool isTemplate_ = false;
    bool attached_ = false;
    bool keptAcrossLoads_ = false;
    enum class Adoption : unsigned char { None, Asked, Found } adoption_ = Adoption::None;   // World::adopt's marks
    long liveOrder_ = 0;   // when it went live: the frame loop calls objects in this order
    std::size_t slot_ = 0;   // its place in the world's list of live objects
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
};

} // namespace glyph

#include "engine/core/component.h"

namespace glyph {

template <class T> T& GameObject::addComponent() { return static_cast<T&>(addComponent(typeOf<T>())); }

template <class T> T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    return out;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    const_cast<GameObject*>(this)->collect(all, includeInactive);
    for (auto* o : all)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    const_cast<GameObject*>(this)->collect(all, includeInactive);
    std::vector<T*> out;
    for (auto* o : all)
        for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

template <class T> T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent())
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T> Ref<T> GameObject::ref() const {
    T* t = getComponent<T>();
    return t ? Ref<T>(std::static_pointer_cast<T>(t->shared_from_this())) : Ref<T>();
}

} // namespace glyph
