#include "backend/session/autoplay.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track_follower.h"
#include "engine/ui/button.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/gesture/strokes.h"
#include "game/layers.h"
#include "game/opponents/ai.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph {

namespace {

constexpr int kUnsolvedLayer = game::layers::kSign;
constexpr int kFramesPerCode = 4;            // a drawing takes four frames per direction code
constexpr float kReferenceCodeSize = 60;     // pixels per code on the 1080-wide reference screen
constexpr float kSmallestCodeSize = 16;      // keeps each frame's move well above the noise
constexpr float kNoiseShare = 1.0f / 30;     // the finger's wobble, as a share of the code size
constexpr float kRubAmplitude = 40;          // reference pixels each side of the rub's centre
constexpr int kRubHalfSwing = 2;             // frames from one side of the rub to the other
constexpr double kDemoLimit = 900;           // real seconds a demo race may take at most
const std::uint32_t kBotStream = 0x5bd1e995; // keeps the bot's draws apart from the game's

game::GameManager* raceManager() { return game::GameManager::Instance.get(); }

bool shown(const Ref<GameObject>& panel) {
    const GameObject* o = panel.get();
    return o && o->activeInHierarchy();
}

// The button on `panel` (or inside it) whose click calls the front end's `method`.
Button* buttonBoundTo(const GameObject& panel, const std::string& method) {
    for (Button* button : panel.getComponentsInChildren<Button>(true))
        for (const ButtonBinding& binding : button->onClick)
            if (binding.method == method) return button;
    return nullptr;
}

// Presses a panel's button the way a player's tap does; logs what the bot did.
bool press(const Ref<GameObject>& panel, const std::string& method, const std::string& label) {
    Button* button = panel.get() ? buttonBoundTo(*panel, method) : nullptr;
    if (!button) return false;
    log("autoplay: " + label);
    button->click();
    return true;
}

game::running* playerRunner(World& world) {
    GameObject* aj = world.find("aj");
    return aj ? aj->getComponent<game::running>() : nullptr;
}

// The sign board whose shape the player sees ahead right now, ready to be drawn: the board the
// runner's ray rests on, its picture shown, still unsolved, while the race takes strokes.
GameObject* boardToDraw(game::running& runner) {
    if (!runner.isActiveAndEnabled() || runner.over || !runner.idel || runner.stopDraw || runner.stone)
        return nullptr;
    const game::direction* recogniser = runner.dir.get();
    if (!recogniser || !recogniser->alive || runner.wehave.empty()) return nullptr;
    const SpriteRenderer* picture = runner.renderers.get();
    const Collider* hit = runner.hit.get();
    if (!picture || !picture->enabled() || !hit || &hit->gameObject() != &picture->gameObject()) return nullptr;
    GameObject& board = picture->gameObject();
    return board.layer() == kUnsolvedLayer ? &board : nullptr;
}

glm::vec2 unitStep(int code) {
    switch (code) {
    case 1: return {1, 1};
    case 2: return {-1, 1};
    case 3: return {-1, -1};
    default: return {1, -1};
    }
}

}  // namespace

Autoplay::Autoplay(const AutoplaySettings& settings) : settings_(settings), shop_(settings.delay) {
    std::seed_seq seeds{settings.seed, kBotStream};
    random_.seed(seeds);
}

float Autoplay::codeSize(int screenWidth) {
    return std::max(kSmallestCodeSize, kReferenceCodeSize * static_cast<float>(screenWidth) / Pointer::kReferenceWidth);
}

std::vector<glm::vec2> Autoplay::drawingSamples(const std::string& pattern, int screenWidth, int screenHeight,
                                                std::uint32_t noiseSeed) {
    const std::vector<int> codes = game::strokeCodes(pattern);
    // The drawing's extent in code units, so it can be centred where a thumb draws.
    glm::vec2 at{0}, low{0}, high{0};
    for (int code : codes) {
        at += unitStep(code);
        low = glm::min(low, at);
        high = glm::max(high, at);
    }
    game::StrokeDrawing drawing;
    drawing.size = codeSize(screenWidth);
    drawing.frames = kFramesPerCode * static_cast<int>(codes.size()) + 1;
    drawing.noise = drawing.size * kNoiseShare;
    drawing.seed = noiseSeed;
    const glm::vec2 centre{screenWidth * 0.5f, screenHeight * 0.4f};
    drawing.start = centre - (low + high) * 0.5f * drawing.size;
    return game::strokeSamples(pattern, drawing);
}

// The session's clock is a sum of frame times, so a reaction time of whole frames is allowed
// the rounding of that sum.
bool Autoplay::reacted(double since, double now) const { return now - since >= settings_.delay - 1e-9; }

// Drawn only when the chance is neither none nor certain, so a bot that never (or always)
// misses takes no draw and its drawings come out as they would without stretches.
bool Autoplay::missesStretch() {
    if (settings_.miss <= 0) return false;
    const bool miss = settings_.miss >= 1 || chance(settings_.miss);
    if (miss) log("autoplay: no rub");
    return miss;
}

bool Autoplay::chance(double p) {
    return std::uniform_real_distribution<double>(0, 1)(random_) < p;
}

// --------------------------------------------------------------------------------------------

// The bot reads the level as a player's eyes would; a reference the level lacks costs the bot
// that frame, never the game, as the engine treats a behaviour's handler.
void Autoplay::frame(World& world, double realTime) {
    try {
        play(world, realTime);
    } catch (const MissingReference& e) {
        log(std::string("autoplay: skipped a frame: ") + e.what() + " is empty");
    }
}

void Autoplay::play(World& world, double realTime) {
    game::canvasmanager* front = game::canvasmanager::Instance.get();
    // A scene without a front end (the loader, the bonus puzzle) counts as one scene until the
    // front end changes.
    if (level_ ? !front || level_->front.get() != front : front != nullptr) {
        // Another scene: whatever the finger was doing ended with the old one.
        if (fingerDown_) Pointer::of(world).up();
        fingerDown_ = false;
        stroke_.clear();
        level_.reset();
        if (front) enterLevel(world);
        shop_.reset();
    }
    if (!level_) {   // the loader, or a scene without a race: perhaps the bonus puzzle
        playPuzzle(world, realTime);
        return;
    }
    puzzle_.reset();
    if (level_->seenAt < 0) {
        // A scene loaded since the last frame has not been on the screen yet (its panels are
        // still as the file has them): a player first sees it after its first frame.
        if (world.time().frame == level_->enteredAtFrame) return;
        level_->seenAt = realTime;
    }

    watchRivals(world);
    recordFinish(world);
    if (stepStroke(world)) return;   // a drawing under way has the finger
    if (!level_->playPressed && unlockPromptShown(world)) {   // the prompt over the menu takes the first tap
        if (!reacted(level_->seenAt, realTime)) return;
        if (!(settings_.shop && level_->front && shop_.frame(world, *level_->front, realTime))) closeUnlockPrompt(world);
        return;
    }
    if (pressBonus(realTime)) return;
    if (settings_.shop && !level_->playPressed && level_->front && reacted(level_->seenAt, realTime) &&
        shop_.frame(world, *level_->front, realTime))
        return;
    pressPlay(realTime);
    pressPanelButton(realTime);
    game::running* runner = playerRunner(world);
    if (!runner || level_->finished) return;
    rub(world, *runner);
    if (!level_->rubbing) playSigns(world, *runner, realTime);
    if (!level_->rubbing) playPoleBoards(world, *runner, realTime);
}

void Autoplay::enterLevel(const World& world) {
    level_.emplace();
    level_->front = game::canvasmanager::Instance;
    level_->enteredAtFrame = world.time().frame;
}

void Autoplay::pressPlay(double realTime) {
    Level& level = *level_;
    game::GameManager* manager = raceManager();
    // moveCam is cleared by Play and set again when the start glide arrives.
    if (level.playPressed || !manager || !manager->moveCam || manager->gameEnd) return;
    if (!shown(level.front->menupanel) || !reacted(level.seenAt, realTime)) return;
    level.playPressed = true;
    if (!press(level.front->menupanel, "PlayButton", "Play")) log("autoplay: the menu has no Play button");
}

void Autoplay::pressPanelButton(double realTime) {
    Level& level = *level_;
    if (!level.finished || level.panelPressed) return;
    const bool won = shown(level.front->winpanel);
    if (!won && !shown(level.front->loosePanel)) return;
    if (level.panelSeenAt < 0) level.panelSeenAt = realTime;
    if (!reacted(level.panelSeenAt, realTime)) return;
    level.panelPressed = true;
    if (won) {
        // The last level's win panel may loop back to level 1 instead.
        if (!press(level.front->winpanel, "NextLevel", "Next") && !press(level.front->winpanel, "LoopMethod", "Next"))
            log("autoplay: the win panel has no Next button");
    } else if (!press(level.front->loosePanel, "retryScene", "Retry")) {
        log("autoplay: the lose panel has no Retry button");
    }
}

// --------------------------------------------------------------------------------------------
// Who won: the player's finish tells won or lost; an opponent's finish clears its `run`, and
// the first of them keeps running on through the line while a later one stops.

void Autoplay::watchRivals(World& world) {
    Level& level = *level_;
    if (level.rivals.empty()) {
        game::running* runner = playerRunner(world);
        if (!runner || !runner->ai || !runner->ai1) return;
        level.rivals.push_back({runner->ai, false, -1, false});
        level.rivals.push_back({runner->ai1, false, -1, false});
    }
    for (Level::Rival& rival : level.rivals) {
        const game::AI* ai = rival.ai.get();
        if (!ai) continue;
        if (rival.wasRunning && !ai->run && rival.finishedAtFrame < 0) {
            rival.finishedAtFrame = world.time().frame;
            const TrackFollower* follower = ai->sF.get();
            rival.keptRunning = follower && follower->followSpeed > 0;
        }
        rival.wasRunning = ai->run;
    }
}

void Autoplay::recordFinish(World& world) {
    Level& level = *level_;
    const game::GameManager* manager = raceManager();
    if (level.finished || !manager || !manager->gameEnd) return;
    level.finished = true;
    RaceOutcome outcome;
    outcome.level = world.sceneIndex();
    outcome.won = !manager->loose;
    outcome.winner = winnerName();
    races_.push_back(outcome);
    log("autoplay: race " + std::to_string(outcome.level) + (outcome.won ? " won" : " lost"));
}

std::string Autoplay::winnerName() const {
    const Level& level = *level_;
    const game::canvasmanager& front = *level.front;
    auto label = [](const Ref<Text>& text, const std::string& otherwise) {
        const Text* t = text.get();
        return t && !t->text.empty() ? t->text : otherwise;
    };
    if (!raceManager()->loose) return label(front.nameText, "You");

    // The opponents' name labels: the first for "aj (1)" (the runner's `ai`), the second for
    // "aj (2)" (`ai1`).
    const Level::Rival* first = nullptr;
    for (const Level::Rival& rival : level.rivals) {
        if (rival.finishedAtFrame < 0) continue;
        if (!first || rival.finishedAtFrame < first->finishedAtFrame ||
            (rival.finishedAtFrame == first->finishedAtFrame && rival.keptRunning && !first->keptRunning))
            first = &rival;
    }
    if (!first) {
        // No finish seen (a race entered half-way): the opponent furthest along the track.
        for (const Level::Rival& rival : level.rivals) {
            const game::AI* ai = rival.ai.get();
            if (!ai || !ai->sF) continue;
            if (!first || ai->sF->result() > first->ai->sF->result()) first = &rival;
        }
    }
    if (!first) return "an opponent";
    const bool isSecond = first == &level.rivals[1];
    const std::string fallback = first->ai ? first->ai->gameObject().name() : "an opponent";
    return label(isSecond ? front.thirdPosName : front.secoundPosName, fallback);
}

// --------------------------------------------------------------------------------------------
// Signs

void Autoplay::playSigns(World& world, game::running& runner, double realTime) {
    Level& level = *level_;
    // A set-back that ended starts a new approach at the board.
    if (level.wasFailing && !runner.stopDraw) level.drawnAt.reset();
    level.wasFailing = runner.stopDraw;

    GameObject* board = boardToDraw(runner);
    if (!board) {
        level.watched.reset();
        return;
    }
    if (board == level.drawnAt.get()) return;   // drawn at on this approach already
    if (level.watched.get() != board) {
        level.watched = board->self();
        level.watchedSince = realTime;
    }
    if (!reacted(level.watchedSince, realTime)) return;
    startDrawing(world, runner, *board);
    level.drawnAt = level.watched;
    level.watched.reset();
}

void Autoplay::startDrawing(World& world, game::running& runner, GameObject& board) {
    Level& level = *level_;
    const std::string sign = board.tag;
    const game::SignShape* shape = game::findSignShape(sign);
    std::string pattern = shape ? std::string(shape->expected) : runner.wehave;

    const bool missedHere = std::any_of(level.missed.begin(), level.missed.end(),
                                        [&](const Ref<GameObject>& b) { return b.get() == &board; });
    const bool miss = chance(settings_.miss) && !missedHere;
    std::string drawn = sign;
    if (miss) {
        // Any other shape that the check calls wrong (not one it would ignore for its length).
        const bool reverseCounts = board.name() != "passed";
        std::vector<const game::SignShape*> wrong;
        for (const game::SignShape& other : game::kSignShapes)
            if (game::judgeStroke(other.expected, runner.wehave, runner.revshape, reverseCounts) ==
                game::StrokeVerdict::Wrong)
                wrong.push_back(&other);
        if (!wrong.empty()) {
            const game::SignShape& chosen = *wrong[std::uniform_int_distribution<std::size_t>(0, wrong.size() - 1)(random_)];
            pattern = chosen.expected;
            drawn = std::string(chosen.tag) + " instead of " + sign;
        }
        level.missed.push_back(board.self());
    }
    log("autoplay: draw " + drawn);

    const Screen* screen = world.tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    stroke_ = drawingSamples(pattern, size.width, size.height, static_cast<std::uint32_t>(random_()));
    strokeNext_ = 0;
}

// One frame of the drawing: touch-down, one move per frame, then lift-off on the frame after the
// last sample so that sample is seen while the finger is still held.
bool Autoplay::stepStroke(World& world) {
    if (stroke_.empty()) return false;
    Pointer& pointer = Pointer::of(world);
    if (strokeNext_ == stroke_.size()) {
        pointer.up();
        fingerDown_ = false;
        stroke_.clear();
        return true;
    }
    const glm::vec2 at = stroke_[strokeNext_];
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    if (strokeNext_ == 0) {
        pointer.down(x, y);
        fingerDown_ = true;
    } else {
        pointer.move(x, y);
    }
    ++strokeNext_;
    return true;
}

// Across a stepping-stone or boat stretch the runner speeds up while the finger rubs left and
// right: the bot swings it to each side and back, a pair every few frames.
void Autoplay::rub(World& world, game::running& runner) {
    Level& level = *level_;
    Pointer& pointer = Pointer::of(world);
    const bool onStretch = runner.isActiveAndEnabled() && runner.stone && !runner.rockKill;
    if (onStretch && !level.onStretch) level.sittingOut = missesStretch();
    level.onStretch = onStretch;
    if (!onStretch || level.sittingOut) {
        if (level.rubbing) {
            pointer.up();
            fingerDown_ = false;
            level.rubbing = false;
        }
        return;
    }
    const Screen* screen = world.tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    const float scale = static_cast<float>(size.width) / Pointer::kReferenceWidth;
    const int centreX = size.width / 2, centreY = static_cast<int>(size.height * 0.4f);
    if (!level.rubbing) {
        level.rubbing = true;
        level.rubFrames = 0;
        log("autoplay: rub");
        pointer.down(centreX, centreY);
        fingerDown_ = true;
        return;
    }
    // A triangle wave: kRubHalfSwing frames to the right, as many back to the left.
    const int period = 4 * kRubHalfSwing;
    const int phase = ++level.rubFrames % period;
    const int fromCentre = phase <= period / 4 ? phase : phase <= 3 * period / 4 ? period / 2 - phase : phase - period;
    const float offset = kRubAmplitude * scale * static_cast<float>(fromCentre) / static_cast<float>(kRubHalfSwing);
    pointer.move(centreX + static_cast<int>(std::lround(offset)), centreY);
}

// --------------------------------------------------------------------------------------------

int runDemoRace(RunOptions options) {
    options.headless = true;
    options.autoplay = true;
    return runProgram([&] {
        const long frames = runFrames(options, kDemoLimit);
        GameSession session(options);
        const double dt = 1.0 / options.fps;
        const Autoplay& bot = *session.autoplay();
        for (long f = 0; f < frames && bot.races().empty(); ++f) session.frame(dt);
        endRun(session, options);
        if (bot.races().empty()) {
            std::cerr << "glyphrun: the demo race did not end within " << session.realTime() << " s\n";
            return 1;
        }
        std::cout << "Winner: " << bot.races().front().winner << "\n";
        std::cout.flush();
        return 0;
    });
}

}  // namespace glyph
