#pragma once
// What one frame draws, as plain data. The scene adapter fills a RenderList from the camera, mesh,
// sprite, line, particle and UI components; a renderer draws it. Nothing here knows about GL.
//
// World: +x right, +y up, +z forward (left-handed, as the scene's transforms are). A camera with
// rotation q looks along q * +z with q * +y up and q * +x to the right of the screen.
// Colours are linear 0 ... 1; alpha below 1 on a mesh makes it see-through.
//
// Draw order: opaque meshes with the sky behind them, blob shadows, see-through meshes (far to
// near), lines, sprites and particles (far to near), all fogged; then the UI items in list order.
//
// UI: items are in pixels of a screen `ui.width` x `ui.height` with the origin at the bottom-left;
// that screen is stretched over the whole window (the design canvas is 1080 x 1920 portrait).
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace glyph {

struct CameraView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    glm::vec3 skyTop{0.33f, 0.62f, 0.95f};      // straight up
    glm::vec3 skyHorizon{0.80f, 0.92f, 1.0f};   // at and below the horizon (the clear colour)
};

struct Lighting {
    glm::vec3 sunDirection{0.35f, -0.8f, 0.45f};  // the way the light travels
    glm::vec3 sunColor{0.64f, 0.62f, 0.55f};
    glm::vec3 ambient{0.50f, 0.54f, 0.62f};        // added to every face; brighter on faces up
    glm::vec3 fogColor{0.80f, 0.92f, 1.0f};
    float fogStart = 60.0f;                         // metres from the camera; no fog when
    float fogEnd = 220.0f;                          // fogEnd <= fogStart
};

struct MeshDraw {
    std::string mesh;  // a MeshLibrary name
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec3 emission{0.0f};  // added after lighting: glows without light
};

// A textured quad in the object's local x-y plane, centred, `size` units wide and tall before the
// model matrix; seen the right way round from its -z side (a camera looking along the object's
// forward). Drawn from both sides.
struct SpriteDraw {
    std::string picture;  // a PictureLibrary name
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f};
};

// A strip through world points, `width` units wide, turned towards the camera.
struct LineDraw {
    std::vector<glm::vec3> points;
    float width = 0.1f;
    glm::vec4 color{1.0f};
};

// A soft round billboard, `size` units across.
struct ParticleDraw {
    glm::vec3 position{0.0f};
    float size = 0.5f;
    glm::vec4 color{1.0f};
};

// A soft dark disc on the ground at `position` (lying flat, centred there).
struct ShadowDraw {
    glm::vec3 position{0.0f};
    float radius = 0.5f;
};

struct PixelRect {
    float x = 0.0f, y = 0.0f;  // bottom-left corner
    float width = 0.0f, height = 0.0f;
};

struct UiPanel {
    PixelRect rect;
    glm::vec4 color{1.0f};
    std::string picture;  // empty: a plain colour; else stretched over the rect, times the colour
    float cornerRadius = 0.0f;
};

enum class TextAlign { Left, Centre, Right };

// UTF-8 text laid out inside `rect` and never drawn outside it. Lines break at '\n', and at
// spaces when `wrap` is on; the block of lines is centred vertically.
struct UiText {
    std::string text;
    PixelRect rect;
    float size = 48.0f;  // font size (em) in pixels of the UI screen
    glm::vec4 color{1.0f};
    TextAlign align = TextAlign::Left;
    bool bold = false;
    bool wrap = false;
    bool keepEnd = false;  // a line wider than the rect shows its end (a field being typed into)
    bool fit = false;      // one line that shrinks, then ends in an ellipsis, to stay in the rect (names)
};

using UiItem = std::variant<UiPanel, UiText>;

struct UiLayer {
    float width = 1080.0f;
    float height = 1920.0f;
    std::vector<UiItem> items;  // drawn in this order, later on top
};

struct RenderList {
    CameraView camera;
    Lighting lighting;
    std::vector<MeshDraw> meshes;
    std::vector<SpriteDraw> sprites;
    std::vector<LineDraw> lines;
    std::vector<ParticleDraw> particles;
    std::vector<ShadowDraw> shadows;
    UiLayer ui;

    // Empties the draw lists, keeping camera, lighting and the UI screen size (and the capacity).
    void clearDraws() {
        meshes.clear();
        sprites.clear();
        lines.clear();
        particles.clear();
        shadows.clear();
        ui.items.clear();
    }
};

} // namespace glyph
