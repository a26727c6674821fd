#pragma once
// A behaviour that writes what happens to it into a shared journal, for the engine tests.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace glyph::test {

std::vector<std::string>& journal();

class Probe : public Behaviour {
public:
    std::string label = "p";
    Ref<GameObject> target;          // used by the handler named in `failIn`
    std::string failIn;
    int updates = 0;
    int fixedUpdates = 0;
    int calls = 0;

    void note(const std::string& what) { journal().push_back(label + "." + what); }
    void touch(const char* handler) {
        if (failIn == handler) (void)target->name();   // throws MissingReference when empty
    }
    void awake() override { note("awake"); touch("awake"); }
    void onEnable() override { note("onEnable"); touch("onEnable"); }
    void start() override { note("start"); touch("start"); }
    void fixedUpdate() override { ++fixedUpdates; touch("fixedUpdate"); }
    void update() override { ++updates; touch("update"); }
    void lateUpdate() override { touch("lateUpdate"); }
    void onDisable() override { note("onDisable"); touch("onDisable"); }
    void onDestroy() override { note("onDestroy"); touch("onDestroy"); }
    void onTriggerEnter(Collider&) override { note("trigger"); touch("onTriggerEnter"); }
    void ping() { ++calls; note("ping"); touch("ping"); }

    static void reflect(Reflect<Probe>& r) {
        r.field("label", &Probe::label).field("target", &Probe::target).field("failIn", &Probe::failIn)
            .field("updates", &Probe::updates).field("calls", &Probe::calls).method("ping", &Probe::ping);
    }
};

// What findObjectsOfType must answer, worked out afresh from the object list.
template <class T> std::vector<T*> scan(const World& world, bool includeInactive) {
    std::vector<T*> out;
    for (auto& o : world.objects()) {
        if (o->removed() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (auto* t : o->getComponents<T>()) out.push_back(t);
    }
    return out;
}

// Runs frames of 1/60 s.
inline void run(World& w, int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) w.frame(dt);
}

} // namespace glyph::test
