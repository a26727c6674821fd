#include "engine/anim/controller.h"

#include <algorithm>

namespace glyph::anim {

bool TransitionDef::triggered() const {
    return std::any_of(conditions.begin(), conditions.end(), [](const Condition& condition) {
        return condition.test == Condition::Test::TriggerSet;
    });
}

int ControllerDef::findState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const Clip* ControllerDef::clipOf(int state) const {
    const int clip = states.at(static_cast<size_t>(state)).clip;
    return clip < 0 ? nullptr : &clips.at(static_cast<size_t>(clip));
}

Animator::Animator(std::shared_ptr<const ControllerDef> def) { setDefinition(std::move(def)); }

void Animator::setDefinition(std::shared_ptr<const ControllerDef> def) {
    def_ = std::move(def);
    state_ = -1;
    time_ = 0;
    if (!def_)
        return;
    for (const ParamDef& param : def_->parameters) {
        switch (param.kind) {
        case ParamKind::Trigger:
            if (param.defaultValue != 0)
                triggers_.emplace(param.name);
            break;
        case ParamKind::Bool:
            bools_.try_emplace(param.name, param.defaultValue != 0);
            break;
        case ParamKind::Int:
            ints_.try_emplace(param.name, param.defaultValue);
            break;
        }
    }
    enter(def_->defaultState);
}

void Animator::setTrigger(std::string_view name) { triggers_.emplace(name); }

void Animator::resetTrigger(std::string_view name) {
    if (auto found = triggers_.find(name); found != triggers_.end())
        triggers_.erase(found);
}

bool Animator::isTriggerSet(std::string_view name) const { return triggers_.contains(name); }

void Animator::setBool(std::string_view name, bool value) {
    if (auto found = bools_.find(name); found != bools_.end())
        found->second = value;
    else
        bools_.emplace(name, value);
}

bool Animator::getBool(std::string_view name) const {
    auto found = bools_.find(name);
    return found != bools_.end() && found->second;
}

void Animator::setInteger(std::string_view name, int value) {
    if (auto found = ints_.find(name); found != ints_.end())
        found->second = value;
    else
        ints_.emplace(name, value);
}

int Animator::getInteger(std::string_view name) const {
    auto found = ints_.find(name);
    return found == ints_.end() ? 0 : found->second;
}

void Animator::update(float dt) {
    if (!enabled_ || !def_)
        return;
    const StateDef& state = def_->states[static_cast<size_t>(state_)];
    time_ = std::max(0.0f, time_ + dt * speed_ * state.speed);

    // Any-state transitions win over the current state's own, so "*" -> jump interrupts anything.
    for (const TransitionDef& transition : def_->transitions)
        if (transition.from == kAnyState && canTake(transition))
            return take(transition);
    for (const TransitionDef& transition : def_->transitions)
        if (transition.from == state_ && canTake(transition))
            return take(transition);
}

bool Animator::canTake(const TransitionDef& transition) const {
    // An any-state transition into the state already playing would restart it every frame while
    // its bools hold; only a fresh trigger may replay it from the start.
    if (transition.from == kAnyState && transition.to == state_ && !transition.triggered())
        return false;
    if (transition.atEnd && !atClipEnd())
        return false;
    return std::all_of(transition.conditions.begin(), transition.conditions.end(),
                       [this](const Condition& condition) { return holds(condition); });
}

bool Animator::holds(const Condition& condition) const {
    switch (condition.test) {
    case Condition::Test::TriggerSet:
        return isTriggerSet(condition.param);
    case Condition::Test::BoolEquals:
        return getBool(condition.param) == (condition.value != 0);
    case Condition::Test::IntEquals:
        return getInteger(condition.param) == condition.value;
    case Condition::Test::IntGreater:
        return getInteger(condition.param) > condition.value;
    case Condition::Test::IntLess:
        return getInteger(condition.param) < condition.value;
    }
    return false;
}

void Animator::take(const TransitionDef& transition) {
    for (const Condition& condition : transition.conditions)
        if (condition.test == Condition::Test::TriggerSet)
            resetTrigger(condition.param);
    enter(transition.to);
}

void Animator::enter(int state) {
    state_ = state;
    time_ = 0;
}

float Animator::clipLength() const {
    const Clip* clip = def_ ? def_->clipOf(state_) : nullptr;
    return clip ? clip->length : 0.0f;
}

bool Animator::atClipEnd() const { return time_ >= clipLength(); }

const std::string& Animator::stateName() const {
    static const std::string none;
    return def_ ? def_->states[static_cast<size_t>(state_)].name : none;
}

float Animator::normalizedTime() const {
    if (!def_)
        return 0;
    const float length = clipLength();
    return length > 0 ? time_ / length : 1.0f;
}

Pose Animator::pose() const {
    const Clip* clip = def_ ? def_->clipOf(state_) : nullptr;
    if (!clip)
        return {};
    return clip->sample(time_, def_->states[static_cast<size_t>(state_)].loop);
}

} // namespace glyph::anim
