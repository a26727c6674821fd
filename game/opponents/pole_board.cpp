/*
 * Runs a roadside board the player clears by drawing its shape. Creation hides the symbol and
 * turns the object's tag into two patterns, and each frame update measures the distance to the
 * runner, picks up a stroke finished in that frame, and sends it through a length gate and then a
 * substring search. A match ends in a coin payout or in a burst, and both disable the component so
 * that one board answers once. The stroke under test lives in c, which holds the placeholder
 * between tests.
 */
#include "game/opponents/pole_board.h"

#include <climits>
#include <cstdlib>

#include <glm/geometric.hpp>

#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/gesture/strokes.h"
#include "game/race/game_manager.h"

namespace glyph::game {

namespace {
constexpr float kEffectLife = 1.5f;
constexpr float kCoinBoardLife = 1.5f;
constexpr float kEffectRise = 1.6f;   // a coin board's burst starts this far above its foot
constexpr int kRecoloured = 5;        // materials recoloured on every mesh
const Color kGlowWhite{1, 1, 1, 1};
const Color kGlowRed{1, 0, 0, 1};

// Reads Instance afresh on each call and dereferences it unchecked, so the race manager has to
// exist before a board's first update.
GameManager& manager() { return *GameManager::Instance; }

void show(const Ref<SpriteRenderer>& sprite) { sprite->setEnabled(true); }
void show(const Ref<MeshRenderer>& mesh) { mesh->setEnabled(true); }
}  // namespace

// The room left is worked out before adding, because signed overflow is undefined in C++. With a
// balance 5 below INT_MAX and an amount of 10, the balance exceeds INT_MAX - 10, so INT_MAX comes
// back. A negative amount is held at INT_MIN in the same way.
int addCoinsHeld(int balance, int amount) {
    if (amount > 0 && balance > INT_MAX - amount) return INT_MAX;
    if (amount < 0 && balance < INT_MIN - amount) return INT_MIN;
    return balance + amount;
}

void playercheck::awake() {
    player = need(world().find("aj"), "the object \"aj\"").self();
    symb->setEnabled(false);
    if (fakeBoards) Skeleton->setEnabled(false);
    meshes.at(0)->setEnabled(false);
    tagname = gameObject().tag;
    detection(tagname);
}

void playercheck::onEnable() {
    dir = need(world().find("mainscr"), "the object \"mainscr\"").ref<direction>();
}

// An unknown tag changes neither pattern, so a later call with one would keep the shape set
// before.
void playercheck::detection(std::string f) {
    if (const SignShape* shape = findSignShape(f)) {
        wehave = shape->expected;
        revshape = shape->reverse;
    }
}

void playercheck::update() {
    manager().polepresent = true;
    dis = glm::distance(transform().position(), player->transform().position());
    // Starting from the placeholder means that a frame without a finished stroke has nothing to
    // match.
    c = kNoStroke;
    if (fakeBoards) {
        if (dis <= kReadRange) {
            readStroke();
            show(symb);
            show(Skeleton);
            show(meshes.at(0));
        } else if (dis <= kFakeWakeRange) {
            // Reached only between 15 and 20 units: at 18 the animation starts, but no stroke is
            // read and the symbol stays hidden.
            anim->setEnabled(true);
        }
    } else if (dis <= kReadRange) {
        readStroke();
        show(symb);
        show(meshes.at(0));
    }
    // The gate must come before the search, since find reports an empty pattern as present in any
    // string, and a board without a shape would then match.
    if (!passesLengthGate()) {
        c = kNoStroke;
        return;
    }
    // The pattern may sit anywhere inside the stroke, so extra directions before or after it are
    // accepted as far as the length gate allows.
    if (dis <= kReadRange && (c.find(wehave) != std::string::npos || c.find(revshape) != std::string::npos)) {
        if (fakeBoards)
            burstFake();
        else
            collectCoins();
    }
    c = kNoStroke;
}

// A stroke is read only in the frame the finger is lifted; the recogniser keeps it until the next
// touch-down. A tap that goes down and up within this one frame has no stroke of its own: the
// string still there is the last stroke, already tested when it was finished.
void playercheck::readStroke() {
    const Pointer& pointer = Pointer::of(world());
    if (!pointer.released()) return;
    c = pointer.pressed() ? std::string() : dir->dir;
    log(c + " name ");
}

// The stroke must be shorter than twice one of the patterns and not empty. Unlike the sign
// board's check there is no tolerance here; a board with no pattern never passes.
bool playercheck::passesLengthGate() const {
    // The lengths become int because an unsigned difference would wrap round. For a pattern of 4,
    // strokes of 1 to 7 pass: 7 differs by 3, while 0 and 8 both differ by 4 and fail. Fitting
    // either pattern is enough.
    const auto length = [](const std::string& s) { return static_cast<int>(s.size()); };
    const int lw = length(wehave), lr = length(revshape), lc = length(c);
    return std::abs(lw - lc) < lw || std::abs(lr - lc) < lr;
}

void playercheck::spawnEffect(glm::vec3 at) {
    GameObject& effect = world().spawn(*manager().poleEffects, at, transform().rotation());
    // A true sfx means that sound effects are switched off, so the copy's sources are silenced and
    // the template is left alone.
    if (canvasmanager::sfx)
        for (AudioSource* source : effect.getComponentsInChildren<AudioSource>(true)) source->setEnabled(false);
    world().remove(effect, kEffectLife);
}

void playercheck::burstFake() {
    log("pole board burst");
    // The burst takes its place from the extra sprite, so it is spawned before that sprite is
    // removed.
    spawnEffect(Skeleton->transform().position());
    world().remove(gameObject());
    world().remove(*symb);
    world().remove(*Skeleton);
    setEnabled(false);
}

void playercheck::collectCoins() {
    canvasmanager& front = *canvasmanager::Instance;
    front.coins = addCoinsHeld(front.coins, kCoins);
    log("pole board collected: coins " + std::to_string(front.coins));
    for (const Ref<MeshRenderer>& ref : meshes) {
        MeshRenderer& mesh = *ref;
        for (int m = 0; m < kRecoloured; ++m) {
            Material& material = mesh.materials.at(static_cast<size_t>(m));
            material.color = mat.color;
            // Materials 0 and 2 glow white; 1, 3 and 4 glow red.
            material.emission = (m == 0 || m == 2) ? kGlowWhite : kGlowRed;
        }
    }
    anim->setEnabled(true);
    spawnEffect(transform().position() + glm::vec3(0, kEffectRise, 0));
    // The object stays for 1.5 s so its animation can be seen. Disabling the component meanwhile
    // keeps a second fitting stroke from paying again.
    world().remove(gameObject(), kCoinBoardLife);
    world().remove(*symb);
    setEnabled(false);
    // This has to follow the assignment at the top of update, which would otherwise set the flag
    // again in the same frame.
    if (!stopWrongMethod) manager().polepresent = false;
}

// The two names listed here mirror the lookups in awake and onEnable, so a renamed object has to
// be changed in both places.
void playercheck::reflect(Reflect<playercheck>& r) {
    r.findsByName("aj", "the player's runner").findsByName("mainscr", "the stroke recogniser, whose stroke it tests");
    r.summary("a roadside pole board, tagged with its shape: a fitting stroke within 15 units collects it (coins, or a burst if fake)");
    r.field("dis", &playercheck::dis).unit("units", "distance to the player's runner, every frame")
        .field("player", &playercheck::player)
        .field("tagname", &playercheck::tagname)
        .field("wehave", &playercheck::wehave)
        .field("revshape", &playercheck::revshape)
        .field("c", &playercheck::c).note("the stroke under test")
        .field("dir", &playercheck::dir)
        .field("symb", &playercheck::symb).required("the sprite of its shape")
        .field("Skeleton", &playercheck::Skeleton).note("the fake board's extra sprite (a fake board needs it)")
        .field("anim", &playercheck::anim).required("its own Animator")
        .field("mat", &playercheck::mat).note("its colour is the board's collected colour")
        .field("meshes", &playercheck::meshes).required("its meshes: entry 0 shows with the symbol; all are recoloured on collection and need 5 materials each")
        .field("fakeBoards", &playercheck::fakeBoards).note("a fake board: it bursts instead of paying coins")
        .field("stopWrongMethod", &playercheck::stopWrongMethod).note("collecting it leaves the race manager's polepresent set")
        .method("detection", &playercheck::detection);
}

GLYPH_COMPONENT(playercheck);

}  // namespace glyph::game
