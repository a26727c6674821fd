#pragma once
// How much of the window's resolution the 3D pass gets (Renderer::setSceneScale), frame by frame.
// A software renderer (Mesa's llvmpipe) draws with the CPU, and a large screen can cost it more
// than a frame's time: then the 3D pass is drawn smaller and stretched, just enough to keep the
// frames on time, and brought back up as soon as there is time to spare. Where even the lowest
// scale is no faster than the full size (stretching it over a large window costs what its pixels
// saved), the full size comes back and stays a while. The UI and its text stay at full
// resolution whatever the scale.
//
//   RenderScale scale = RenderScale::fromSettings(assets, 1.0 / 60);
//   ... each frame: renderer.setSceneScale(scale.scale()); draw, present;
//                   scale.frameTook(seconds the frame kept the game busy);
//
// The settings file's "renderScale" is "auto" (the default: on a software renderer the scale
// follows the frame time, from 1 down to kLowest; a graphics card keeps the full resolution) or
// a fixed number from 0.25 to 1 (1: always the full resolution).
//
// Its "multisampling" says how many samples a pixel of the 3D pass gets for smooth polygon edges
// (Renderer::setSceneSamples): "auto" (the default: kGraphicsCardSamples on a graphics card,
// none on a software renderer, where four samples cost about four times the drawing) or a count
// from 0 to 16 (0 or 1: none).
#include <string>

namespace glyph::sdl {

class RenderScale {
public:
    static constexpr float kLowest = 0.5f;   // below this the picture turns to mush
    static constexpr float kStep = 0.05f;    // the scale moves in whole steps

    // A scale that follows the frame time, for frames due every `frameInterval` seconds.
    explicit RenderScale(double frameInterval);
    // A fixed scale.
    static RenderScale fixed(float scale);
    // What the settings file in `assetsDir` asks for ("auto" when it says nothing or cannot be
    // read; a wrong value is named in the log and taken as "auto").
    static RenderScale fromSettings(const std::string& assetsDir, double frameInterval, bool softwareRenderer);

    float scale() const { return scale_; }
    bool followsFrameTime() const { return dynamic_; }
    // Tells how long the last frame kept the game busy (its work, not the wait for its turn).
    void frameTook(double seconds);

private:
    double budget_ = 1.0 / 60;
    bool dynamic_ = true;
    float scale_ = 1.0f;
    double smoothed_ = 0;        // the frames' busy time, smoothed
    int sinceChange_ = 0;        // frames since the scale last moved
    int spare_ = 0;              // frames in a row with time to spare
    double measured_ = 0;        // the frames' busy time over a longer stretch, at this scale
    double atFull_ = 0;          // the same at the full size, when last measured there (0: never)
    int holdFull_ = 0;           // frames the full size stays, after a lower scale was no faster
};

inline constexpr int kGraphicsCardSamples = 4;

// The samples the settings file in `assetsDir` asks for ("auto" when it says nothing or cannot be
// read; a wrong value is named in the log and taken as "auto").
int sceneSamplesFromSettings(const std::string& assetsDir, bool softwareRenderer);

} // namespace glyph::sdl
