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
    conditionsOf_.clear();
    conditionParams_.clear();
    if (!def_)
        return;
    for (const ParamDef& declared : def_->parameters) {
        Param& p = param(declared.name);
        switch (declared.kind) {
        case ParamKind::Trigger:
            if (declared.defaultValue != 0)
                p.trigger = true;
            break;
        case ParamKind::Bool:
            if (!p.hasBool) {
                p.hasBool = true;
                p.boolValue = declared.defaultValue != 0;
            }
            break;
        case ParamKind::Int:
            if (!p.hasInt) {
                p.hasInt = true;
                p.intValue = declared.defaultValue;
            }
            break;
        }
    }
    for (const TransitionDef& transition : def_->transitions) {
        conditionsOf_.push_back(conditionParams_.size());
        for (const Condition& condition : transition.conditions) {
            param(condition.param);   // may grow params_: indexes stay, references do not
            conditionParams_.push_back(byName_.find(condition.param)->second);
        }
    }
    enter(def_->defaultState);
}

Animator::Param& Animator::param(std::string_view name) {
    if (auto found = byName_.find(name); found != byName_.end())
        return params_[found->second];
    byName_.emplace(std::string(name), params_.size());
    params_.push_back({std::string(name)});
    return params_.back();
}

const Animator::Param* Animator::findParam(std::string_view name) const {
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &params_[found->second];
}

void Animator::setTrigger(std::string_view name) { param(name).trigger = true; }

void Animator::resetTrigger(std::string_view name) {
    if (auto found = byName_.find(name); found != byName_.end())
        params_[found->second].trigger = false;
}

bool Animator::isTriggerSet(std::string_view name) const {
    const Param* p = findParam(name);
    return p && p->trigger;
}

void Animator::setBool(std::string_view name, bool value) {
    Param& p = param(name);
    p.hasBool = true;
    p.boolValue = value;
}

bool Animator::getBool(std::string_view name) const {
    const Param* p = findParam(name);
    return p && p->boolValue;
}

void Animator::setInteger(std::string_view name, int value) {
    Param& p = param(name);
    p.hasInt = true;
    p.intValue = value;
}

int Animator::getInteger(std::string_view name) const {
    const Param* p = findParam(name);
    return p ? p->intValue : 0;
}

void Animator::update(float dt) {
    if (!enabled_ || !def_)
        return;
    const StateDef& state = def_->states[static_cast<size_t>(state_)];
    time_ = std::max(0.0f, time_ + dt * speed_ * state.speed);

    // Any-state transitions win over the current state's own, so "*" -> jump interrupts anything.
    const std::vector<TransitionDef>& transitions = def_->transitions;
    for (size_t t = 0; t < transitions.size(); ++t)
        if (transitions[t].from == kAnyState && canTake(t))
            return take(transitions[t]);
    for (size_t t = 0; t < transitions.size(); ++t)
        if (transitions[t].from == state_ && canTake(t))
            return take(transitions[t]);
}

bool Animator::canTake(size_t index) const {
    const TransitionDef& transition = def_->transitions[index];
    // An any-state transition into the state already playing would restart it every frame while
    // its bools hold; only a fresh trigger may replay it from the start.
    if (transition.from == kAnyState && transition.to == state_ && !transition.triggered())
        return false;
    if (transition.atEnd && !atClipEnd())
        return false;
    const size_t first = conditionsOf_[index];
    for (size_t c = 0; c < transition.conditions.size(); ++c)
        if (!holds(transition.conditions[c], params_[conditionParams_[first + c]]))
            return false;
    return true;
}

bool Animator::holds(const Condition& condition, const Param& param) const {
    switch (condition.test) {
    case Condition::Test::TriggerSet:
        return param.trigger;
    case Condition::Test::BoolEquals:
        return param.boolValue == (condition.value != 0);
    case Condition::Test::IntEquals:
        return param.intValue == condition.value;
    case Condition::Test::IntGreater:
        return param.intValue > condition.value;
    case Condition::Test::IntLess:
        return param.intValue < condition.value;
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
    const Clip* playing = clip();
    if (!playing)
        return {};
    return playing->sample(time_, looping());
}

const Clip* Animator::clip() const { return def_ ? def_->clipOf(state_) : nullptr; }

bool Animator::looping() const { return def_ && def_->states[static_cast<size_t>(state_)].loop; }

} // namespace glyph::anim
