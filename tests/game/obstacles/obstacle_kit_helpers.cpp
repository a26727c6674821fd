/*
 * Builds obstacles in a race's world for the tests to enter or run. The stone row and its water
 * are built on the volume builder, while the eagle's parts hang under a common sky object and are
 * placed relative to it. Results are plain pointers into the race's world, so they must not be
 * used after the Race is gone. Scripts are added first and given their fields afterwards, so no
 * frame may run inside a builder.
 */
#include "tests/game/obstacles/obstacle_kit.h"

#include "engine/anim/animator_component.h"

namespace glyph::test {

Collider& makeVolume(Race& race, const std::string& name, const std::string& tag, GameObject* parent) {
    GameObject& o = race.world().createObject(name, parent);
    o.tag = tag;
    o.setLayer(8);
    if (!parent) o.transform().setPosition({40, -40, 0});
    auto& box = o.addComponent<BoxCollider>();
    box.setTrigger(true);
    return box;
}

StoneRow makeStoneRow(Race& race, int count, float valueY, double respawnPos) {
    StoneRow made;
    made.start = &makeVolume(race, "row", "stonestart");
    GameObject& row = made.start->gameObject();
    made.row = &row.addComponent<game::stoneobs>();
    made.row->respawnPos = respawnPos;
    for (int i = 0; i < count; ++i) {
        GameObject& s = race.world().createObject("stone " + std::to_string(i), &row);
        s.transform().setLocalPosition({0, 0, static_cast<float>(i)});
        whileInactive(s, [&] {
            auto& mesh = s.addComponent<MeshRenderer>();
            mesh.materials = {Material{}, Material{colors::white, colors::black}};
            mesh.materials[1].color = Color{0.5f, 0.4f, 0.3f, 1};
            s.addComponent<BoxCollider>();
            auto& drop = s.addComponent<game::DropStones>();
            drop.valueY = valueY;
            drop.setEnabled(false);
        });
        made.stones.push_back(s.getComponent<game::DropStones>());
    }
    GameObject& holder = race.world().createObject("water holder");
    // A second stoneobs with its own copy of the distance: changing the row's `respawnPos` later
    // does not reach this one.
    holder.addComponent<game::stoneobs>().respawnPos = respawnPos;
    made.water = &makeVolume(race, "water", "die", &holder);
    return made;
}

Eagle makeEagle(Race& race, const std::string& name, TrackFollower& follower) {
    Eagle e;
    GameObject& sky = race.world().createObject(name + " sky");
    sky.transform().setPosition({0, 5, 30});
    e.reach = &race.world().createObject("reach", &sky);
    e.end = &race.world().createObject("end", &sky);
    e.end->transform().setLocalPosition({0, 0, 6});
    e.bird = &race.world().createObject(name, &sky);
    // The reach point stays at the sky's origin, so this is 2 units straight above it, at world
    // height 5 + 2 = 7.
    e.bird->transform().setLocalPosition({0, 2, 0});
    e.bird->addComponent<Animator>();
    e.script = &e.bird->addComponent<game::eagleScript>();
    e.script->reachPos = e.reach->self();
    e.script->endPos = e.end->self();
    e.script->sF = e.script->refTo(&follower);
    return e;
}

}  // namespace glyph::test
