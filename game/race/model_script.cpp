/*
 * Gives a character model its Animator, trails and zipline height. Other code sets GoUp or goDown,
 * and update() moves the model a step per frame until it arrives, then clears the flag.
 */
#include "game/race/model_script.h"

#include <glm/geometric.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"

namespace glyph::game {

namespace {
constexpr float kThere = 0.01f;

// One step of the model's local position toward `target`; true once it is there.
bool stepToward(Transform& t, glm::vec3 target, float step) {
    t.setLocalPosition(moveTowards(t.localPosition(), target, step));
    return glm::distance(t.localPosition(), target) < kThere;
}
}  // namespace

// Fetched at creation because onEnable() uses it, and running::dressInCharacter() reads it right
// after spawning the model.
void ModelScript::awake() { anim = gameObject().ref<Animator>(); }

void ModelScript::onEnable() {
    // Each display model plays the pose of its place in the shop row.
    if (shopUse) anim->setInteger("charno", transform().siblingIndex());
}

void ModelScript::update() {
    const float step = kHeightSpeed * world().deltaTime();
    Transform& t = transform();
    // Only the height changes here, while goDown returns all three axes to the local origin. At 7
    // units per second a rise of 1.4 takes 0.2 seconds. Set one flag at a time: in mid-air the two
    // equal steps cancel out.
    if (GoUp && stepToward(t, {t.localPosition().x, changeYpos, t.localPosition().z}, step)) GoUp = false;
    if (goDown && stepToward(t, glm::vec3(0), step)) goDown = false;
}

void ModelScript::activetrials() {
    // All four entries are dereferenced, so each must be filled before this is called.
    for (auto& trail : tailsObj) trail->setActive(true);
}

void ModelScript::reflect(Reflect<ModelScript>& r) {
    r.summary("a character model: its Animator, crown anchor, trails and the height it hangs at on a zipline");
    r.field("crownPos", &ModelScript::crownPos).note("where the crown sits on this model")
        .field("anim", &ModelScript::anim)
        .field("shopUse", &ModelScript::shopUse).note("a display model of the shop")
        .field("tailsObj", &ModelScript::tailsObj).note("trail effects, off until switched on")
        .field("GoUp", &ModelScript::GoUp)
        .field("goDown", &ModelScript::goDown)
        .field("changeYpos", &ModelScript::changeYpos).unit("units", "local height it rises to on a zipline")
        .method("activetrials", &ModelScript::activetrials);
}

GLYPH_COMPONENT(ModelScript);

}  // namespace glyph::game
