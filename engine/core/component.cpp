/*
 * Passes a component's requests on to its object and that object's world, so those calls need
 * object_ to be set; setEnabled() and isActiveAndEnabled() also work without one.
 */
#include "engine/core/component.h"

#include "engine/core/world.h"

namespace glyph {

int detail::nextCastSlot() {
    static std::atomic<int> next{0};
    return next++;
}

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    // On an attached object the World makes the change; otherwise only the flag is stored.
    if (object_ && object_->attached()) object_->world().setComponentEnabled(*this, enabled);
    else enabled_ = enabled;
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::invoke(const std::string& method, float delay) { world().invoke(*this, method, delay); }
void Component::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }
void Component::stopRoutines() { world().stopRoutines(*this); }

} // namespace glyph
