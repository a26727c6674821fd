#pragma once
// A track: a smooth path through control points, set in the scene relative to its object.
// Tracks run along +z; lanes sit side by side along x, `laneWidth` apart, lane 1 in the middle.
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/track/spline.h"

namespace glyph {

class Track : public Component {
public:
    std::vector<glm::vec3> points;   // control points, in the track object's local space
    bool closed = false;
    float laneWidth = 2.5f;
    float width = 9.f;               // drawn width of the ribbon

    // The path in world space (built on first use; call rebuild() after moving points).
    const Spline& spline() const;
    void rebuild() { cache_.reset(); }
    // World position of a fraction of the track in a lane (lane 1 is the centre line).
    glm::vec3 lanePosition(double fraction, float lane, float height = 0) const;
    // The same from the path's frame at that fraction, for a caller that has it already.
    glm::vec3 lanePosition(const TrackFrame& frame, float lane, float height = 0) const;

    Track() = default;
    Track(const Track& o) : Component(o), points(o.points), closed(o.closed), laneWidth(o.laneWidth), width(o.width) {}

    static void reflect(Reflect<Track>& r) {
        r.field("points", &Track::points).field("closed", &Track::closed).field("laneWidth", &Track::laneWidth)
            .field("width", &Track::width);
    }

private:
    mutable std::optional<Spline> cache_;
};

} // namespace glyph
