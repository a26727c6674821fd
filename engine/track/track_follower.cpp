#include "engine/track/track_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace glyph {

GLYPH_COMPONENT(TrackFollower);

namespace {

// NaN reads as the start, as it does on the track itself: a position spoilt once by a bad
// computation must not leave the follower stuck at NaN, moving nowhere, for the rest of the race.
double clampFraction(double fraction) { return fraction > 0.0 ? std::min(fraction, 1.0) : 0.0; }

// Yaw and pitch that turn +z onto `forward`, with no roll: a runner stays upright on slopes.
glm::quat facing(const glm::vec3& forward) {
    const float yaw = std::atan2(forward.x, forward.z);
    const float pitch = -std::asin(std::clamp(forward.y, -1.f, 1.f));
    return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

} // namespace

double TrackFollower::result() const { return clampFraction(position); }

glm::vec3 TrackFollower::evaluatePosition(double fraction) const {
    const Track& path = *track;
    return positionOn(path, path.spline().frameAt(fraction));
}

glm::vec3 TrackFollower::positionOn(const Track& path, const TrackFrame& frame) const {
    return path.lanePosition(frame, lane, motionOffset.y) + frame.right * motionOffset.x;
}

void TrackFollower::setPercent(double fraction) {
    const double at = clampFraction(fraction);
    placeAt(at);
    position = at;
}

void TrackFollower::update() {
    const double length = track->spline().length();
    // A track of no length has nowhere to go, and a speed that is not a number goes nowhere:
    // the follower only holds its place.
    const double step = length > 0 ? followSpeed * world().deltaTime() / length : 0.0;
    const double next = clampFraction(result() + (std::isnan(step) ? 0.0 : step));
    placeAt(next);
    position = next;
}

// Writes only the followed axes: the others belong to physics and to the game's own code (a
// runner's height while it jumps, say). Throws before changing anything if the track is empty.
void TrackFollower::placeAt(double fraction) {
    const Track& path = *track;
    const TrackFrame frame = path.spline().frameAt(fraction);   // once: the path's frame there
    const glm::vec3 target = positionOn(path, frame);
    glm::vec3 p = transform().position();
    if (followX) p.x = target.x;
    if (followY) p.y = target.y;
    if (followZ) p.z = target.z;
    transform().setPosition(p);
    if (faceTrack) transform().setRotation(facing(frame.forward));
}

} // namespace glyph
