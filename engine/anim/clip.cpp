#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

namespace glyph::anim {

float Channel::sample(float time) const {
    if (keys.empty())
        return 0;
    if (time <= keys.front().time)
        return keys.front().value;
    // The first key strictly after `time`; with step keys (equal times) this picks the later value.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& key) { return t < key.time; });
    if (next == keys.end())
        return keys.back().value;
    const Keyframe& before = *(next - 1);
    const float span = next->time - before.time;   // > 0: `before` is at or before `time` < next
    const float along = (time - before.time) / span;
    return before.value + (next->value - before.value) * along;
}

float Clip::localTime(float time, bool loop) const {
    if (time <= 0 || length <= 0)
        return 0;
    if (!loop)
        return std::min(time, length);
    return std::fmod(time, length);
}

Pose Clip::sample(float time, bool loop) const {
    const float local = localTime(time, loop);
    Pose pose;
    for (const Channel& channel : channels)
        pose[channel.name] = channel.sample(local);
    return pose;
}

} // namespace glyph::anim
