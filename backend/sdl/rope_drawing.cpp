#include "backend/sdl/rope_drawing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"
#include "engine/physics/rope.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/opponents/zipline.h"

namespace glyph::sdl {

namespace {

constexpr int kStepsPerTurn = 28;           // points along one wrap
constexpr int kStripesPerTurn = 7;          // light and dark lengths along a wrap
constexpr float kRopeWidth = 0.075f;
constexpr float kCableWidth = 0.045f;
constexpr float kCableOverhang = 0.9f;      // the cable runs on this far past its end segments
const glm::vec4 kRopeLight{0.93f, 0.78f, 0.48f, 1.0f};
const glm::vec4 kRopeDark{0.62f, 0.38f, 0.18f, 1.0f};
const glm::vec4 kCableColour{0.16f, 0.17f, 0.2f, 1.0f};

// A turn about `axis` (unit) of `v`, `radians` round.
glm::vec3 turned(glm::vec3 v, glm::vec3 axis, float radians) { return glm::angleAxis(radians, axis) * v; }

// One wrap as a helical turn from its back end round the spool's axis to `next` (the next wrap's
// back end, or its own for the last wrap), in stripes that turn with the piece.
void addWrap(const GameObject& piece, const RopePiece& rp, glm::vec3 axisLocal, glm::vec3 next, RenderList& list) {
    const Transform& t = piece.transform();
    const glm::vec3 centre = t.position();
    const glm::vec3 axis = glm::normalize(t.rotation() * axisLocal);
    const glm::vec3 start = rp.backEnd();
    const glm::vec3 outward = start - centre - axis * glm::dot(start - centre, axis);
    const glm::vec3 climb = axis * glm::dot(next - start, axis);
    const int perStripe = kStepsPerTurn / kStripesPerTurn;
    for (int s = 0; s < kStripesPerTurn; ++s) {
        LineDraw stripe{{}, kRopeWidth, s % 2 == 0 ? kRopeLight : kRopeDark};
        for (int k = s * perStripe; k <= (s + 1) * perStripe; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(kStepsPerTurn);
            stripe.points.push_back(centre + turned(outward, axis, f * glm::two_pi<float>()) + climb * f +
                                    axis * glm::dot(start - centre, axis));
        }
        list.lines.push_back(std::move(stripe));
    }
}

// Where the free end leaves the front wrap on its way to `anchor`: the point of the wrap's circle
// whose tangent runs to the anchor, on the side the rope comes off as it unwinds (the back end
// when the anchor lies inside the circle).
glm::vec3 leavingPoint(const GameObject& piece, const RopePiece& rp, glm::vec3 axisLocal, glm::vec3 anchor, int unwind) {
    const Transform& t = piece.transform();
    const glm::vec3 axis = glm::normalize(t.rotation() * axisLocal);
    const glm::vec3 back = rp.backEnd();
    const glm::vec3 centre = t.position() + axis * glm::dot(back - t.position(), axis);
    const float radius = glm::length(back - centre);
    glm::vec3 toward = anchor - centre;
    toward -= axis * glm::dot(toward, axis);
    const float distance = glm::length(toward);
    if (distance <= radius || radius <= 0) return back;
    const glm::vec3 u = toward / distance, v = glm::cross(axis, u);
    const float across = std::acos(radius / distance);
    const float side = unwind < 0 ? -1.0f : 1.0f;
    return centre + radius * (std::cos(across) * u + side * std::sin(across) * v);
}

// Zipline segments by the hook each one carries, and which comes after which.
struct Line {
    std::vector<const game::zipline*> segments;
};

std::vector<Line> cableLines(World& world) {
    const std::vector<game::zipline*> all = world.findObjectsOfType<game::zipline>();
    const std::size_t count = all.size();
    // The segments by the hook each carries, sorted by hook; of two carrying one hook the later
    // in the list counts.
    std::vector<std::pair<const GameObject*, std::size_t>> byHook;
    for (std::size_t i = 0; i < count; ++i)
        if (const GameObject* hook = all[i]->Hook.get()) byHook.emplace_back(hook, i);
    std::sort(byHook.begin(), byHook.end());
    const auto carrying = [&byHook](const GameObject* hook) -> const std::pair<const GameObject*, std::size_t>* {
        auto after = std::upper_bound(byHook.begin(), byHook.end(), hook,
                                      [](const GameObject* h, const std::pair<const GameObject*, std::size_t>& e) { return h < e.first; });
        return after == byHook.begin() || std::prev(after)->first != hook ? nullptr : &*std::prev(after);
    };
    // The next segment of each: the one that lets go of its hook (the last such in the list).
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> next(count, kNone);
    std::vector<bool> hasPrevious(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const GameObject* prev = all[i]->prevHook.get();
        const auto* found = prev ? carrying(prev) : nullptr;
        if (!found || found->second == i) continue;
        next[found->second] = i;
        hasPrevious[i] = true;
    }
    std::vector<Line> lines;
    for (std::size_t i = 0; i < count; ++i) {
        if (hasPrevious[i]) continue;
        Line line;
        for (std::size_t at = i; at != kNone && line.segments.size() <= count; at = next[at]) line.segments.push_back(all[at]);
        if (line.segments.size() >= 2) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

void addRopes(World& world, RenderList& list) {
    for (Rope* rope : world.findObjectsOfType<Rope>()) {
        if (!rope->enabled()) continue;
        std::vector<GameObject*> pieces;
        for (GameObject* child : rope->gameObject().children())
            if (!child->removalPending() && child->getComponent<RopePiece>()) pieces.push_back(child);
        if (pieces.empty()) continue;
        const glm::vec3 axisLocal = glm::length(rope->axis) > 0 ? glm::normalize(rope->axis) : glm::vec3(0, 1, 0);
        if (pieces.size() > 1) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                const RopePiece& rp = *pieces[i]->getComponent<RopePiece>();
                const glm::vec3 next = i + 1 < pieces.size() ? pieces[i + 1]->getComponent<RopePiece>()->backEnd() : rp.backEnd();
                addWrap(*pieces[i], rp, axisLocal, next, list);
            }
        }
        const GameObject* anchor = rope->anchor.get();
        if (!anchor) continue;
        const glm::vec3 to = anchor->transform().position();
        const GameObject& front = *pieces.front();
        const glm::vec3 from = pieces.size() > 1
                                   ? leavingPoint(front, *front.getComponent<RopePiece>(), axisLocal, to, rope->unwindDirection)
                                   : front.getComponent<RopePiece>()->backEnd();
        list.lines.push_back({{from, to}, kRopeWidth, kRopeLight});
    }
}

void addCables(World& world, RenderList& list) {
    for (const Line& line : cableLines(world)) {
        LineDraw cable{{}, kCableWidth, kCableColour};
        for (const game::zipline* z : line.segments) cable.points.push_back(z->transform().position());
        const glm::vec3 first = cable.points.front(), second = cable.points[1];
        const glm::vec3 last = cable.points.back(), beforeLast = cable.points[cable.points.size() - 2];
        if (glm::distance(first, second) > 1e-4f)
            cable.points.insert(cable.points.begin(), first + glm::normalize(first - second) * kCableOverhang);
        if (glm::distance(last, beforeLast) > 1e-4f)
            cable.points.push_back(last + glm::normalize(last - beforeLast) * kCableOverhang);
        list.lines.push_back(std::move(cable));
    }
}

bool onScreenEmitter(const ParticleSystem& emitter) { return emitter.gameObject().getComponentInParent<Canvas>() != nullptr; }

void addScreenParticles(World& world, float scale, std::vector<UiItem>& out) {
    for (ParticleSystem* system : world.findObjectsOfType<ParticleSystem>()) {
        if (!system->enabled() || !onScreenEmitter(*system)) continue;
        const Transform& t = system->gameObject().transform();
        for (const Particle& p : system->particles()) {
            const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            glm::vec4 colour = p.color.vec();
            colour.a *= 1.0f - life * life * life;
            if (colour.a <= 0.0f) continue;
            const glm::vec3 at = system->worldSpace ? p.position : t.transformPoint(p.position);
            const float size = p.size * scale;
            UiPanel coin{{at.x - size * 0.5f, at.y - size * 0.5f, size, size}, colour, "", size * 0.5f};
            out.emplace_back(coin);
            // A paler rim-to-middle spot, so a coin reads as a coin and not a dot.
            const float inner = size * 0.55f;
            UiPanel shine{{at.x - inner * 0.5f, at.y - inner * 0.5f, inner, inner},
                          glm::vec4(1.0f, 0.95f, 0.6f, colour.a), "", inner * 0.5f};
            out.emplace_back(shine);
        }
    }
}

}  // namespace glyph::sdl
