#pragma once
// Keyframed clips that pose a character rig. A clip is a set of named channels ("leftKnee.x" is a
// joint angle in degrees, "body.y" an offset in units), each a list of (time, value) keys that is
// sampled with linear interpolation. The clip file format lives with the controller (controller.h).
#include <map>
#include <string>
#include <vector>

namespace glyph::anim {

// Channel name -> sampled value. The renderer applies each entry to the rig part it names.
using Pose = std::map<std::string, float>;

struct Keyframe {
    float time = 0;   // seconds from the start of the clip
    float value = 0;
};

struct Channel {
    std::string name;
    std::vector<Keyframe> keys;   // sorted by time; two keys at one time make a step

    // Linear between neighbouring keys; before the first key it holds the first value, after the
    // last key the last value. An empty channel reads 0.
    float sample(float time) const;
};

struct Clip {
    std::string name;
    float length = 0;   // seconds
    std::vector<Channel> channels;

    // The time inside the clip that `time` since the start maps to: a looping clip wraps around its
    // length, any other clip holds at its end. Negative times read as the start.
    float localTime(float time, bool loop) const;

    // Every channel at `time` since the clip started.
    Pose sample(float time, bool loop) const;
};

} // namespace glyph::anim
