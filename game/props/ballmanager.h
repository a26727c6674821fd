#pragma once
// A ball group: the rolling balls of a ball level halt while the group's `stopBall` is set. A ball
// level starts with its groups halted (set in the scene), and the menu's Play button releases them.
#include "engine/core/component.h"

namespace glyph::game {

class ballmanager : public Behaviour {
public:
    bool stopBall = false;   // the group's balls are halted

    static void reflect(Reflect<ballmanager>& r);
};

}  // namespace glyph::game
