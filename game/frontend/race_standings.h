#pragma once
// Who is where, on the heads-up display. The three name rows keep their names (the first always
// the player's, the second the opponent "aj (1)", the third "aj (2)"); the badge in front of each
// name shows that runner's place in the race as it stands, in gold, silver or bronze. The
// distance meter carries a marker for each of the three runners along its bar.
//
// Places follow the runners' positions along the track; a runner that has crossed the finish
// keeps the place it finished in.
#include <array>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace glyph

namespace glyph::game {

class SliderScript;

class raceStandings : public Behaviour {
public:
    std::array<Ref<GameObject>, 3> runners;    // in row order; "aj", "aj (1)", "aj (2)" when empty
    std::array<Ref<Image>, 3> badges;          // the round badge of each row
    std::array<Ref<Text>, 3> places;           // the number on it
    std::array<Ref<RectTransform>, 3> markers; // each runner's marker on the distance meter
    Ref<SliderScript> meter;                   // gives the meter's two end points
    std::array<int, 3> place{1, 2, 3};         // each row's current place

    void start() override;
    void update() override;

    static void reflect(Reflect<raceStandings>& r);

private:
    std::array<int, 3> finishedAs_{0, 0, 0};   // the place a runner finished in, 0 while racing
    int finishers_ = 0;
};

}  // namespace glyph::game
