/*
 * Opens the stage step by step and hands it back even when a step fails, so a caller checks
 * ready() before shoot(), which uses the renderer and window unguarded. The expected pixel of a
 * world point is worked out from the camera's axes alone.
 */
#include "gl_stage.h"

#include <SDL.h>
#include <cmath>

namespace glyph::sdl {

std::unique_ptr<GlStage> GlStage::open() {
    auto stage = std::make_unique<GlStage>();
    stage->display = std::make_unique<VirtualDisplay>();
    // Returned without a message: problem is filled only by an exception below.
    if (!stage->display->ready()) return stage;
    try {
        stage->window = std::make_unique<Window>();
        SDL_PumpEvents();
        stage->meshes = std::make_unique<MeshLibrary>();
        stage->pictures = std::make_unique<PictureLibrary>();
        stage->renderer = std::make_unique<Renderer>(*stage->meshes, *stage->pictures);
    } catch (const std::exception& e) {
        stage->problem = e.what();
    }
    return stage;
}

Picture GlStage::shoot(const RenderList& list) {
    renderer->draw(list, window->drawableSize());
    Picture shot = captureFrame(window->drawableSize());
    window->present();
    return shot;
}

glm::ivec2 projectToWindow(const CameraView& camera, glm::vec3 point, glm::ivec2 windowSize) {
    const glm::vec3 d = point - camera.position;
    const glm::vec3 right = camera.rotation * glm::vec3(1, 0, 0), up = camera.rotation * glm::vec3(0, 1, 0),
                    forward = camera.rotation * glm::vec3(0, 0, 1);
    const glm::vec2 size(windowSize);
    const float t = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float z = glm::dot(d, forward);
    // A point straight ahead gives 0, 0, the middle of the window. z must be above 0, since a
    // point behind the camera comes out mirrored.
    const glm::vec2 ndc(glm::dot(d, right) / (z * t * size.x / size.y), glm::dot(d, up) / (z * t));
    return glm::ivec2((ndc * 0.5f + 0.5f) * size);
}

} // namespace glyph::sdl
