#pragma once
// An animation controller on a scene object: trigger, bool and integer parameters, a playback
// speed, and the state machine of a controller file (assets/animation/NAME.json). The renderer
// poses the object's model from the current state.
#include <memory>

#include "engine/anim/controller.h"
#include "engine/core/component.h"

namespace glyph {

class Animator : public Component {
public:
    std::string controller;   // controller file name under assets/animation, without ".json"
    float speed = 1;

    void setTrigger(const std::string& name) { state_.setTrigger(name); }
    void resetTrigger(const std::string& name) { state_.resetTrigger(name); }
    void setBool(const std::string& name, bool v) { state_.setBool(name, v); }
    bool getBool(const std::string& name) const { return state_.getBool(name); }
    void setInteger(const std::string& name, int v) { state_.setInteger(name, v); }
    int getInteger(const std::string& name) const { return state_.getInteger(name); }
    bool isTriggerSet(const std::string& name) const { return state_.isTriggerSet(name); }
    const std::string& stateName() const { return state_.stateName(); }
    anim::Animator& state() { return state_; }
    const anim::Animator& state() const { return state_; }

    void awake() override;       // loads the controller file
    void update() override;      // advances the state machine in game time (while enabled)

    static void reflect(Reflect<Animator>& r) {
        r.field("controller", &Animator::controller).field("speed", &Animator::speed);
    }

private:
    // The component's enabled flag is the running copy's.
    void onEnable() override;
    void onDisable() override;

    anim::Animator state_;
};

} // namespace glyph
