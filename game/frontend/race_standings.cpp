/*
 * Ranks the three runners every frame and shows the result on the badges and the distance meter.
 * update() reads the progress values, numbers new arrivals, then counts for each runner how many
 * others are ahead of it. The arrival numbers last from frame to frame and outrank progress. The
 * meter's markers do not use track progress: they go by straight-line distance from one of the
 * meter's end points.
 */
#include "game/frontend/race_standings.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/track/track_follower.h"
#include "engine/ui/ui.h"
#include "game/opponents/ai.h"
#include "game/props/slider_script.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {

constexpr const char* kRunnerNames[3] = {"aj", "aj (1)", "aj (2)"};
constexpr Color kPlaceColours[3] = {{1.0f, 0.776f, 0.102f, 1.0f}, {0.753f, 0.776f, 0.816f, 1.0f}, {0.816f, 0.541f, 0.29f, 1.0f}};

// A runner without a TrackFollower counts as not having moved.
double progressOf(const GameObject& runner) {
    const TrackFollower* follower = runner.getComponent<TrackFollower>();
    return follower ? follower->result() : 0.0;
}

// For the second kind of runner, a cleared `run` is not enough: the progress test keeps one
// standing near the start from being taken for an arrival.
bool finished(const GameObject& runner, double progress) {
    if (const running* player = runner.getComponent<running>()) return player->over;
    if (const AI* opponent = runner.getComponent<AI>()) return !opponent->run && progress > 0.5;
    return false;
}

}  // namespace

// References set in the scene are kept. A name that is not found leaves its entry empty, and
// update() passes over that row.
void raceStandings::start() {
    for (size_t i = 0; i < runners.size(); ++i)
        if (!runners[i])
            if (GameObject* found = world().find(kRunnerNames[i])) runners[i] = found->self();
}

void raceStandings::update() {
    // Each runner and how far it has come, looked up once a frame.
    std::array<GameObject*, 3> runner{};
    std::array<double, 3> progress{};
    for (size_t i = 0; i < runners.size(); ++i)
        if ((runner[i] = runners[i].get())) progress[i] = progressOf(*runner[i]);
    // Arrivals keep their order; the others are placed behind them by how far they have come.
    for (size_t i = 0; i < runners.size(); ++i)
        if (runner[i] && finishedAs_[i] == 0 && finished(*runner[i], progress[i])) finishedAs_[i] = ++finishers_;
    // Two runners arriving in the same frame have been numbered in row order by the loop above.
    for (size_t i = 0; i < runners.size(); ++i) {
        if (!runner[i]) continue;
        int ahead = 0;
        for (size_t j = 0; j < runners.size(); ++j) {
            if (j == i || !runner[j]) continue;
            // Between two arrivals the lower number leads; an arrival leads a runner still racing;
            // otherwise the greater progress leads, with ties going to the earlier row. So no two
            // runners share a place: if row 1 has arrived and rows 0 and 2 are level, the places
            // are 2, 1, 3.
            const bool jDone = finishedAs_[j] > 0, iDone = finishedAs_[i] > 0;
            if (jDone && iDone) ahead += finishedAs_[j] < finishedAs_[i];
            else if (jDone || iDone) ahead += jDone;
            else ahead += progress[j] > progress[i] || (progress[j] == progress[i] && j < i);
        }
        place[i] = 1 + ahead;
        if (Text* label = places[i].get()) label->text = std::to_string(place[i]);
        if (Image* badge = badges[i].get()) badge->color = kPlaceColours[std::clamp(place[i], 1, 3) - 1];
    }
    const SliderScript* bar = meter.get();
    // The places are already written by now, so a missing meter costs no more than the markers.
    if (!bar || !bar->PlatformA || !bar->PlatformB) return;
    const glm::vec3 a = bar->PlatformA->transform().position();
    const float length = glm::distance(a, bar->PlatformB->transform().position());
    for (size_t i = 0; i < runners.size(); ++i) {
        RectTransform* marker = markers[i].get();
        if (!marker || !runner[i]) continue;
        // With end points 200 apart, a runner 50 from the first gets 0.25. End points in the same
        // spot give 0 instead of a division by zero.
        const float along = length > 0 ? glm::distance(runner[i]->transform().position(), a) / length : 0.0f;
        // Both anchors take the same point, halfway up the bar; past the far end the marker stops
        // at 1.
        marker->anchorMin = marker->anchorMax = glm::vec2(std::clamp(along, 0.0f, 1.0f), 0.5f);
    }
}

void raceStandings::reflect(Reflect<raceStandings>& r) {
    r.summary("the place badges of the three name rows and the runners' markers on the distance meter");
    r.field("runners", &raceStandings::runners).note("in row order; \"aj\", \"aj (1)\", \"aj (2)\" when left empty")
        .field("badges", &raceStandings::badges).note("the round badge of each row")
        .field("places", &raceStandings::places).note("the number on each badge")
        .field("markers", &raceStandings::markers).note("each runner's marker on the distance meter")
        .field("meter", &raceStandings::meter).note("gives the meter's two end points")
        .field("place", &raceStandings::place).note("each row's place now");
}

GLYPH_COMPONENT(raceStandings);

}  // namespace glyph::game
