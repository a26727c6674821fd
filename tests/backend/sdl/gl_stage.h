#pragma once
// What every window test draws on: a display (Xvfb when there is no screen), a window with its
// GLES context, the mesh and picture libraries and the renderer, opened once per test suite.
#include <memory>
#include <string>

#include "backend/sdl/renderer.h"
#include "backend/sdl/virtual_display.h"
#include "backend/sdl/window.h"

namespace glyph::sdl {

struct GlStage {
    // Declared in the order they are made; they go in the reverse order.
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<Window> window;
    std::unique_ptr<MeshLibrary> meshes;
    std::unique_ptr<PictureLibrary> pictures;
    std::unique_ptr<Renderer> renderer;
    std::string problem;   // why the window or renderer could not be made

    static std::unique_ptr<GlStage> open();
    bool ready() const { return renderer != nullptr; }
    // Draws the list, reads the frame back and shows it.
    Picture shoot(const RenderList& list);
};

// Where a world point lands, in window pixels from the bottom-left, worked out from the camera's
// axes (not from the renderer's matrices).
glm::ivec2 projectToWindow(const CameraView& camera, glm::vec3 point, glm::ivec2 windowSize);

} // namespace glyph::sdl
