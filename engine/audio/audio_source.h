#pragma once
// A sound on a scene object: a clip (a file of the synthesised sound set, e.g. "chime"), looped or
// once, with a volume. A source plays while it is enabled on an active object: enabling it starts
// the clip (when playOnEnable), disabling it stops it. The sound backend reads the sources each
// frame; headless runs keep the same state and make no sound.
#include <string>

#include "engine/core/component.h"

namespace glyph {

class AudioSource : public Component {
public:
    std::string clip;
    bool loop = false;
    float volume = 1;
    bool playOnEnable = true;
    bool music = false;          // plays on the music channel (else the effects channel)

    void play();   // does nothing on a source that is switched off or on an inactive object
    void stop();
    bool isPlaying() const;
    // Bumped by every play(), so the backend can tell a new start from a running one.
    long playCount() const { return plays_; }
    double startedAt() const { return startedAt_; }   // game time of the last play()

    void onEnable() override;
    void onDisable() override;

    static void reflect(Reflect<AudioSource>& r) {
        r.field("clip", &AudioSource::clip).field("loop", &AudioSource::loop).field("volume", &AudioSource::volume)
            .field("playOnEnable", &AudioSource::playOnEnable).field("music", &AudioSource::music);
    }

private:
    bool playing_ = false;
    long plays_ = 0;
    double startedAt_ = 0;
};

} // namespace glyph
