#include "game/race/sign_props.h"

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace glyph::game {

void respawndistanceScrpt::reflect(Reflect<respawndistanceScrpt>& r) {
    r.field("respawnValue", &respawndistanceScrpt::respawnValue)
        .field("takerespawnPos", &respawndistanceScrpt::takerespawnPos);
}

void moaterialcolors::update() {
    if (!anim || !moveObs) return;
    const float step = speed * world().deltaTime();
    Transform& first = p1Pos->transform();
    first.setPosition(moveTowards(first.position(), movePos->transform().position(), step));
    Transform& second = p2Pos->transform();
    second.setPosition(moveTowards(second.position(), movePos1->transform().position(), step));
}

void moaterialcolors::reflect(Reflect<moaterialcolors>& r) {
    r.field("mats", &moaterialcolors::mats)
        .field("flagAnim", &moaterialcolors::flagAnim)
        .field("anim", &moaterialcolors::anim)
        .field("moveObs", &moaterialcolors::moveObs)
        .field("movePos", &moaterialcolors::movePos)
        .field("movePos1", &moaterialcolors::movePos1)
        .field("p1Pos", &moaterialcolors::p1Pos)
        .field("p2Pos", &moaterialcolors::p2Pos)
        .field("speed", &moaterialcolors::speed);
}

GLYPH_COMPONENT(respawndistanceScrpt);
GLYPH_COMPONENT(moaterialcolors);

}  // namespace glyph::game
