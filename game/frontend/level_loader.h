#pragma once
// The loader scene (build index 0): `levelloader` reads the level the player reached and opens
// it three seconds later. `load` is an empty marker a scene may carry.
#include "engine/core/component.h"

namespace glyph::game {

class levelloader : public Behaviour {
public:
    int levelNo = 0;   // build index of the level scene to open (stored "LevelNo")

    static constexpr float kSplashSeconds = 3;

    void awake() override;
    void loadscene();   // reached as the delayed call "loadscene"

    static void reflect(Reflect<levelloader>& r);
};

class load : public Behaviour {
public:
    static void reflect(Reflect<load>&) {}
};

}  // namespace glyph::game
