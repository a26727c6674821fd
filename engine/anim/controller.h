#pragma once
// Animation controllers: which clip a character plays, as a small state machine driven by
// parameters the behaviours set (triggers such as "jump", bools such as "isSitting", integers such
// as "charno"). ControllerDef is the data, loaded from one JSON file (comments allowed) that holds
// its clips inline; Animator is one character's running copy.
//
//   {
//     "parameters": [
//       { "name": "jump",      "kind": "trigger" },
//       { "name": "isSitting", "kind": "bool", "default": false },
//       { "name": "charno",    "kind": "int",  "default": 0 }
//     ],
//     "clips": [
//       { "name": "run", "length": 0.6,               // length: optional, else the last key's time
//         "channels": { "leftKnee.x": [[0, 10], [0.3, 70], [0.6, 10]],   // [time, value] pairs
//                       "body.y":     [[0, 0], [0.15, 0.2], [0.3, 0]] } },
//       { "name": "jump", "channels": { "body.y": [[0, 0], [0.4, 1.5], [0.8, 0]] } }
//     ],
//     "states": [
//       { "name": "run",  "clip": "run", "loop": true },     // loop: default false
//       { "name": "jump", "clip": "jump", "speed": 1.5 },    // speed: default 1; clip: optional
//       { "name": "sit" }
//     ],
//     "defaultState": "run",                                 // optional: else the first state
//     "transitions": [
//       { "from": "*",    "to": "jump", "conditions": [{ "trigger": "jump" }] },
//       { "from": "jump", "to": "run",  "atEnd": true },
//       { "from": "run",  "to": "sit",  "conditions": [{ "bool": "isSitting", "equals": true },
//                                                      { "int": "charno", "greater": 2 }] }
//     ]
//   }
//
// Conditions: { "trigger": N } holds while the trigger is set; { "bool": N, "equals": B };
// { "int": N, "equals" | "greater" | "less": I }. Every condition names a declared parameter of
// that kind. "atEnd": true also asks that the state's clip has played to its end once (a looping
// clip: one whole cycle). A state without a clip poses nothing and is at its end at once.
// Unknown keys are errors, so a misspelt "atend" cannot be silently ignored.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"

namespace glyph::anim {

enum class ParamKind { Trigger, Bool, Int };

struct ParamDef {
    std::string name;
    ParamKind kind = ParamKind::Trigger;
    int defaultValue = 0;   // a bool or trigger default is 0 or 1
};

struct StateDef {
    std::string name;
    int clip = -1;      // index into ControllerDef::clips, -1 for none
    float speed = 1;
    bool loop = false;
};

struct Condition {
    enum class Test { TriggerSet, BoolEquals, IntEquals, IntGreater, IntLess };
    Test test = Test::TriggerSet;
    std::string param;
    int value = 0;   // the bool (0 or 1) or integer compared with
};

inline constexpr int kAnyState = -1;

struct TransitionDef {
    int from = kAnyState;   // index into ControllerDef::states, or kAnyState for "*"
    int to = 0;
    std::vector<Condition> conditions;
    bool atEnd = false;

    bool triggered() const;   // has a trigger condition
};

struct ControllerDef {
    std::string file;   // where it was loaded from, for messages
    std::vector<ParamDef> parameters;
    std::vector<Clip> clips;
    std::vector<StateDef> states;   // never empty once loaded
    int defaultState = 0;
    std::vector<TransitionDef> transitions;   // in file order

    // Throws glyph::DataError naming `file`, the path inside it and what was expected.
    static ControllerDef parse(std::string_view text, const std::string& file);
    static ControllerDef load(const std::filesystem::path& path);

    int findState(std::string_view name) const;   // -1 when absent
    const Clip* clipOf(int state) const;           // nullptr for a state without a clip
};

// One character's controller at run time. Parameters are stored whatever their name: a name the
// definition never declared is kept and readable too, and a name can hold a trigger and a bool
// at once (a bird may receive "isSitting" as both). Without a definition the animator still stores
// parameters and reports the state "".
class Animator {
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const ControllerDef> def);

    // Enters the default state at time 0; parameters already set are kept, declared ones that are
    // not get their defaults.
    void setDefinition(std::shared_ptr<const ControllerDef> def);
    const ControllerDef* definition() const { return def_.get(); }
    const std::shared_ptr<const ControllerDef>& sharedDefinition() const { return def_; }

    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;          // false when never set
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;         // 0 when never set

    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }      // multiplies time; 0 freezes the clip
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Advances the state's clip by dt x speed x state speed, then takes at most one transition:
    // any-state ones first, then the current state's, in file order. Triggers of the transition
    // taken are consumed; others stay set until some transition uses them. Speed 0 freezes the
    // clip but transitions still follow the parameters; a disabled animator does neither.
    void update(float dt);

    const std::string& stateName() const;   // "" without a definition
    float stateTime() const { return time_; }   // seconds since the state was entered, scaled
    float normalizedTime() const;              // stateTime / clip length; 1.5 is mid second loop
    Pose pose() const;
    const Clip* clip() const;   // the state's clip; nullptr without one
    bool looping() const;       // the state's clip loops

private:
    // Every parameter by name: one name can be a trigger, a bool and an integer at once.
    struct Param {
        std::string name;
        bool trigger = false;   // set
        bool hasBool = false;
        bool boolValue = false;
        bool hasInt = false;
        int intValue = 0;
    };
    Param& param(std::string_view name);   // made when absent
    const Param* findParam(std::string_view name) const;
    // A transition as update() tests it, with its conditions' parameters found once rather than
    // by name at every update.
    struct Check {
        std::size_t transition = 0;   // into the definition's transitions
        int to = 0;
        bool anyState = false;
        bool atEnd = false;
        bool triggered = false;
        std::size_t first = 0, count = 0;   // into checkConditions_
        std::size_t trigger = kNoTrigger;   // the parameter of its first trigger condition
    };
    static constexpr std::size_t kNoTrigger = static_cast<std::size_t>(-1);
    struct CheckCondition {
        Condition::Test test = Condition::Test::TriggerSet;
        int value = 0;
        std::size_t param = 0;   // into params_
    };
    void plan();
    void setTriggerFlag(Param& param, bool set);
    bool holds(const CheckCondition& condition) const;
    bool canTake(const Check& check) const;
    bool atClipEnd() const;
    void take(const TransitionDef& transition);
    void enter(int state);
    float clipLength() const;

    std::shared_ptr<const ControllerDef> def_;
    int state_ = -1;
    float time_ = 0;
    float speed_ = 1;
    bool enabled_ = true;
    std::vector<Param> params_;
    std::map<std::string, std::size_t, std::less<>> byName_;   // into params_
    // The any-state transitions in file order, then each state's own in file order:
    // stateChecks_[state] .. stateChecks_[state + 1] of checks_ after anyChecks_ of them.
    std::vector<Check> checks_;
    std::size_t anyChecks_ = 0;
    std::vector<std::size_t> stateChecks_;
    std::vector<CheckCondition> checkConditions_;
    // The any-state checks without a trigger condition, and how many triggers are set: with
    // none set, only those can be taken.
    std::vector<std::size_t> untriggeredAny_;
    std::size_t triggersSet_ = 0;
};

} // namespace glyph::anim
