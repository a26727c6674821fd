/*
 * Drives the lane indicators of an obstacle and describes the fields of both sign components. The
 * set-back component is plain data with no update of its own. An indicator stands idle until its
 * anim flag is set, as running::rewardFit does when the player solves a board, and then slides its
 * two parts toward their targets frame by frame.
 */
#include "game/race/sign_props.h"

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace glyph::game {

void respawndistanceScrpt::reflect(Reflect<respawndistanceScrpt>& r) {
    r.summary("the set-back distance of a sign board, read by the player's runner as it reveals the board");
    r.field("respawnValue", &respawndistanceScrpt::respawnValue).range(0, 1, "of the whole track", "how far back a runner failing here is set")
        .field("takerespawnPos", &respawndistanceScrpt::takerespawnPos).note("leave the race manager's respawnDis as it is");
}

void moaterialcolors::update() {
    // The four references below are read only when both flags are set, so an indicator that merely
    // turns green needs none of them.
    if (!anim || !moveObs) return;
    // Game time drives the step: at speed 2 and the boost's time scale of 1.5, a part covers 3
    // units per real second.
    const float step = speed * world().deltaTime();
    Transform& first = p1Pos->transform();
    first.setPosition(moveTowards(first.position(), movePos->transform().position(), step));
    Transform& second = p2Pos->transform();
    second.setPosition(moveTowards(second.position(), movePos1->transform().position(), step));
}

void moaterialcolors::reflect(Reflect<moaterialcolors>& r) {
    r.summary("a lane indicator of an obstacle (child 0, 1 or 2, by lane): turns green as its lane's runner gets past the sign");
    r.field("mats", &moaterialcolors::mats).note("the renderers coloured green")
        .field("flagAnim", &moaterialcolors::flagAnim).note("switched on as the player reveals the sign (the player's lane 1 needs it)")
        .field("anim", &moaterialcolors::anim).note("its lane's runner has got past the sign")
        .field("moveObs", &moaterialcolors::moveObs).note("the obstacle opens by moving p1Pos to movePos and p2Pos to movePos1")
        .field("movePos", &moaterialcolors::movePos)
        .field("movePos1", &moaterialcolors::movePos1)
        .field("p1Pos", &moaterialcolors::p1Pos)
        .field("p2Pos", &moaterialcolors::p2Pos)
        .field("speed", &moaterialcolors::speed).atLeast(0, "units per second of game time", "of both moving parts");
}

GLYPH_COMPONENT(respawndistanceScrpt);
GLYPH_COMPONENT(moaterialcolors);

}  // namespace glyph::game
