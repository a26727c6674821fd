/*
 * Builds the world-space path from local control points on first use and keeps it, so later
 * changes to the points, closedness or object's transform show only after rebuild().
 */
#include "engine/track/track.h"

#include "engine/core/object.h"

namespace glyph {

GLYPH_COMPONENT(Track);

const Spline& Track::spline() const {
    if (!cache_) {
        std::vector<glm::vec3> world;
        world.reserve(points.size());
        for (auto& p : points) world.push_back(transform().transformPoint(p));
        cache_.emplace(std::move(world), closed);
    }
    return *cache_;
}

glm::vec3 Track::lanePosition(double fraction, float lane, float height) const {
    return lanePosition(spline().frameAt(fraction), lane, height);
}

glm::vec3 Track::lanePosition(const TrackFrame& f, float lane, float height) const {
    // Lanes count from 1 at the centre: with laneWidth 2.5, lane 0 is offset by -2.5 along right
    // and lane 2 by +2.5.
    return f.position + f.right * ((lane - 1.f) * laneWidth) + f.up * height;
}

} // namespace glyph
