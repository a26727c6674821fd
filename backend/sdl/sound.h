#pragma once
// The game's sound through SDL2_mixer: each frame the player follows the world's AudioSources.
// A source that plays (enabled, on an active object) sounds its clip, looped or once, at its
// volume; `music` sources use the mixer's one music stream (the latest started wins), the others
// share the effects channels. A new play() of a source starts its clip again. A source disabled,
// deactivated or removed falls silent, and so does a stopped loop; a one-shot otherwise plays
// to its own end, since the game's clock (time scale) need not keep pace with the clip.
//
// The game's own clips (backend/sounds) are synthesised when first wanted, on a thread of the
// player's own: every effect as soon as the device is open, a music loop as soon as any source
// names it (a race's music while its menu shows), so the frames never wait for one. A loop not
// yet made starts the moment it is. A made clip is kept losslessly packed (sfx::PackedWav): a loop
// is played from a stream that unpacks it as the mixer reads, an effect is unpacked into the
// mixer's samples (in the device's format: stereo, twice its file's size) when it starts and let
// go of once no channel plays it. A WAV file named after the clip ("chime" -> chime.wav) in the
// sound folder (see soundFolder) takes the place of the game's own clip, and adds clips.
// Without an audio device, or for a clip that is neither, the game runs on silently: one log
// line says so, nothing fails.
//
// Opening the device can take a tenth of a second and more (without a sound card SDL tries one
// sound system after another): the window has it opened on a thread of its own once its first
// frame is on the screen (DeviceOpening::Later, openAside(): loading the mixer's libraries holds
// up the GL driver's shader compiles meanwhile) and draws meanwhile. What the sources ask for
// before it is open (loops, music, a one-shot the game already counts as done) starts once it
// is; until then the mixer is not touched. The opening thread makes the only SDL calls off the
// window's thread; the window makes no SDL_Init or SDL_Quit call of its own while it runs (SDL's
// subsystem counts are not guarded): it opened its own before the player was made and closes it
// after the player, which waits for the opening to end.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace glyph {
class Component;
class World;
} // namespace glyph

namespace glyph::sfx {
class PackedWav;
} // namespace glyph::sfx

namespace glyph::sdl {

enum class DeviceOpening {
    Now,     // in the constructor
    Aside,   // on a thread of its own, begun in the constructor
    Later,   // on a thread of its own, begun by openAside() (the window: once its first frame shows)
};

class SoundPlayer {
public:
    // Opens the audio device; with none the player stays silent.
    explicit SoundPlayer(std::string folder, DeviceOpening opening = DeviceOpening::Now);
    // Opens it aside, `first` running on the opening thread before it (a test holds it there).
    SoundPlayer(std::string folder, std::function<void()> first);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Begins opening a DeviceOpening::Later device aside; does nothing once begun, or otherwise.
    void openAside();

    // The device is open (false while it is still being opened aside).
    bool audible() const { return open_; }
    const std::string& folder() const { return folder_; }

    // Starts and stops sounds to match the sources; call once a frame.
    void update(World& world);
    void pause(bool paused);          // while the window is minimised

    // Sounds now coming from the effects channels and the music stream (for tests).
    int effectsPlaying() const;
    bool musicPlaying() const;
    // Waits until the device is open (or known to be missing) and every clip asked for so far is
    // made (for tests; the game never waits).
    void finishMaking();
    // Music loops held ready to play (the ones sources in the world name, and the one playing).
    std::size_t tracksHeld() const { return tracks_.size(); }
    // Effects whose samples are loaded into the mixer (those a channel plays, and clip files').
    std::size_t effectsLoaded() const;

    // Where clip files are looked for: $GLYPHRUN_SOUNDS, else <assets>/sounds.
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
        bool waiting = false;   // for its music loop to be made
    };
    // An effect clip, made or read from a file: a made one is loaded into `chunk` while it sounds,
    // a file's stays loaded.
    struct Effect {
        std::shared_ptr<const sfx::PackedWav> packed;   // made, packed
        std::vector<std::uint8_t> wav;                  // made, where it does not pack
        Mix_Chunk* chunk = nullptr;
        bool fromFile = false;
    };
    class Maker;
    // Takes the opening's outcome once it is there (waiting for it when `wait`); false when there
    // is no device, true while it is open or still opening.
    bool settle(bool wait);
    void opened(const std::string& problem);   // problem: the log line when there is no device
    std::string clipFile(const std::string& clip) const;   // empty when the folder has none
    Mix_Chunk* chunk(const std::string& clip);
    // The loop, loaded; null while it is being made (`waiting` then says so) or when there is none.
    Mix_Music* track(const std::string& clip, bool& waiting);
    void start(Voice& voice, const std::string& clip, bool loop, float volume);
    void silence(const Voice& voice);
    void setVolume(Voice& voice, float volume);
    void dropTracksNoOneNames(const std::set<std::string>& named);
    void unloadQuietEffects();

    std::string folder_;
    mutable std::map<std::string, std::string> clipFiles_;   // clip -> its file, or "" for none
    std::unique_ptr<Maker> maker_;
    std::future<std::string> opening_;   // the problem ("" once open); valid until settled
    bool openingLater_ = false;          // DeviceOpening::Later, not begun yet: counts as opening
    bool open_ = false;
    bool paused_ = false;
    std::vector<Voice> voices_;
    std::vector<long> channelOwner_;   // the voice id each effects channel was last given to
    std::vector<std::string> channelClip_;   // the effect each channel plays ("" once it is quiet)
    long musicOwner_ = 0;
    std::string musicClip_;   // the loop on the music stream
    long nextId_ = 1;
    std::map<std::string, Effect> effects_;   // with nothing in it for a clip that cannot be had
    std::map<std::string, Mix_Music*> tracks_;
    std::map<std::string, std::vector<std::uint8_t>> trackBytes_;   // a loop's file's bytes, read as it plays
};

} // namespace glyph::sdl
