/*
 * Moves coins in three independent ways: a steady spin, a two-leg flight through the scene, and a
 * particle burst flown across the screen. The first two advance one step per frame from update.
 * The burst is a single routine started on enabling: it sets up the emitter, lets the coins
 * spread, then moves the particles itself until its clock runs out.
 */
#include "game/props/coin_effects.h"

#include <vector>

#include <glm/geometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"

namespace glyph::game {

// --- coinspin ------------------------------------------------------------------------------

void coinspin::update() { transform().rotate({0, 0, -speed * world().deltaTime()}); }

// --- MoveCoins -----------------------------------------------------------------------------

void MoveCoins::start() {
    movepos = need(world().find("CoinPos"), "the object \"CoinPos\"").self();
    firstpos = need(world().find("firstpos"), "the object \"firstpos\"").self();
}

void MoveCoins::update() {
    Transform& coin = transform();
    const float step = speed * world().deltaTime();
    if (!change) {
        const glm::vec3 target = firstpos->transform().position();
        coin.setPosition(moveTowards(coin.position(), target, step));
        if (glm::distance(coin.position(), target) < kArrived) {
            change = true;
            // Overwrites the field, so the configured speed governs the first leg only. At 0.02 s
            // a frame the step grows from 0.04 units at the default speed to 0.1, starting with
            // the next frame.
            speed = kSecondLegSpeed;
        }
    } else {
        const glm::vec3 target = movepos->transform().position();
        coin.setPosition(moveTowards(coin.position(), target, step));
        if (glm::distance(coin.position(), target) < kArrived) world().remove(gameObject());
    }
    // Counted per frame, unlike the flight: 60 frames a second give 480 degrees a second, 30 give
    // 240. It also runs in the frame that asks for the coin's removal.
    coin.rotate({0, kSpinPerFrame, 0});
}

void MoveCoins::reflect(Reflect<MoveCoins>& r) {
    r.findsByName("firstpos", "where a flying coin goes first").findsByName("CoinPos", "where a flying coin goes");
    r.summary("a coin that flies to \"firstpos\", then to \"CoinPos\"");
    r.field("movepos", &MoveCoins::movepos).note("\"CoinPos\", found at start: the last target")
        .field("firstpos", &MoveCoins::firstpos).note("\"firstpos\", found at start: the first target")
        .field("speed", &MoveCoins::speed).atLeast(0, "units per second of game time", "the first leg; the second runs at 5")
        .field("change", &MoveCoins::change);
}

// --- ParticleControlScript -----------------------------------------------------------------

ParticleSystem& ParticleControlScript::emitter() {
    return need(gameObject().getComponentInChildren<ParticleSystem>(true), "the effect's ParticleSystem");
}

void ParticleControlScript::onEnable() { startRoutine(flyCoins()); }

Routine ParticleControlScript::flyCoins() {
    ParticleSystem& coins = emitter();
    const Screen* screen = world().tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    coins.transform().setPosition({static_cast<float>(size.width / 2), static_cast<float>(size.height / 2), 0.0f});

    fountainSoundPlayed = false;
    coins.burstCount = coinsCount;
    coins.rate = 0;
    coins.loop = false;
    if (AudioSource* sound = releaseCoinsSound.get()) sound->play();
    coins.clear();
    coins.play();
    co_await wait(kBurstHold);

    // The burst is taken over: from here on only the flight moves the coins.
    std::vector<glm::vec3> from;
    // Taken after the hold, so each flight starts from where the burst has carried its coin. The
    // flight matches these positions to particles by index, which relies on the list keeping its
    // order.
    for (Particle& p : coins.particles()) {
        from.push_back(p.position);
        p.velocity = glm::vec3(0);
    }
    while (coins.isPlaying()) {
        log("Here");
        // Worked out anew on each pass, so the coins follow the element if it moves.
        const glm::vec2 target2 = screenRect(reachPos->gameObject(), size.width, size.height).center();
        const glm::vec3 target{target2, 0};
        const float dt = world().deltaTime();
        std::vector<Particle>& live = coins.particles();
        for (size_t i = 0; i < live.size(); ++i) {
            Particle& p = live[i];
            const glm::vec3 start = i < from.size() ? from[i] : p.position;
            const float before = glm::distance(p.position, target);
            // The speed comes from the coin's full distance, so near and far coins arrive
            // together: with a pTime of 0.8, 400 pixels make 500 a second and 200 make 250. A
            // particle without a kept start measures from its present position, so it would slow
            // down as it gets closer.
            const float perSecond = glm::distance(start, target) / pTime;
            p.position = moveTowards(p.position, target, perSecond * dt);
            p.velocity = glm::vec3(0);
            // The distance was measured before the move, so a coin that lands in this pass is
            // still drawn at the target and turns transparent on the next.
            if (before < kArrived) {
                p.color.a = 0;
                if (!fountainSoundPlayed) {
                    fountainSoundPlayed = true;
                    if (AudioSource* sound = coinSound.get()) sound->play();
                }
            }
        }
        // At 60 passes a second each pass adds 1/120, so the limit of 0.5 is reached after about
        // 60 passes, or one second. A pTime well above that would have its coins cleared on the
        // way.
        timer += dt * 0.5f;
        if (timer > kFlightClock) {
            // Stopped, the emitter counts as no longer playing: the coins still on their way are
            // at the counter or fading out there.
            coins.stop();
            coins.clear();
            break;
        }
        co_await wait(dt * 0.5f);
    }
    // The next run counts on finding the clock at zero.
    timer = 0;
    log("Finished");
}

void ParticleControlScript::reflect(Reflect<ParticleControlScript>& r) {
    r.summary("the coin burst: coins hang a moment, then fly to a place on the screen");
    r.field("coinsCount", &ParticleControlScript::coinsCount).range(0, 1000, "coins", "in the burst")
        .field("pTime", &ParticleControlScript::pTime).range(0, 60, "seconds of game time", "a coin's flight to the target")
        .field("releaseCoinsSound", &ParticleControlScript::releaseCoinsSound).note("played as the burst is released, if set")
        .field("coinSound", &ParticleControlScript::coinSound).note("played once, as the first coin arrives, if set")
        .field("fountainSoundPlayed", &ParticleControlScript::fountainSoundPlayed)
        .field("timer", &ParticleControlScript::timer)
        .field("reachPos", &ParticleControlScript::reachPos).required("the element of the screen the coins fly to");
}

GLYPH_COMPONENT(coinspin);
GLYPH_COMPONENT(MoveCoins);
GLYPH_COMPONENT(ParticleControlScript);

}  // namespace glyph::game
