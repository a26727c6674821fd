/*
 * Draws the sign ahead on the tutorial panel and decides when repeated failures should open that
 * panel. `tutorialHint` turns the player's current pattern into a path with normalised arc
 * lengths, then moves a finger and colours a fixed set of dots from one running phase.
 * `failureHint` counts failures per board, opens the panel and sets its "movefingers" flag, and
 * closes it once the board is solved. The two never call each other; they meet only through the
 * panel and the player.
 */
#include "game/frontend/tutorial_hint.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/strokes.h"
#include "game/race/running.h"

namespace glyph::game {

namespace {

constexpr Color kDrawnDot{1.0f, 0.88f, 0.31f, 1.0f};   // the trail behind the finger
constexpr Color kGuideDot{1.0f, 1.0f, 1.0f, 0.45f};    // the path still ahead ("arrow")
constexpr Color kHiddenDot{1.0f, 1.0f, 1.0f, 0.0f};
constexpr int kUnsolvedLayer = 0;

Ref<running> thePlayer(World& world) {
    GameObject& aj = need(world.find("aj"), "the object \"aj\"");
    return aj.ref<running>();
}

// The sign tag whose picture shows `pattern` (its expected stroke), or empty.
std::string tagOf(const std::string& pattern) {
    for (const SignShape& shape : kSignShapes)
        if (shape.expected == pattern) return std::string(shape.tag);
    return {};
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The panel's hint

void tutorialHint::start() {
    if (!player) player = thePlayer(world());
    // The dots go under this object, so the area needs at least two children, in this order.
    GameObject& parent = need(area->gameObject().child(1), "the hint area's trail (its second child)");
    for (int i = 0; i < dots; ++i) {
        GameObject& dot = world().createObject("dot " + std::to_string(i), &parent);
        auto& rect = dot.addComponent<RectTransform>();
        // Both anchors sit at the parent's (0, 0) corner, so `place` can turn path coordinates
        // into positions just by multiplying by the area's size.
        rect.anchorMin = rect.anchorMax = glm::vec2(0);
        rect.sizeDelta = glm::vec2(dotSize);
        auto& image = dot.addComponent<Image>();
        image.cornerRadius = dotSize * 0.5f;
        image.color = kHiddenDot;
        // The dots must not catch pointer input, since they lie over the screen while the player
        // draws.
        image.raycastTarget = false;
        trail_.push_back(dot.self());
    }
}

// Each opening of the panel starts the drawing from its first corner; the path itself is kept.
void tutorialHint::onEnable() { phase = 0; }

void tutorialHint::update() {
    const Animator* controller = gameObject().getComponent<Animator>();
    const float speed = controller ? controller->speed : 1.0f;
    const bool arrow = controller && controller->getBool("arrow");
    // The empty-path test makes the first update run `showPattern` even when the player has no
    // pattern yet and both strings are empty, which hides the finger and the card.
    if (player->wehave != pattern || path_.empty()) showPattern(player->wehave);

    // With the defaults a cycle is 1.4 + 0.6 = 2 s. At phase 0.7 the finger is halfway, from 1.4
    // on it rests at the end, and 2.1 wraps to 0.1, keeping the overshoot. Playback speed 2 fits
    // the cycle into 1 s of game time.
    const float cycle = strokeSeconds + pauseSeconds;
    phase += world().deltaTime() * speed;
    if (!(phase < cycle)) phase = std::fmod(std::max(phase, 0.0f), cycle);
    place(std::min(1.0f, phase / strokeSeconds), arrow);
}

// Rebuilds everything that depends on the pattern. Corners (0, 0), (1, 0), (1, 0.5) have lengths
// 0, 1 and 1.5 up to them, so `along_` becomes 0, 0.67, 1. `along_` must stay the same size as
// `path_`, as `pointAlong` indexes both together.
void tutorialHint::showPattern(const std::string& shown) {
    pattern = shown;
    path_ = strokePolyline(pattern, margin);
    along_.assign(path_.size(), 0.0f);
    float total = 0;
    for (size_t i = 1; i < path_.size(); ++i) {
        total += glm::distance(path_[i - 1], path_[i]);
        along_[i] = total;
    }
    // A path without length gets all zeros instead of a division by zero.
    for (float& a : along_) a = total > 0 ? a / total : 0;
    card->picture = tagOf(pattern);
    card->color = card->picture.empty() ? kHiddenDot : colors::white;
    finger->gameObject().setActive(!pattern.empty());
    phase = 0;
}

// The point at `fraction` of the path's length.
static glm::vec2 pointAlong(const std::vector<glm::vec2>& path, const std::vector<float>& along, float fraction) {
    // Fewer than two corners make no segment: the centre stands for an empty path, the lone corner
    // for a path of one.
    if (path.size() < 2) return path.empty() ? glm::vec2(0.5f) : path.front();
    // Finds the segment that holds `fraction`, stopping at the last one so the index stays valid.
    // With the corners above, 0.5 falls in the first segment at t = 0.5 / 0.67 = 0.75, giving
    // (0.75, 0), which is half of the total length.
    size_t i = 1;
    while (i + 1 < path.size() && along[i] < fraction) ++i;
    const float span = along[i] - along[i - 1];
    // Two equal corners in a row give a span of 0; t = 1 then picks the later one.
    const float t = span > 0 ? std::clamp((fraction - along[i - 1]) / span, 0.0f, 1.0f) : 1.0f;
    return glm::mix(path[i - 1], path[i], t);
}

// Positions are worked out again on every call, so a change in the area's size shows at once.
void tutorialHint::place(float fraction, bool arrow) {
    const glm::vec2 size = area->sizeDelta;
    finger->anchorMin = finger->anchorMax = glm::vec2(0);
    finger->anchoredPosition = pointAlong(path_, along_, fraction) * size;
    const bool anything = !pattern.empty();
    const int n = static_cast<int>(trail_.size());
    for (int i = 0; i < n; ++i) {
        GameObject* dot = trail_[static_cast<size_t>(i)].get();
        if (!dot) continue;
        // Spaces the dots evenly from 0 to 1, both ends included; a single dot sits at the start.
        // With 28 dots, dot 13 is at 13/27 = 0.48 and dot 14 at 0.52, so at fraction 0.5 the trail
        // ends with dot 13.
        const float at = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        dot->getComponent<RectTransform>()->anchoredPosition = pointAlong(path_, along_, at) * size;
        Image& image = *dot->getComponent<Image>();
        image.color = !anything ? kHiddenDot : at <= fraction ? kDrawnDot : arrow ? kGuideDot : kHiddenDot;
    }
}

// `strokeSeconds` has a lower limit above zero because `update` divides by it.
void tutorialHint::reflect(Reflect<tutorialHint>& r) {
    r.summary("a finger on the tutorial panel draws the shape of the sign ahead, again and again");
    r.field("player", &tutorialHint::player).note("whose sign ahead is shown (\"aj\" when left empty)")
        .field("area", &tutorialHint::area).note("the square the shape is drawn in")
        .field("card", &tutorialHint::card).note("shows the sign's picture")
        .field("finger", &tutorialHint::finger).note("moves along the shape; its pivot is the fingertip")
        .field("dots", &tutorialHint::dots).range(0, 1000, "dots", "of the trail along the path")
        .field("dotSize", &tutorialHint::dotSize).atLeast(0, "reference pixels")
        .field("strokeSeconds", &tutorialHint::strokeSeconds).range(0.05, 60, "seconds", "one drawing of the shape at playback speed 1")
        .field("pauseSeconds", &tutorialHint::pauseSeconds).range(0, 60, "seconds", "the finger rests at the end before drawing again")
        .field("margin", &tutorialHint::margin).range(0, 0.5, "of the area", "free border, as in the sign pictures")
        .field("pattern", &tutorialHint::pattern)
        .field("phase", &tutorialHint::phase);
}

GLYPH_COMPONENT(tutorialHint);

// ----------------------------------------------------------------------------------------------
// The hint after repeated failures

void failureHint::start() {
    if (!player) player = thePlayer(world());
    if (!panel) panel = canvasmanager::Instance->tutorialPanel;
}

void failureHint::update() {
    const bool failing = player->stopDraw;
    // Counts only the change from false to true, so a `stopDraw` that stays set over many frames
    // is one failure.
    if (failing && !wasFailing_) noteFailure();
    wasFailing_ = failing;
    // Only a panel opened by this behaviour is closed here; one that a tutorial step opened while
    // `showing` is false is left alone.
    if (showing && boardSolved()) {
        show(false);
        failures = 0;
        board.reset();
    }
}

// A failure is at the board whose shape the runner saw last.
void failureHint::noteFailure() {
    const SpriteRenderer* seen = player->renderers.get();
    if (!seen) return;
    GameObject& at = seen->gameObject();
    // A failure at another board restarts the count at 1. If the hint is already showing it stays
    // open and now waits for the new board to be solved.
    if (board.get() == &at) {
        ++failures;
    } else {
        board = at.self();
        failures = 1;
    }
    if (failures >= failuresToHint && !showing) show(true);
}

// A board that is gone counts as solved, so the hint cannot stay open waiting for it.
bool failureHint::boardSolved() const { return !board || board->layer() != kUnsolvedLayer; }

void failureHint::show(bool shown) {
    panel->setActive(shown);
    if (Animator* controller = panel->getComponent<Animator>()) controller->setBool("movefingers", shown);
    showing = shown;
}

void failureHint::reflect(Reflect<failureHint>& r) {
    r.summary("after repeated failures at one sign board, opens the tutorial panel's hint for its shape until it is solved");
    r.layer(kUnsolvedLayer, "the board the failures were at is unsolved while it stays here");
    r.field("player", &failureHint::player).note("the runner watched (\"aj\" when left empty)")
        .field("panel", &failureHint::panel).note("the panel opened (the front end's tutorial panel when left empty)")
        .field("failuresToHint", &failureHint::failuresToHint).atLeast(1, "failures", "in a row at one board before the hint shows")
        .field("failures", &failureHint::failures)
        .field("board", &failureHint::board)
        .field("showing", &failureHint::showing);
}

GLYPH_COMPONENT(failureHint);

}  // namespace glyph::game
