/*
 * Turns a checked "place" description into a position and, unless "face" is false, a rotation
 * along a track. The track is found through the resolver, so the object that owns it must already
 * exist. All values are checked before the object is moved; a faulty description therefore leaves
 * it where it was.
 */
#include "engine/scene/placement.h"

#include "engine/core/object.h"
#include "engine/track/track.h"

namespace glyph {

void placeObject(GameObject& object, const Json& place, const FieldContext& cx, RefResolver& resolver) {
    for (auto& [k, v] : place.items())
        if (k != "track" && k != "at" && k != "lane" && k != "height" && k != "face")
            cx.at(k).fail("one of track, at, lane, height, face");
    if (!place.contains("track") || !place["track"].is_string()) cx.at("track").fail("the path of an object with a Track");
    auto trackObj = resolver.object(place["track"].get<std::string>());
    Track* track = trackObj ? trackObj->getComponent<Track>() : nullptr;
    if (!track) cx.at("track").fail("the path of an object with a Track");
    if (!place.contains("at") || !place["at"].is_number() || place["at"].get<double>() < 0 || place["at"].get<double>() > 1)
        cx.at("at").fail("a track position from 0 to 1");
    const double at = place["at"].get<double>();
    // Used when the keys are absent: lane 1 at height 0.
    float lane = 1, height = 0;
    if (place.contains("lane")) {
        if (!detail::isFloat(place["lane"])) cx.at("lane").fail("a lane number (0, 1, 2)");
        lane = place["lane"].get<float>();
    }
    if (place.contains("height")) {
        if (!detail::isFloat(place["height"])) cx.at("height").fail("a number");
        height = place["height"].get<float>();
    }
    if (place.contains("face") && !place["face"].is_boolean()) cx.at("face").fail("true or false");
    object.transform().setPosition(track->lanePosition(at, lane, height));
    if (place.value("face", true)) {
        const TrackFrame f = track->spline().frameAt(at);
        // The track's direction is combined with the local rotation the object already has, so a
        // "rotation" in the data acts as an offset from facing along the track. That rotation must
        // be set before this runs.
        object.transform().setRotation(glm::quatLookAtLH(f.forward, f.up) * object.transform().localRotation());
    }
}

} // namespace glyph
