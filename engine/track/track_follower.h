#pragma once
// Moves its object along a Track at a follow speed (units per second of game time), in each frame.
// A disabled follower leaves the object where it is. Position following per world axis: an axis
// that is off is left to physics and other code. The motion offset moves the object sideways
// (x) and up (y) in the track's frame. The follower faces along the track and stops at the end.
#include "engine/core/component.h"
#include "engine/track/track.h"

namespace glyph {

class TrackFollower : public Component {
public:
    Ref<Track> track;
    float followSpeed = 5;
    double position = 0;         // track position, a fraction 0..1 of the track
    float lane = 1;              // lane the object runs in (lane 1 is the track's centre line)
    glm::vec2 motionOffset{0};   // sideways, vertical
    bool followX = true, followY = true, followZ = true;
    bool faceTrack = true;

    // The clamped track position (a position that is not a number reads as the start).
    double result() const;
    // World position of a track position, in this follower's lane, with the motion offset.
    glm::vec3 evaluatePosition(double fraction) const;
    // Moves to a track position at once, with no other effect.
    void setPercent(double fraction);

    void update() override;

    static void reflect(Reflect<TrackFollower>& r) {
        r.field("track", &TrackFollower::track).field("followSpeed", &TrackFollower::followSpeed)
            .field("position", &TrackFollower::position).field("lane", &TrackFollower::lane)
            .field("motionOffset", &TrackFollower::motionOffset).field("followX", &TrackFollower::followX)
            .field("followY", &TrackFollower::followY).field("followZ", &TrackFollower::followZ)
            .field("faceTrack", &TrackFollower::faceTrack);
    }

private:
    // Puts the object at a track position (followed axes only) and faces it along the track.
    void placeAt(double fraction);
    glm::vec3 positionOn(const Track& path, const TrackFrame& frame) const;
};

} // namespace glyph
