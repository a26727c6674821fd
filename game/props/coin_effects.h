#pragma once
// Coin animations; none of them changes the coin balance (the front end keeps it).
//
//   coinspin               turns a coin about its own z axis, `speed` degrees a second the
//                          negative way round.
//   MoveCoins              flies a coin to the scene object "firstpos", then faster to "CoinPos",
//                          and removes it there; it spins 8 degrees a frame on the way.
//   ParticleControlScript  a coin burst on the user interface: when enabled, it bursts
//                          `coinsCount` coin particles from the middle of the screen and, after a
//                          second, flies them all to `reachPos` in `pTime` seconds, chiming as the
//                          first one gets there. Its emitter sits under a Canvas, so its particles
//                          are in screen pixels and are drawn over the user interface.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace glyph {
class AudioSource;
class ParticleSystem;
class RectTransform;
}  // namespace glyph

namespace glyph::game {

class coinspin : public Behaviour {
public:
    float speed = 100;   // degrees per second of game time

    void update() override;

    static void reflect(Reflect<coinspin>& r) {
        r.summary("a coin that spins about its own z axis");
        r.field("speed", &coinspin::speed).unit("degrees per second of game time");
    }
};

class MoveCoins : public Behaviour {
private:
    Ref<GameObject> movepos;    // "CoinPos": the second and last target
    Ref<GameObject> firstpos;   // "firstpos": the first target
public:
    float speed = 2;            // units per second of game time; 5 on the second leg
private:
    bool change = false;        // the second leg has begun

public:
    static constexpr float kArrived = 0.1f;
    static constexpr float kSecondLegSpeed = 5;
    static constexpr float kSpinPerFrame = 8;   // degrees every frame, whatever its length

    void start() override;
    void update() override;

    static void reflect(Reflect<MoveCoins>& r);
};

class ParticleControlScript : public Behaviour {
public:
    int coinsCount = 10;                  // coin particles in the burst
    float pTime = 0.8f;                   // seconds from where a coin is to the target
    Ref<AudioSource> releaseCoinsSound;   // played as the burst is released, if set
    Ref<AudioSource> coinSound;           // played once, when the first coin arrives, if set
private:
    bool fountainSoundPlayed = false;     // coinSound has played in this run
    float timer = 0;                      // flight clock
public:
    Ref<RectTransform> reachPos;          // the user-interface element the coins fly to

    static constexpr float kBurstHold = 1;      // seconds the burst hangs before the flight
    static constexpr float kFlightClock = 0.5f; // the clock runs at half speed, so about a second
    static constexpr float kArrived = 0.05f;

    void onEnable() override;
    Routine flyCoins();

    static void reflect(Reflect<ParticleControlScript>& r);

private:
    ParticleSystem& emitter();
};

}  // namespace glyph::game
