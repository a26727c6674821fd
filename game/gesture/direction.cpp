#include "game/gesture/direction.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "game/race/running.h"

namespace glyph::game {

Ref<direction> direction::instance = Ref<direction>::named("direction.instance");

void direction::awake() {
    if (!instance) instance = refTo(this);
}

void direction::start() {
    alive = false;
    ry = 0;
    level = world().sceneIndex();
    shapes.clear();
    for (const ShapeEntry& entry : kShapeList) shapes.emplace_back(entry.pattern);
}

void direction::update() {
    if (!alive) return;
    const Pointer& pointer = Pointer::of(world());
    // Released while held: the finger was lifted and put down again since the last frame, and the
    // position is already where it landed. That jump is no movement of the finished stroke (it
    // could add a code that solves a board), so the stroke ends as drawn; the new one starts on
    // the next frame, from wherever the finger is held then.
    if (pointer.released() && pointer.held() && !StrokeState::start) {
        liftOff();
        return;
    }
    // Touch-down is taken from `held` while waiting, so a finger already down when the
    // recogniser is switched on still starts a stroke. A tap that goes down and up within one
    // frame is never seen held: it starts a stroke too, or its lift-off would hand the previous
    // stroke to the runner a second time, to be judged against the next sign.
    if (StrokeState::start && (pointer.held() || pointer.pressed()))
        beginStroke(*this, glm::vec2(pointer.position()));
    // On the touch-down frame the offset is (0, 0), which yields no code.
    if (pointer.held()) superwhile();
    if (pointer.released()) liftOff();
}

void direction::liftOff() {
    StrokeState::start = true;
    p->text = dir;
    stringmatch(dir);
    // The next stroke starts afresh even when the runner's check of this one stops on a fault
    // of the level: stale sampling state would add codes the player never drew.
    struct ResetAfterCheck {
        direction& recogniser;
        ~ResetAfterCheck() { resetSampling(recogniser); }
    } reset{*this};
    rm->checking(dir);
}

void direction::superwhile() {
    sampleStroke(*this, glm::vec2(Pointer::of(world()).position()));
}

void direction::Notedir(int a) {
    appendCode(*this, a);
}

void direction::stringmatch(std::string dir) {
    game::stringmatch(*this, dir);
}

void direction::detection(std::string /*f*/) {
    pos->text = final;
    applyShapeName(*this);
}

void direction::live() {
    alive = true;
}

void direction::restore(float x, float y) {
    rx = x;
    ry = y;
}

void direction::restart() {
    world().loadScene(world().sceneIndex());
}

void direction::next(int /*nextl*/) {
    world().loadScene(level + 1);
}

void direction::reflect(Reflect<direction>& r) {
    r.summary("the stroke recogniser, \"mainscr\": turns the finger's stroke into direction codes and hands each finished stroke to the player's runner");
    // The sampling state is inherited from StrokeState; listed here in the behaviour's own order.
    using D = direction;
    r.field<std::string>("dir", &D::dir).note("the stroke being drawn, or the last finished one until the next touch-down")
        .field<float>("x", &D::x).unit("pixels", "where the finger went down")
        .field<float>("y", &D::y)
        .field<int>("dirr", &D::dirr).note("the last code added; 0 none yet")
        .field("level", &D::level)
        .field("pos", &D::pos).note("shows the best-fitting pattern when detection runs")
        .field("p", &D::p).note("shows the stroke at each lift-off")
        .field<bool>("start", &StrokeState::start)
        .field("alive", &D::alive).note("switched on: strokes are read")
        .field<std::string>("shapename", &D::shapename).note("the shape detection found")
        .field<float>("rx", &D::rx)
        .field<float>("ry", &D::ry)
        .field<float>("xaxis", &D::xaxis)
        .field<float>("yaxis", &D::yaxis)
        .field<int>("dis", &D::dis)
        .field<int>("max", &D::max)
        .field<std::string>("final", &D::final).note("the best-fitting pattern stringmatch found")
        .field<std::string>("s", &D::s)
        .field("shapes", &D::shapes).note("the shape list, built at start")
        .field("rm", &D::rm).required("the player's runner, handed each finished stroke");
    r.method("superwhile", &D::superwhile)
        .method("Notedir", &D::Notedir)
        .method("stringmatch", &D::stringmatch)
        .method("detection", &D::detection)
        .method("live", &D::live)
        .method("restart", &D::restart)
        .method("next", &D::next);
}

GLYPH_COMPONENT(direction);

}  // namespace glyph::game
