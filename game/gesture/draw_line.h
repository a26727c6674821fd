#pragma once
// The finger trail: a line that follows the finger from touch-down and vanishes at lift-off.
// Purely visual; the judged stroke comes from `direction`, which samples the pointer itself.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/components.h"

namespace glyph::game {

class DrawLine : public Behaviour {
public:
    Ref<GameObject> linePrefab;            // the trail template, with a two-point line renderer
    Ref<GameObject> currentLine;           // the trail of the stroke in progress
    Ref<LineRenderer> lineRenderer;        // the line renderer of `currentLine`
    std::vector<glm::vec2> fingerPositions;  // points of the stroke in progress, world units
    Ref<Camera> cam;                       // turns the pointer's screen position into a world one

    void update() override;

    void CreateLine();
    void UpdateLine(glm::vec2 newFingerPos);

    static void reflect(Reflect<DrawLine>& r);

private:
    glm::vec2 fingerPosition() const;
    void removeLine();   // removes `currentLine`, if there is one
};

}  // namespace glyph::game
