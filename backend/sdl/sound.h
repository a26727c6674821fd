#pragma once
// The game's sound through SDL2_mixer: each frame the player follows the world's AudioSources.
// A source that plays (enabled, on an active object) sounds its clip, looped or once, at its
// volume; `music` sources use the mixer's one music stream (the latest started wins), the others
// share the effects channels. A new play() of a source starts its clip again. A source disabled,
// deactivated or removed falls silent, and so does a stopped loop; a one-shot otherwise plays
// to its own end, since the game's clock (time scale) need not keep pace with the clip.
//
// Clips are WAV files named after the clip ("chime" -> chime.wav) in the synthesised sound
// folder (see soundFolder). Without an audio device, or without a clip's file, the game runs on
// silently: one log line says so, nothing fails.
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace glyph {
class Component;
class World;
} // namespace glyph

namespace glyph::sdl {

class SoundPlayer {
public:
    // Opens the audio device; with none the player stays silent.
    explicit SoundPlayer(std::string folder);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    bool audible() const { return open_; }
    const std::string& folder() const { return folder_; }

    // Starts and stops sounds to match the sources; call once a frame.
    void update(World& world);
    void pause(bool paused);          // while the window is minimised

    // Sounds now coming from the effects channels and the music stream (for tests).
    int effectsPlaying() const;
    bool musicPlaying() const;

    // Where the clips are: $GLYPHRUN_SOUNDS, else <assets>/sounds (the build synthesises them
    // into its own assets folder, an install copies them along).
    static std::string soundFolder(const std::string& assetsDir);

private:
    struct Voice {
        std::weak_ptr<Component> source;
        long id = 0;
        long plays = 0;
        bool music = false;
        int channel = -1;
        float volume = -1;
        bool seen = false;
    };
    Mix_Chunk* chunk(const std::string& clip);
    Mix_Music* track(const std::string& clip);
    void start(Voice& voice, const std::string& clip, bool loop, float volume);
    void silence(const Voice& voice);
    void setVolume(Voice& voice, float volume);

    std::string folder_;
    bool open_ = false;
    std::vector<Voice> voices_;
    std::vector<long> channelOwner_;   // the voice id each effects channel was last given to
    long musicOwner_ = 0;
    long nextId_ = 1;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, Mix_Music*> tracks_;
    std::map<std::string, std::string> trackBytes_;   // a music stream reads its file as it plays
};

} // namespace glyph::sdl
