#include "game/gesture/draw_line.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"

namespace glyph::game {

namespace {

constexpr float kMinPointSpacing = 0.1f;   // world units between two recorded trail points

// The world point under a screen pixel as `camera` sees it, on the plane z = 0 where the trail
// lies (the camera looks along its +z, x right, y up). A camera looking along that plane gives
// the point at its near clip distance instead.
glm::vec3 screenToWorld(const Camera& camera, const Screen& screen, glm::vec2 pixel) {
    const float width = static_cast<float>(screen.width > 0 ? screen.width : 1);
    const float height = static_cast<float>(screen.height > 0 ? screen.height : 1);
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const glm::vec2 ndc = pixel / glm::vec2(width, height) * 2.0f - 1.0f;
    const glm::vec3 local{ndc.x * tanHalf * width / height, ndc.y * tanHalf, 1.0f};

    const Transform& eye = camera.gameObject().transform();
    const glm::vec3 origin = eye.position();
    const glm::vec3 ray = eye.rotation() * local;
    if (std::abs(ray.z) > 1e-6f) {
        const float along = -origin.z / ray.z;
        if (along > 0) return origin + ray * along;
    }
    return origin + ray * camera.nearClip;
}

}  // namespace

glm::vec2 DrawLine::fingerPosition() const {
    const Screen* screen = world().tryService<Screen>();
    const glm::vec3 p = screenToWorld(*cam, screen ? *screen : Screen{},
                                      glm::vec2(Pointer::of(world()).position()));
    return {p.x, p.y};
}

void DrawLine::update() {
    const Pointer& pointer = Pointer::of(world());
    // Released while held: the finger was lifted and put down again since the last frame. The
    // old trail goes before the new one starts; removed after it, the new trail would vanish at
    // once and the old one stay on screen.
    const bool liftedAndDownAgain = pointer.released() && pointer.held();
    if (liftedAndDownAgain) removeLine();
    if (pointer.pressed()) CreateLine();
    // A finger already down when this behaviour started has no first point: nothing is drawn.
    if (pointer.held() && !fingerPositions.empty()) {
        const glm::vec2 finger = fingerPosition();
        if (glm::distance(finger, fingerPositions.back()) > kMinPointSpacing) UpdateLine(finger);
    }
    if (pointer.released() && !liftedAndDownAgain) removeLine();
}

void DrawLine::removeLine() {
    if (currentLine) world().remove(*currentLine);
}

void DrawLine::CreateLine() {
    GameObject& line = world().spawn(*linePrefab, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    currentLine = line.self();
    lineRenderer = line.ref<LineRenderer>();
    fingerPositions.clear();
    fingerPositions.push_back(fingerPosition());
    fingerPositions.push_back(fingerPosition());
    auto& points = lineRenderer->points;
    if (points.size() < 2) points.resize(2);
    points[0] = glm::vec3(fingerPositions[0], 0.0f);
    points[1] = glm::vec3(fingerPositions[1], 0.0f);
}

void DrawLine::UpdateLine(glm::vec2 newFingerPos) {
    fingerPositions.push_back(newFingerPos);
    lineRenderer->points.push_back(glm::vec3(newFingerPos, 0.0f));
}

void DrawLine::reflect(Reflect<DrawLine>& r) {
    r.summary("the finger trail: draws the stroke in progress as a line");
    r.field("linePrefab", &DrawLine::linePrefab).required("the trail template, with a two-point line renderer")
        .field("currentLine", &DrawLine::currentLine).note("the trail of the stroke in progress")
        .field("lineRenderer", &DrawLine::lineRenderer)
        .field("fingerPositions", &DrawLine::fingerPositions).note("the points of the stroke in progress, in world units")
        .field("cam", &DrawLine::cam).required("turns the pointer's screen position into a world one")
        .method("CreateLine", &DrawLine::CreateLine);
}

GLYPH_COMPONENT(DrawLine);

}  // namespace glyph::game
