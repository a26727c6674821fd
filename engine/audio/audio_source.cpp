#include "engine/audio/audio_source.h"

#include <limits>
#include <string_view>

#include "engine/core/world.h"

namespace glyph {
namespace {

// How long each synthesised sound lasts, so a one-shot can be known finished without a sound
// device. The music tracks ("menu_music", "race_music") loop and never end on their own.
double clipLength(std::string_view clip) {
    if (clip.ends_with(".wav"))
        clip.remove_suffix(4);
    if (clip.find("music") != std::string_view::npos)
        return std::numeric_limits<double>::infinity();
    struct Entry {
        std::string_view name;
        double seconds;
    };
    static constexpr Entry lengths[] = {
        {"chime", 0.5}, {"buzz", 0.3}, {"thud", 0.4}, {"coin", 0.25}, {"glass", 0.8},
        {"cheer", 1.5}, {"pop", 0.15}, {"whoosh", 0.5},
    };
    for (const Entry& entry : lengths)
        if (entry.name == clip)
            return entry.seconds;
    return 1;
}

} // namespace

void AudioSource::play() {
    // A switched-off source stays silent; were it marked as playing, enabling it later would
    // start a sound that was asked for long before.
    if (!isActiveAndEnabled())
        return;
    playing_ = true;
    ++plays_;
    startedAt_ = world().time().time;
}

void AudioSource::stop() { playing_ = false; }

bool AudioSource::isPlaying() const {
    if (!playing_)
        return false;
    return loop || world().time().time - startedAt_ < clipLength(clip);
}

void AudioSource::onEnable() {
    if (playOnEnable)
        play();
}

void AudioSource::onDisable() { stop(); }

GLYPH_COMPONENT(AudioSource);

} // namespace glyph
