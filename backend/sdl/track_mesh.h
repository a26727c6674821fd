#pragma once
// The drawn track: a slab along a track's path, its top at the path's height, with dashed lines
// between the lanes and a solid line along each edge. Vertex colours only lighten or darken the
// material colour the level gives the track, so one colour per level still decides the look.
#include "engine/render/mesh.h"
#include "engine/track/spline.h"

namespace glyph::sdl {

struct TrackLook {
    float thickness = 0.35f;
    float step = 1.0f;            // units between samples along the path
    float dashLength = 2.0f;      // a dash and a gap, each this long
    float lineWidth = 0.16f;
    float edgeInset = 0.35f;      // edge lines, from the rim
    float surface = 0.84f;        // vertex colour of the slab; lines are 1 (the material colour)
};

// World-space mesh of the path (the spline is in world space already). Empty for a path shorter
// than a step or without length.
MeshData trackRibbon(const Spline& path, float width, float laneWidth, const TrackLook& look = {});

} // namespace glyph::sdl
