#pragma once
// Draws a RenderList with OpenGL ES 3.0: a sky gradient, flat-shaded meshes lit by one sun plus
// ambient, distance fog, blob shadows, sprites, lines, particles, then the UI (rounded rectangles,
// pictures, text) in an orthographic pass over the whole window.
//
//   Window window;
//   MeshLibrary meshes; PictureLibrary pictures;     // owned by the game, outlive the renderer
//   Renderer renderer(meshes, pictures);             // needs the window's context current
//   renderer.draw(list, window.drawableSize());
//   Picture shot = captureFrame(window.drawableSize());   // before present(), if wanted
//   window.present();
//
// The 3D pass (sky, meshes, shadows, lines, sprites, particles) can be drawn at a fraction of the
// window's resolution and stretched over it (setSceneScale), where the frame would take too long
// at full size (a software renderer on a large screen); the UI and its text are always drawn at
// the window's own resolution, on top. The 3D pass can be multisampled too (setSceneSamples): it
// is then drawn into multisampled buffers of its own and averaged into the window; the window's
// own surface and the UI never are (the UI's edges are smoothed in its shader).
//
// Meshes and pictures are uploaded on first use and again only when their library version
// changes. A mesh name the library does not know is skipped, a missing picture is drawn as plain
// colour; both are named once on stderr and listed in lastFrame().
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "backend/sdl/text.h"
#include "engine/render/mesh_library.h"
#include "engine/render/picture.h"
#include "engine/render/render_list.h"

namespace glyph::sdl {

struct FrameStats {
    int meshes = 0;              // mesh draws made
    std::size_t triangles = 0;   // in those meshes
    int sprites = 0;
    int particles = 0;
    int uiItems = 0;
    std::vector<std::string> missingMeshes;    // names asked for this frame but not in the library
    std::vector<std::string> missingPictures;
};

class Renderer {
public:
    // Throws std::runtime_error when a shader does not build or a font cannot be read. The glyph
    // atlas can come ready made (read and prepared on another thread while the window opened);
    // without one the renderer reads the fonts itself.
    Renderer(const MeshLibrary& meshes, const PictureLibrary& pictures, std::unique_ptr<FontAtlas> font = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw(const RenderList& list, glm::ivec2 drawableSize);
    const FrameStats& lastFrame() const;

    // The 3D pass's size as a fraction of the window's on each side, from 0.25 to 1 (the whole
    // resolution, drawn straight into the window, which is the default).
    void setSceneScale(float scale);
    float sceneScale() const;
    // The size the 3D pass was drawn at in the last frame, in pixels.
    glm::ivec2 lastSceneSize() const;
    // Samples a pixel of the 3D pass for smooth polygon edges: 0 (the default) or 1 for none,
    // else as many as the driver allows (needs the context current). Where the driver cannot
    // draw them, the 3D pass goes on without (said once on stderr).
    void setSceneSamples(int samples);
    // The samples the 3D pass was drawn with in the last frame (0: not multisampled).
    int sceneSamples() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads the frame drawn so far (call it before Window::present). Rows run bottom-up, as in Picture.
Picture captureFrame(glm::ivec2 size);
// Writes a PNG, top row first as image viewers expect; false when the file cannot be written.
bool savePng(const Picture& picture, const std::string& path);

} // namespace glyph::sdl
