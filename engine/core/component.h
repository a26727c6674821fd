#pragma once
// Components hang on scene objects. Every component may take part in the lifecycle; behaviours
// (the game's classes) override the handlers they need:
//   awake        once, when the object is created or loaded (even if the component is disabled),
//                but not while the object is inactive
//   onEnable     each time the component becomes enabled on an active object
//   start        once, before the component's first frame, after the whole loaded scene was created
//   fixedUpdate  each physics step (0.02 s of game time)
//   update       each frame
//   lateUpdate   each frame, after every update
//   onTriggerEnter  when a body starts to overlap a trigger (sent even to disabled components)
//   onDisable / onDestroy
// Each handler call is guarded by the World: a MissingReference (or any other exception) logs one
// line naming the class, the handler and what was missing, and the game goes on.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/reflect.h"
#include "engine/core/routine.h"

namespace glyph {

class GameObject;
class Transform;
class World;
class Collider;

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    // A copy (of a template) starts fresh: only the settings travel, never the identity.
    Component(const Component& other) : std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    const TypeInfo* typeInfo() const { return type_; }   // the class it was made as
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    // Removed from its object (the removal has taken effect).
    bool destroyed() const { return destroyed_; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Calls the listed method `method` of this component after `delay` seconds of game time.
    // Never cancelled; runs while the component is disabled; not once its object is removed.
    void invoke(const std::string& method, float delay);
    // Starts a timed routine owned by this component's object: it runs at once up to its first
    // wait and ends when the object is removed or deactivated.
    void startRoutine(Routine routine);
    void stopRoutines();

    template <class T> Ref<T> refTo(T* component) const {
        return component ? Ref<T>(std::static_pointer_cast<T>(component->shared_from_this())) : Ref<T>();
    }

private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    long order_ = 0;   // creation order: the frame loop calls an object's components in it
};

// The game's classes derive from Behaviour; it is a component with a name that says what it is.
class Behaviour : public Component {};

namespace detail {
int nextCastSlot();
template <class T> int castSlot() {
    static const int slot = nextCastSlot();
    return slot;
}
} // namespace detail

// The component as a T, or nullptr: dynamic_cast's answer, found once per class of component.
template <class T> T* componentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        const TypeInfo* type = c ? c->typeInfo() : nullptr;
        const int slot = detail::castSlot<T>();
        if (!type || slot >= TypeInfo::kCastSlots) return dynamic_cast<T*>(c);
        std::atomic<std::uint8_t>& known = type->isA[static_cast<std::size_t>(slot)];
        std::uint8_t is = known.load(std::memory_order_relaxed);
        if (is == 0) {
            is = dynamic_cast<T*>(c) ? 1 : 2;
            known.store(is, std::memory_order_relaxed);
        }
        return is == 1 ? static_cast<T*>(c) : nullptr;
    }
}

} // namespace glyph
