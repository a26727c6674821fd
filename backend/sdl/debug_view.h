#pragma once
// The debug view: what the level's logic sees, drawn over the scene through the render list, so a
// window screenshot shows it too. Off by default; F2 in the window, or --debug-view, switches it.
//
//   - every trigger volume as a wireframe in its layer's colour, with its tag and layer written
//     at its centre: sign boards on layer 0 yellow, solved ones (13) green, stunt and event
//     volumes (8) orange, anything else cyan;
//   - each runner's forward ray (the player's 20 units, an opponent's 5), red up to what it hits
//     (whose tag is written there), white when it hits nothing;
//   - a panel at the foot of the screen with each runner's track position, follow speed and the board it
//     has armed: the player's the sign it read and the stroke it expects, an opponent's the
//     outcome drawn for the next board.
//
// Volumes further than kReach from the camera are left out, as the fog hides them anyway.
#include "engine/render/render_list.h"

namespace glyph {
class World;
}

namespace glyph::sdl {

class DebugView {
public:
    static constexpr float kReach = 90.0f;

    bool on = false;
    void toggle() { on = !on; }

    // Adds the view to a list the scene adapter has filled (its camera and UI screen set).
    void add(World& world, RenderList& list) const;
};

} // namespace glyph::sdl
