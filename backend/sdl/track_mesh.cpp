/*
 * Turns a spline into one mesh by sampling frames along it, building the slab from them, then
 * laying thin quads on top for the lines. Slab and lines share the same samples, so the paint
 * follows the slab's bends piece by piece.
 */
#include "backend/sdl/track_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace glyph::sdl {

namespace {

struct Samples {
    std::vector<glm::vec3> centres, rights, ups;
    std::vector<float> distances;
};

Samples sample(const Spline& path, float step) {
    Samples s;
    const double length = path.length();
    // Rounds up so pieces are no longer than the step: length 10 at step 3 gives 4 pieces of 2.5,
    // so 5 samples. The 0.05 floor avoids dividing by zero; past 8000 pieces they stretch instead.
    const int count = std::clamp(static_cast<int>(std::ceil(length / std::max(step, 0.05f))), 1, 8000) + 1;
    for (int i = 0; i < count; ++i) {
        double fraction = static_cast<double>(i) / static_cast<double>(count - 1);
        TrackFrame frame = path.frameAt(fraction);
        s.centres.push_back(frame.position);
        s.rights.push_back(frame.right);
        s.ups.push_back(frame.up);
        s.distances.push_back(static_cast<float>(fraction * length));
    }
    return s;
}

// A thin strip on top of the slab, `offset` to the right of the centre line, between samples
// i and i + 1.
void addStrip(MeshData& mesh, const Samples& s, std::size_t i, float offset, float halfWidth) {
    // Lifted off the slab's top, as coplanar faces would flicker.
    const float lift = 0.02f;
    auto at = [&](std::size_t k, float across) {
        return s.centres[k] + s.rights[k] * (offset + across) + s.ups[k] * lift;
    };
    mesh.addQuad(at(i, -halfWidth), at(i + 1, -halfWidth), at(i + 1, halfWidth), at(i, halfWidth), glm::vec4(1.0f));
}

} // namespace

MeshData trackRibbon(const Spline& path, float width, float laneWidth, const TrackLook& look) {
    if (path.length() <= 0.0) return {};
    const Samples s = sample(path, look.step);
    MeshData mesh = meshes::ribbon(s.centres, s.rights, width, look.thickness);
    if (mesh.empty()) return mesh;
    // Must precede the strips: assign replaces every colour, theirs included.
    mesh.colors.assign(mesh.positions.size(), glm::vec4(glm::vec3(look.surface), 1.0f));

    const float half = look.lineWidth * 0.5f;
    const float edge = width * 0.5f - look.edgeInset;
    for (std::size_t i = 0; i + 1 < s.centres.size(); ++i) {
        addStrip(mesh, s, i, -edge, half);
        addStrip(mesh, s, i, edge, half);
        // Dashes: on while the middle of the piece lies in an even dash.
        float middle = 0.5f * (s.distances[i] + s.distances[i + 1]);
        // With dashLength 2, a middle at 2.5 gives 1 (gap) and at 4.5 gives 2 (dash). Edge lines
        // come before this, so they stay solid.
        if (static_cast<int>(std::floor(middle / look.dashLength)) % 2 != 0) continue;
        for (float divider : {-0.5f, 0.5f}) {
            if (std::abs(divider * laneWidth) + half < edge) addStrip(mesh, s, i, divider * laneWidth, half);
        }
    }
    return mesh;
}

} // namespace glyph::sdl
