/*
 * Runs an animation state machine over a shared, read-only controller definition. Giving it a
 * definition fills in parameter defaults, flattens the transitions into one ordered list of checks
 * and enters the default state. Each update then moves the state's clock on and takes at most one
 * transition, while the clip, pose and name getters read the current state and clock. Parameters
 * live in one list, found by name from outside and by index in the checks, so an index must stay
 * valid for as long as the checks use it.
 */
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

// A negative clip index means the state has no clip and gives null. The state itself must be a
// real index: -1 turns into a huge unsigned number and at() throws.
const Clip* ControllerDef::clipOf(int state) const {
    const int clip = states.at(static_cast<size_t>(state)).clip;
    return clip < 0 ? nullptr : &clips.at(static_cast<size_t>(clip));
}

Animator::Animator(std::shared_ptr<const ControllerDef> def) { setDefinition(std::move(def)); }

// Parameters are not cleared here, so values set before the definition arrives survive it. The
// checks are cleared because their indexes point into the old definition's transitions.
void Animator::setDefinition(std::shared_ptr<const ControllerDef> def) {
    def_ = std::move(def);
    state_ = -1;
    time_ = 0;
    checks_.clear();
    anyChecks_ = 0;
    stateChecks_.clear();
    checkConditions_.clear();
    untriggeredAny_.clear();
    if (!def_)
        return;
    for (const ParamDef& declared : def_->parameters) {
        Param& p = param(declared.name);
        switch (declared.kind) {
        case ParamKind::Trigger:
            // A default of zero leaves the flag alone, so a trigger raised earlier stays pending.
            if (declared.defaultValue != 0)
                setTriggerFlag(p, true);
            break;
        case ParamKind::Bool:
            // The declared default applies only if nobody has set this bool yet; the has flag
            // tells an explicit false from an untouched value.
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
    plan();
    enter(def_->defaultState);
}

// Lays the checks out with any-state transitions first, then each state's own, keeping the
// definition's order within each group because the first match wins. With two any-state
// transitions and states owning three and one, anyChecks_ is 2 and stateChecks_ is 2, 5, 6.
void Animator::plan() {
    const std::vector<TransitionDef>& transitions = def_->transitions;
    auto add = [this, &transitions](std::size_t t) {
        const TransitionDef& transition = transitions[t];
        Check check{t, transition.to, transition.from == kAnyState, transition.atEnd, transition.triggered(),
                    checkConditions_.size(), transition.conditions.size()};
        for (const Condition& condition : transition.conditions) {
            param(condition.param);   // may grow params_: indexes stay, references do not
            const std::size_t index = byName_.find(condition.param)->second;
            checkConditions_.push_back({condition.test, condition.value, index});
            // Only the first trigger condition is kept for the quick skip in update; canTake still
            // tests the others.
            if (condition.test == Condition::Test::TriggerSet && check.trigger == kNoTrigger)
                check.trigger = index;
        }
        if (check.anyState && check.trigger == kNoTrigger)
            untriggeredAny_.push_back(checks_.size());
        checks_.push_back(check);
    };
    std::vector<std::vector<std::size_t>> fromState(def_->states.size());
    for (std::size_t t = 0; t < transitions.size(); ++t) {
        const int from = transitions[t].from;
        if (from == kAnyState)
            add(t);
        else if (from >= 0 && static_cast<std::size_t>(from) < fromState.size())
            fromState[static_cast<std::size_t>(from)].push_back(t);
    }
    anyChecks_ = checks_.size();
    for (const std::vector<std::size_t>& own : fromState) {
        stateChecks_.push_back(checks_.size());
        for (std::size_t t : own)
            add(t);
    }
    // The closing entry gives the last state an end, since update reads the range from own to own
    // + 1.
    stateChecks_.push_back(checks_.size());
}

// Finds or creates the parameter. The reference holds only until another new name is added.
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

// Every change of a trigger goes through here so that triggersSet_ equals the number of raised
// flags. Without the early return, raising one trigger twice would count 2, and a single reset
// would leave 1.
void Animator::setTriggerFlag(Param& p, bool set) {
    if (p.trigger == set)
        return;
    p.trigger = set;
    if (set)
        ++triggersSet_;
    else
        --triggersSet_;
}

void Animator::setTrigger(std::string_view name) { setTriggerFlag(param(name), true); }

void Animator::resetTrigger(std::string_view name) {
    if (auto found = byName_.find(name); found != byName_.end())
        setTriggerFlag(params_[found->second], false);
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
    // The clock never wraps, even for a looping clip, and a negative speed stops at 0.
    time_ = std::max(0.0f, time_ + dt * speed_ * state.speed);

    // Any-state transitions win over the current state's own, so "*" -> jump interrupts anything.
    // A transition on a trigger that is not set cannot be taken.
    if (triggersSet_ == 0) {
        // With no trigger raised, checks that need one must fail, so only the others are tried.
        for (size_t c : untriggeredAny_)
            if (canTake(checks_[c]))
                return take(def_->transitions[checks_[c].transition]);
    } else {
        for (size_t c = 0; c < anyChecks_; ++c) {
            const Check& check = checks_[c];
            if (check.trigger != kNoTrigger && !params_[check.trigger].trigger)
                continue;
            if (canTake(check))
                return take(def_->transitions[check.transition]);
        }
    }
    const auto own = static_cast<size_t>(state_);
    for (size_t c = stateChecks_[own]; c < stateChecks_[own + 1]; ++c)
        if (canTake(checks_[c]))
            return take(def_->transitions[checks_[c].transition]);
}

bool Animator::canTake(const Check& check) const {
    // An any-state transition into the state already playing would restart it every frame while
    // its bools hold; only a fresh trigger may replay it from the start.
    if (check.anyState && check.to == state_ && !check.triggered)
        return false;
    // A state without a clip has length 0 and counts as ended at once. A looping clip counts as
    // ended from its first full pass onwards.
    if (check.atEnd && !atClipEnd())
        return false;
    for (size_t c = check.first; c < check.first + check.count; ++c)
        if (!holds(checkConditions_[c]))
            return false;
    return true;
}

bool Animator::holds(const CheckCondition& condition) const {
    const Param& param = params_[condition.param];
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

// Uses up only the triggers this transition asked for; other raised ones stay pending for later
// updates.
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

// Can exceed 1: a clock of 3 on a clip of length 2 gives 1.5. Without a clip, or with an empty
// one, it reads 1.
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
