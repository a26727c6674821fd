#include "backend/sdl/sound.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#if !GLYPH_PHONE
#include <dlfcn.h>
#endif

#include "backend/sdl/packed_stream.h"
#include "backend/sounds/packed_wav.h"
#include "backend/sounds/sounds.h"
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

// The mixer's functions the player calls. On a desktop its library is opened with the device,
// on the opening thread: linked to the program, it and the libraries it brings (its MIDI, module
// and compressed-audio players, with GLib, JACK and a dozen more) were loaded before main, about
// a tenth of a second's start, for sound that nobody hears before the first frame. On a phone the
// app carries the mixer, linked as usual. Filled once, before the device is open; read only
// while it is.
struct Mixer {
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_LoadMUS_RW) LoadMUS_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&Mix_Pause) Pause = nullptr;
    decltype(&Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&Mix_Resume) Resume = nullptr;
    decltype(&Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_VolumeMusic) VolumeMusic = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_PlayingMusic) PlayingMusic = nullptr;
};

Mixer mix;

#if GLYPH_PHONE
std::string loadMixer() {
    mix = {&Mix_OpenAudio, &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_LoadWAV_RW, &Mix_LoadMUS_RW, &Mix_FreeChunk,
           &Mix_FreeMusic, &Mix_PlayChannel, &Mix_PlayMusic, &Mix_HaltChannel, &Mix_HaltMusic, &Mix_Pause,
           &Mix_PauseMusic, &Mix_Resume, &Mix_ResumeMusic, &Mix_Volume, &Mix_VolumeMusic, &Mix_Playing,
           &Mix_PlayingMusic};
    return {};
}
#else
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

template <class F>
bool symbol(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// "" or what is missing. Opened once and kept: the mixer's own threads and the codecs' are not
// to be unloaded under them.
std::string loadMixer() {
    static const std::string problem = [] {
        void* library = dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            return std::string(kMixerLibrary) + " cannot be loaded: " + (why ? why : "no reason given");
        }
        Mixer m;
        const bool all = symbol(library, "Mix_OpenAudio", m.OpenAudio) && symbol(library, "Mix_CloseAudio", m.CloseAudio) &&
                         symbol(library, "Mix_AllocateChannels", m.AllocateChannels) &&
                         symbol(library, "Mix_LoadWAV_RW", m.LoadWAV_RW) && symbol(library, "Mix_LoadMUS_RW", m.LoadMUS_RW) &&
                         symbol(library, "Mix_FreeChunk", m.FreeChunk) && symbol(library, "Mix_FreeMusic", m.FreeMusic) &&
                         symbol(library, "Mix_PlayChannel", m.PlayChannel) && symbol(library, "Mix_PlayMusic", m.PlayMusic) &&
                         symbol(library, "Mix_HaltChannel", m.HaltChannel) && symbol(library, "Mix_HaltMusic", m.HaltMusic) &&
                         symbol(library, "Mix_Pause", m.Pause) && symbol(library, "Mix_PauseMusic", m.PauseMusic) &&
                         symbol(library, "Mix_Resume", m.Resume) && symbol(library, "Mix_ResumeMusic", m.ResumeMusic) &&
                         symbol(library, "Mix_Volume", m.Volume) && symbol(library, "Mix_VolumeMusic", m.VolumeMusic) &&
                         symbol(library, "Mix_Playing", m.Playing) && symbol(library, "Mix_PlayingMusic", m.PlayingMusic);
        if (!all) return std::string(kMixerLibrary) + " lacks a function the game plays with";
        mix = m;
        return std::string();
    }();
    return problem;
}
#endif

using Bytes = std::vector<std::uint8_t>;   // a WAV file

// A made clip: its WAV file packed, or its bytes where the file does not pack. A loop waits, made,
// while another plays, and a race or a menu lasts minutes: its samples are read as it plays. An
// effect waits until it first plays, and is unpacked each time it starts again after falling quiet.
struct Made {
    Bytes wav;
    std::shared_ptr<const sfx::PackedWav> packed;
};

int mixerVolume(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

} // namespace

// Synthesises the game's clips on a thread of its own, one at a time, in the order asked (an
// urgent one first). A made clip waits here until the player takes it.
class SoundPlayer::Maker {
public:
    Maker() : worker_([this] { work(); }) {}
    ~Maker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    // Queues a clip of the game's own (once; false for a name it has no sound of).
    bool ask(const std::string& clip, bool urgent) {
        if (!sfx::find_sound(clip)) return false;
        std::lock_guard lock(mutex_);
        if (made_.count(clip) || clip == making_) return true;
        auto queued = std::find(queue_.begin(), queue_.end(), clip);
        if (queued != queue_.end()) {
            if (!urgent) return true;
            queue_.erase(queued);
        }
        if (urgent) queue_.push_front(clip);
        else queue_.push_back(clip);
        wake_.notify_all();
        return true;
    }

    // The clip once made (and no longer kept here), else nothing.
    std::optional<Made> take(const std::string& clip) {
        std::lock_guard lock(mutex_);
        auto found = made_.find(clip);
        if (found == made_.end()) return std::nullopt;
        Made made = std::move(found->second);
        made_.erase(found);
        return made;
    }

    // Waits for the clip, asking for it first.
    std::optional<Made> wait(const std::string& clip) {
        if (!ask(clip, true)) return std::nullopt;
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return made_.count(clip) > 0; });
        Made made = std::move(made_[clip]);
        made_.erase(clip);
        return made;
    }

    // Forgets made music loops that are not in `keep` (a level that named them has gone).
    void keepLoops(const std::set<std::string>& keep) {
        std::lock_guard lock(mutex_);
        std::erase_if(made_, [&](const auto& entry) {
            const sfx::Sound* sound = sfx::find_sound(entry.first);
            return sound && sound->loops && !keep.count(entry.first);
        });
    }

    void finish() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return queue_.empty() && making_.empty(); });
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            making_ = queue_.front();
            queue_.pop_front();
            const sfx::Sound* sound = sfx::find_sound(making_);
            lock.unlock();
            Made made;
            Bytes wav = sfx::wav(*sound);
            if (std::optional<sfx::PackedWav> packed = sfx::PackedWav::pack(wav))
                made.packed = std::make_shared<const sfx::PackedWav>(std::move(*packed));
            if (!made.packed) made.wav = std::move(wav);
            wav = Bytes();
            lock.lock();
            made_[making_] = std::move(made);
            making_.clear();
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::string> queue_;
    std::string making_;
    std::map<std::string, Made> made_;
    bool stop_ = false;
    std::thread worker_;   // last: it starts once everything above is there
};

std::string SoundPlayer::soundFolder(const std::string& assetsDir) {
    if (const char* env = std::getenv("GLYPHRUN_SOUNDS"); env && *env) return env;
    return joinPath(assetsDir, "sounds");
}

namespace {

// Opens the device and lays out the effects channels; returns "" or the log line saying why
// there is none. Runs on the opening thread when the device is opened aside.
std::string openDevice() {
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
    // The sound server's client libraries keep one-off allocations until exit (the disabler
    // covers the thread it is made on: this one).
    __lsan::ScopedDisabler driverAllocations;
#endif
    if (const std::string missing = loadMixer(); !missing.empty()) return "sound: off (" + missing + ")";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("sound: off (") + SDL_GetError() + ")";
    if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::string why = std::string("sound: off (no audio device: ") + Mix_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return why;
    }
    mix.AllocateChannels(kEffectChannels);
    return {};
}

} // namespace

SoundPlayer::SoundPlayer(std::string folder, DeviceOpening opening) : folder_(std::move(folder)) {
    if (opening == DeviceOpening::Aside) opening_ = std::async(std::launch::async, openDevice);
    else if (opening == DeviceOpening::Later) openingLater_ = true;
    else opened(openDevice());
}

void SoundPlayer::openAside() {
    if (!openingLater_) return;
    openingLater_ = false;
    opening_ = std::async(std::launch::async, openDevice);
}

SoundPlayer::SoundPlayer(std::string folder, std::function<void()> first) : folder_(std::move(folder)) {
    opening_ = std::async(std::launch::async, [first = std::move(first)] {
        if (first) first();
        return openDevice();
    });
}

void SoundPlayer::opened(const std::string& problem) {
    if (!problem.empty()) {
        Log::write(problem);
        return;
    }
    open_ = true;
    channelOwner_.assign(kEffectChannels, 0);
    channelClip_.assign(kEffectChannels, std::string());
    // The effects are short (a few milliseconds each to make): all are made now, so none is
    // missing when the game first plays it.
    maker_ = std::make_unique<Maker>();
    for (const sfx::Sound& sound : sfx::all_sounds())
        if (!sound.loops) maker_->ask(sound.name, false);
}

bool SoundPlayer::settle(bool wait) {
    if (!opening_.valid()) return open_ || openingLater_;
    if (!wait && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
    opened(opening_.get());
    return open_;
}

SoundPlayer::~SoundPlayer() {
    // A device that opened after the last frame is closed all the same.
    if (opening_.valid() && opening_.get().empty()) open_ = true;
    if (!open_) return;
    mix.HaltChannel(-1);
    mix.HaltMusic();
    for (auto& [name, effect] : effects_)
        if (effect.chunk) mix.FreeChunk(effect.chunk);
    for (auto& [name, music] : tracks_)
        if (music) mix.FreeMusic(music);
    mix.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SoundPlayer::clipFile(const std::string& clip) const {
    auto known = clipFiles_.find(clip);
    if (known != clipFiles_.end()) return known->second;
    const std::string path = joinPath(folder_, clip + ".wav");
    return clipFiles_[clip] = files().exists(path) ? path : std::string();
}

namespace {

// A clip file's bytes, or nothing (said in the log).
std::optional<Bytes> readClip(const std::string& file) {
    try {
        const std::string bytes = files().read(file);
        return Bytes(bytes.begin(), bytes.end());
    } catch (const FileError& e) {
        Log::write(std::string("sound: cannot load ") + e.what());
        return std::nullopt;
    }
}

void reportMissing(const std::string& folder, const std::string& clip) {
    Log::write("sound: cannot load " + clip + ": the game has no such sound and " + joinPath(folder, clip + ".wav") +
               " is not there");
}

} // namespace

Mix_Chunk* SoundPlayer::chunk(const std::string& clip) {
    auto found = effects_.find(clip);
    if (found == effects_.end()) {
        Effect effect;   // what cannot be had stays empty: it is reported once
        const std::string file = clipFile(clip);
        if (!file.empty()) {
            if (std::optional<Bytes> bytes = readClip(file)) {
                effect.chunk = mix.LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
                if (!effect.chunk) Log::write("sound: cannot load " + file + ": " + Mix_GetError());
            }
            effect.fromFile = true;
        } else if (std::optional<Made> made = maker_->wait(clip)) {
            effect.packed = std::move(made->packed);
            effect.wav = std::move(made->wav);
        } else {
            reportMissing(folder_, clip);
        }
        found = effects_.emplace(clip, std::move(effect)).first;
    }
    Effect& effect = found->second;
    if (!effect.chunk && (effect.packed || !effect.wav.empty())) {
        // The mixer converts the file's samples as they were made, each time the same.
        SDL_RWops* stream = effect.packed ? packedStream(effect.packed)
                                          : SDL_RWFromConstMem(effect.wav.data(), static_cast<int>(effect.wav.size()));
        effect.chunk = stream ? mix.LoadWAV_RW(stream, 1) : nullptr;
        if (!effect.chunk) {
            Log::write("sound: cannot load " + clip + ": " + Mix_GetError());
            effect.packed.reset();   // said once
            effect.wav.clear();
        }
    }
    return effect.chunk;
}

// A made effect's samples are let go once no channel plays them: in the device's format they take
// twice its file's size, and most effects sound for well under a second, now and then.
void SoundPlayer::unloadQuietEffects() {
    for (std::size_t c = 0; c < channelClip_.size(); ++c)
        if (!channelClip_[c].empty() && !mix.Playing(static_cast<int>(c))) channelClip_[c].clear();
    for (auto& [clip, effect] : effects_) {
        if (!effect.chunk || effect.fromFile) continue;
        if (std::find(channelClip_.begin(), channelClip_.end(), clip) != channelClip_.end()) continue;
        mix.FreeChunk(effect.chunk);
        effect.chunk = nullptr;
    }
}

std::size_t SoundPlayer::effectsLoaded() const {
    return static_cast<std::size_t>(
        std::count_if(effects_.begin(), effects_.end(), [](const auto& entry) { return entry.second.chunk != nullptr; }));
}

Mix_Music* SoundPlayer::track(const std::string& clip, bool& waiting) {
    waiting = false;
    auto found = tracks_.find(clip);
    if (found != tracks_.end()) return found->second;
    const std::string file = clipFile(clip);
    std::optional<Made> made;
    if (!file.empty()) {
        if (std::optional<Bytes> bytes = readClip(file)) made = Made{std::move(*bytes), nullptr};
    } else if (maker_->ask(clip, true)) {
        made = maker_->take(clip);
        if (!made) {
            waiting = true;   // asked again next frame, until it is made
            return nullptr;
        }
    } else {
        reportMissing(folder_, clip);
    }
    Mix_Music* loaded = nullptr;
    if (made) {
        // A music stream reads its file as it plays: a packed loop's stream holds it, a file's
        // bytes stay here while it is loaded.
        SDL_RWops* stream = nullptr;
        if (made->packed) {
            stream = packedStream(std::move(made->packed));
        } else {
            const Bytes& kept = trackBytes_[clip] = std::move(made->wav);
            stream = SDL_RWFromConstMem(kept.data(), static_cast<int>(kept.size()));
        }
        loaded = stream ? mix.LoadMUS_RW(stream, 1) : nullptr;
        if (!loaded) Log::write("sound: cannot load " + (file.empty() ? clip : file) + ": " + Mix_GetError());
    }
    if (!loaded) trackBytes_.erase(clip);
    tracks_.emplace(clip, loaded);
    return loaded;
}

// A loop is 0.3 to 1 MB packed (1 to 2 MB as samples): only those a source still names are kept,
// and the one playing.
void SoundPlayer::dropTracksNoOneNames(const std::set<std::string>& named) {
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (named.count(it->first) || (it->first == musicClip_ && musicOwner_ != 0)) {
            ++it;
            continue;
        }
        if (it->second) mix.FreeMusic(it->second);
        trackBytes_.erase(it->first);
        it = tracks_.erase(it);
    }
    maker_->keepLoops(named);
}

void SoundPlayer::start(Voice& voice, const std::string& clip, bool loop, float volume) {
    voice.channel = -1;
    voice.volume = -1;
    voice.waiting = !open_;   // for the device: started once it is open
    if (!open_) return;
    if (voice.music) {
        Mix_Music* music = track(clip, voice.waiting);
        if (!music || mix.PlayMusic(music, loop ? -1 : 1) != 0) return;
        if (paused_) mix.PauseMusic();   // asked for while the window was minimised
        musicOwner_ = voice.id;
        musicClip_ = clip;
    } else {
        Mix_Chunk* sound = chunk(clip);
        if (!sound) return;
        const int channel = mix.PlayChannel(-1, sound, loop ? -1 : 0);
        if (channel < 0 || channel >= static_cast<int>(channelOwner_.size())) return;   // all channels busy
        if (paused_) mix.Pause(channel);
        channelOwner_[static_cast<std::size_t>(channel)] = voice.id;
        channelClip_[static_cast<std::size_t>(channel)] = clip;
        voice.channel = channel;
    }
    setVolume(voice, volume);
}

void SoundPlayer::setVolume(Voice& voice, float volume) {
    if (volume == voice.volume) return;
    voice.volume = volume;
    if (voice.music) {
        if (musicOwner_ == voice.id) mix.VolumeMusic(mixerVolume(volume));
    } else if (voice.channel >= 0 && channelOwner_[static_cast<std::size_t>(voice.channel)] == voice.id) {
        mix.Volume(voice.channel, mixerVolume(volume));
    }
}

// Stops what a voice still owns: a channel or the music stream may have gone to a newer sound.
void SoundPlayer::silence(const Voice& voice) {
    if (voice.music) {
        if (musicOwner_ == voice.id) {
            mix.HaltMusic();
            musicOwner_ = 0;
        }
    } else if (voice.channel >= 0 && channelOwner_[static_cast<std::size_t>(voice.channel)] == voice.id) {
        mix.HaltChannel(voice.channel);
        channelOwner_[static_cast<std::size_t>(voice.channel)] = 0;
    }
}

void SoundPlayer::update(World& world) {
    if (!settle(false)) return;
    for (Voice& v : voices_) v.seen = false;
    std::set<std::string> named;   // music loops the world's sources name, playing or not
    for (AudioSource* source : world.findObjectsOfType<AudioSource>()) {
        if (source->clip.empty()) continue;
        if (source->music) {
            named.insert(source->clip);
            if (open_ && !tracks_.count(source->clip) && clipFile(source->clip).empty()) maker_->ask(source->clip, false);
        }
        auto found = std::find_if(voices_.begin(), voices_.end(),
                                  [&](const Voice& v) { return v.source.lock().get() == source; });
        if (!source->enabled() || !source->isPlaying()) {
            // A one-shot the game counts as done still sounds to its own end (game time may run
            // faster than the clip); a stopped loop falls silent.
            const bool ranOut = source->enabled() && !source->loop;
            if (found != voices_.end() && ranOut && found->plays == source->playCount()) {
                found->seen = true;
                // Played while the device was opening (or its clip was being made): late, not never.
                if (found->waiting) start(*found, source->clip, false, source->volume);
            }
            continue;
        }
        if (found == voices_.end()) {
            voices_.push_back({source->weak_from_this(), nextId_++, -1, source->music});
            found = voices_.end() - 1;
        }
        Voice& voice = *found;
        voice.seen = true;
        if (voice.plays != source->playCount() || voice.music != source->music || voice.waiting) {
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
    if (open_) {
        dropTracksNoOneNames(named);
        unloadQuietEffects();
    }
}

void SoundPlayer::pause(bool paused) {
    paused_ = paused;   // kept for a device still opening
    if (!open_) return;
    if (paused) {
        mix.Pause(-1);
        mix.PauseMusic();
    } else {
        mix.Resume(-1);
        mix.ResumeMusic();
    }
}

void SoundPlayer::finishMaking() {
    settle(true);
    if (maker_) maker_->finish();
}

int SoundPlayer::effectsPlaying() const { return open_ ? mix.Playing(-1) : 0; }

bool SoundPlayer::musicPlaying() const { return open_ && mix.PlayingMusic() != 0; }

} // namespace glyph::sdl
