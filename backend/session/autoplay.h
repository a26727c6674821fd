#pragma once
// The player bot (--autoplay). It plays through the doors a player uses: it presses Play on the
// menu; once the runner's forward ray has revealed a sign board it waits a reaction time and
// draws the board's shape with the pointer, a slightly noisy stroke over several frames (with a
// set chance, a wrong shape instead); it draws the shape of each roadside pole board it comes
// within range of (with a miss chance of its own); it rubs left and right across stepping-stone
// and boat stretches; it presses Next on the win panel or Retry on the lose panel. Where a race's
// menu offers the bonus puzzle it may go in once, unwind the rope with finger drags and come back.
//
// A miss is a first attempt at a board: once the runner has been set back at it, the bot knows
// the shape and draws it right on the next approach, so every race still reaches the finish.
// On a stone or boat stretch a miss is not rubbing at all: the runner slows down, and on
// sinking stones falls into the water.
//
// Its random draws come from its own generator, seeded from --seed, so the game's own draws are
// the same with or without the bot. The session calls it each frame before the world's frame.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "backend/session/autoplay_shop.h"
#include "backend/session/options.h"
#include "engine/core/ref.h"

namespace glyph {

class GameObject;
class World;

namespace game {
class AI;
class canvasmanager;
class running;
}  // namespace game

struct AutoplaySettings {
    double miss = 0;          // chance that the first drawing at a board is a wrong shape
    double delay = 0.4;       // reaction time in real seconds after a sign shows or a panel opens
    std::uint32_t seed = 1;
    double poleMiss = 0;      // chance that the drawing at a roadside pole board is a wrong shape
    bool bonus = false;       // plays the bonus puzzle once from each race whose menu offers it
    bool shop = false;        // visits the shop on each menu before Play (backend/session/autoplay_shop.h)
};

// How a race ended for the player.
struct RaceOutcome {
    int level = 0;            // build index of the race
    bool won = false;
    std::string winner;       // the winner's name as the race's name labels show it
};

class Autoplay {
public:
    explicit Autoplay(const AutoplaySettings& settings);

    // One frame of the bot; `realTime` is the session's real time in seconds.
    void frame(World& world, double realTime);

    const std::vector<RaceOutcome>& races() const { return races_; }

    // The pixel size of one direction code on a screen this wide, and the pointer samples the
    // bot draws `pattern` with there (centred on the screen's lower middle).
    static float codeSize(int screenWidth);
    static std::vector<glm::vec2> drawingSamples(const std::string& pattern, int screenWidth,
                                                 int screenHeight, std::uint32_t noiseSeed);

private:
    // Each race level: what the bot has done there so far.
    struct Level {
        // Written out so that std::optional<Level> sees a default constructor while Autoplay is
        // still being defined (clang asks for it before the member initialisers below are known).
        Level() {}
        Ref<game::canvasmanager> front;
        long enteredAtFrame = 0;     // the world's frame count when the bot came upon the level
        double seenAt = -1;          // when the bot first saw it on the screen, after its first frame
        bool playPressed = false;
        bool finished = false;
        double panelSeenAt = -1;
        bool panelPressed = false;
        Ref<GameObject> watched;     // the board whose shape the bot is reacting to
        double watchedSince = 0;
        Ref<GameObject> drawnAt;     // the board drawn at on this approach
        bool wasFailing = false;
        std::vector<Ref<GameObject>> missed;   // boards drawn wrong at once already
        struct Rival {
            Ref<game::AI> ai;
            bool wasRunning = false;
            long finishedAtFrame = -1;
            bool keptRunning = false;          // a winning opponent runs on through the finish
        };
        std::vector<Rival> rivals;
        bool rubbing = false;
        int rubFrames = 0;
        bool onStretch = false;      // the runner is on a stone or boat stretch now
        bool sittingOut = false;     // a miss: the bot lets this stretch go by without rubbing
        std::vector<Ref<GameObject>> polesDrawnAt;   // roadside pole boards drawn at (once each)
        Ref<GameObject> poleWatched;
        double poleWatchedSince = 0;
        bool bonusPressed = false;
    };

    // The bonus puzzle: the finger's drags across the screen (autoplay_skills.cpp).
    struct Puzzle {
        Puzzle() {}  // written out for std::optional, as for Level above
        Ref<GameObject> spool;
        double seenAt = -1;
        enum class Step { Press, Hold, Drag, Lift } step = Step::Press;
        int framesInStep = 0;
        int direction = 1;            // +1 drags to the right, -1 to the left
        int dragsWithoutProgress = 0;
        int piecesAtLastDrag = -1;
        double panelSeenAt = -1;
        bool panelPressed = false;
    };

    void play(World& world, double realTime);
    void enterLevel(const World& world);
    void pressPlay(double realTime);
    void watchRivals(World& world);
    void recordFinish(World& world);
    void pressPanelButton(double realTime);
    void playSigns(World& world, game::running& runner, double realTime);
    void rub(World& world, game::running& runner);
    void startDrawing(World& world, game::running& runner, GameObject& board);
    bool stepStroke(World& world);
    // Skills of their own (autoplay_skills.cpp): roadside pole boards, the way into the bonus
    // puzzle, and the puzzle itself.
    void playPoleBoards(World& world, game::running& runner, double realTime);
    bool pressBonus(double realTime);
    void playPuzzle(World& world, double realTime);
    void dragSpool(World& world, Puzzle& puzzle);
    bool reacted(double since, double now) const;
    bool chance(double p);
    bool missesStretch();
    std::string winnerName() const;

    AutoplaySettings settings_;
    std::mt19937 random_;
    std::optional<Level> level_;
    std::vector<glm::vec2> stroke_;   // the drawing under way, one sample per frame
    std::size_t strokeNext_ = 0;
    bool fingerDown_ = false;
    std::vector<RaceOutcome> races_;
    std::optional<Puzzle> puzzle_;
    std::vector<int> bonusFrom_;      // races whose bonus puzzle the bot has played
    ShopVisit shop_;
};

// The demo race: the game from the loader, headless, with the bot playing, until the first race
// ends; prints "Winner: NAME" and returns 0 (1 when no race ended within the run's length, 2 when
// the game could not start).
int runDemoRace(RunOptions options);

}  // namespace glyph
