#include "backend/sdl/sound.h"

#include <algorithm>
#include <cstdlib>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "engine/audio/audio_source.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define GLYPH_DRIVER_ALLOCATIONS_UNCHECKED 1
#endif

namespace glyph::sdl {

namespace {

constexpr int kEffectChannels = 24;

int mixerVolume(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

} // namespace

std::string SoundPlayer::soundFolder(const std::string& assetsDir) {
    if (const char* env = std::getenv("GLYPHRUN_SOUNDS"); env && *env) return env;
    return joinPath(assetsDir, "sounds");
}

SoundPlayer::SoundPlayer(std::string folder) : folder_(std::move(folder)) {
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
    // The sound server's client libraries keep one-off allocations until exit.
    __lsan::ScopedDisabler driverAllocations;
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::write(std::string("sound: off (") + SDL_GetError() + ")");
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::write(std::string("sound: off (no audio device: ") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kEffectChannels);
    channelOwner_.assign(kEffectChannels, 0);
}

SoundPlayer::~SoundPlayer() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    for (auto& [name, music] : tracks_)
        if (music) Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SoundPlayer::chunk(const std::string& clip) {
    auto found = chunks_.find(clip);
    if (found != chunks_.end()) return found->second;
    const std::string path = joinPath(folder_, clip + ".wav");
    Mix_Chunk* loaded = nullptr;
    try {
        const std::string bytes = files().read(path);
        loaded = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!loaded) Log::write("sound: cannot load " + path + ": " + Mix_GetError());
    } catch (const FileError& e) {
        Log::write(std::string("sound: cannot load ") + e.what());
    }
    chunks_.emplace(clip, loaded);   // a missing file is reported once
    return loaded;
}

Mix_Music* SoundPlayer::track(const std::string& clip) {
    auto found = tracks_.find(clip);
    if (found != tracks_.end()) return found->second;
    const std::string path = joinPath(folder_, clip + ".wav");
    Mix_Music* loaded = nullptr;
    try {
        const std::string& bytes = trackBytes_[clip] = files().read(path);
        loaded = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!loaded) Log::write("sound: cannot load " + path + ": " + Mix_GetError());
    } catch (const FileError& e) {
        Log::write(std::string("sound: cannot load ") + e.what());
    }
    if (!loaded) trackBytes_.erase(clip);
    tracks_.emplace(clip, loaded);
    return loaded;
}

void SoundPlayer::start(Voice& voice, const std::string& clip, bool loop, float volume) {
    voice.channel = -1;
    voice.volume = -1;
    if (voice.music) {
        Mix_Music* music = track(clip);
        if (!music || Mix_PlayMusic(music, loop ? -1 : 1) != 0) return;
        musicOwner_ = voice.id;
    } else {
        Mix_Chunk* sound = chunk(clip);
        if (!sound) return;
        const int channel = Mix_PlayChannel(-1, sound, loop ? -1 : 0);
        if (channel < 0 || channel >= static_cast<int>(channelOwner_.size())) return;   // all channels busy
        channelOwner_[static_cast<std::size_t>(channel)] = voice.id;
        voice.channel = channel;
    }
    setVolume(voice, volume);
}

void SoundPlayer::setVolume(Voice& voice, float volume) {
    if (volume == voice.volume) return;
    voice.volume = volume;
    if (voice.music) {
        if (musicOwner_ == voice.id) Mix_VolumeMusic(mixerVolume(volume));
    } else if (voice.channel >= 0 && channelOwner_[static_cast<std::size_t>(voice.channel)] == voice.id) {
        Mix_Volume(voice.channel, mixerVolume(volume));
    }
}

// Stops what a voice still owns: a channel or the music stream may have gone to a newer sound.
void SoundPlayer::silence(const Voice& voice) {
    if (voice.music) {
        if (musicOwner_ == voice.id) {
            Mix_HaltMusic();
            musicOwner_ = 0;
        }
    } else if (voice.channel >= 0 && channelOwner_[static_cast<std::size_t>(voice.channel)] == voice.id) {
        Mix_HaltChannel(voice.channel);
        channelOwner_[static_cast<std::size_t>(voice.channel)] = 0;
    }
}

void SoundPlayer::update(World& world) {
    if (!open_) return;
    for (Voice& v : voices_) v.seen = false;
    for (AudioSource* source : world.findObjectsOfType<AudioSource>()) {
        if (source->clip.empty()) continue;
        auto found = std::find_if(voices_.begin(), voices_.end(),
                                  [&](const Voice& v) { return v.source.lock().get() == source; });
        if (!source->enabled() || !source->isPlaying()) {
            // A one-shot the game counts as done still sounds to its own end (game time may run
            // faster than the clip); a stopped loop falls silent.
            const bool ranOut = source->enabled() && !source->loop;
            if (found != voices_.end() && ranOut && found->plays == source->playCount()) found->seen = true;
            continue;
        }
        if (found == voices_.end()) {
            voices_.push_back({source->weak_from_this(), nextId_++, -1, source->music});
            found = voices_.end() - 1;
        }
        Voice& voice = *found;
        voice.seen = true;
        if (voice.plays != source->playCount() || voice.music != source->music) {
            silence(voice);
            voice.id = nextId_++;
            voice.plays = source->playCount();
            voice.music = source->music;
            start(voice, source->clip, source->loop, source->volume);
        } else {
            setVolume(voice, source->volume);
        }
    }
    for (const Voice& v : voices_)
        if (!v.seen) silence(v);
    std::erase_if(voices_, [](const Voice& v) { return !v.seen; });
}

void SoundPlayer::pause(bool paused) {
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

int SoundPlayer::effectsPlaying() const { return open_ ? Mix_Playing(-1) : 0; }

bool SoundPlayer::musicPlaying() const { return open_ && Mix_PlayingMusic() != 0; }

} // namespace glyph::sdl
