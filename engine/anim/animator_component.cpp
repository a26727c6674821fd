#include "engine/anim/animator_component.h"

#include <map>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace glyph {
namespace {

// Every character of a race shares one controller file, so each file is read once per process.
// A file that failed stays failed (null), so fifty copies report it once, not fifty times.
std::shared_ptr<const anim::ControllerDef> loadShared(const std::string& path) {
    static std::map<std::string, std::shared_ptr<const anim::ControllerDef>> cache;
    if (auto found = cache.find(path); found != cache.end())
        return found->second;
    std::shared_ptr<const anim::ControllerDef> def;
    try {
        def = std::make_shared<const anim::ControllerDef>(anim::ControllerDef::load(path));
    } catch (const std::exception& error) {
        log("Animator: cannot load controller " + path + ": " + error.what());
    }
    cache.emplace(path, def);
    return def;
}

} // namespace

void Animator::awake() {
    if (controller.empty())
        return;
    // Without a configured assets folder the game runs from its source tree.
    const AssetsDir* assets = world().tryService<AssetsDir>();
    const AssetsDir fallback{"assets"};
    state_.setDefinition(loadShared((assets ? *assets : fallback).file("animation/" + controller + ".json")));
}

void Animator::onEnable() { state_.setEnabled(true); }

void Animator::onDisable() { state_.setEnabled(false); }

void Animator::update() {
    state_.setSpeed(speed);
    state_.update(world().deltaTime());
}

GLYPH_COMPONENT(Animator);

} // namespace glyph
