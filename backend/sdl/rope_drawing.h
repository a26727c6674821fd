#pragma once
// Drawing the things that hang and wind, and the user interface's coin bursts, for the scene
// adapter:
//
//   ropes        each Rope as what it is: its wraps as a coil round the spool, one helical turn
//                per piece (from the piece's back end to the next piece's), striped so the coil
//                is seen to turn with its spool; the free end as a straight run from the front
//                wrap's back end to the rope's `anchor`. A rope down to its last piece lies
//                straight from the spool to the anchor.
//   cables       each zipline line as one cable through its segments, in the order their hook
//                links give (a segment whose `prevHook` is another's `Hook` follows it), a little
//                past both ends.
//   UI coins     particles of an emitter inside a Canvas are in screen pixels: they are drawn as
//                round coins over the user interface, not in the world.
#include <vector>

#include "engine/render/render_list.h"

namespace glyph {
class ParticleSystem;
class World;
}  // namespace glyph

namespace glyph::sdl {

void addRopes(World& world, RenderList& list);
void addCables(World& world, RenderList& list);

// An emitter whose particles are screen pixels (it sits inside a Canvas).
bool onScreenEmitter(const ParticleSystem& emitter);
// Appends the on-screen emitters' particles to the UI items, `scale` pixels of the screen per
// unit of particle size (the screen's width over the 1080-pixel reference).
void addScreenParticles(World& world, float scale, std::vector<UiItem>& out);

}  // namespace glyph::sdl
