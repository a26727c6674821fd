#pragma once
// The loader scene (build index 0): `levelloader` reads the level the player reached and opens
// it three seconds later. `load` is an empty marker a scene may carry.
#include "engine/core/component.h"

namespace glyph::game {

class levelloader : public Behaviour {
public:
    int levelNo = 0;   // build index of the level scene to open (stored "LevelNo")
    // Build index of the tutorial race (0: the build has none). A level number stored by an
    // install from before the tutorial is moved up past it, so the player goes on where they were.
    int tutorialLevel = 0;

    static constexpr float kSplashSeconds = 3;

    void awake() override;
    void loadscene();   // reached as the delayed call "loadscene"

    static void reflect(Reflect<levelloader>& r);
};

class load : public Behaviour {
public:
    static void reflect(Reflect<load>& r) { r.summary("an empty marker a scene may carry"); }
};

}  // namespace glyph::game
