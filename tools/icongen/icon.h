#pragma once
// The game's icon, drawn once as a few flat shapes on a 256 x 256 grid (y down) and written
// out every way it is needed: an SVG for desktops, PNGs at the usual sizes (rasterised here,
// 4 x 4 samples a pixel), and the two layers of a phone's adaptive launcher icon as vector
// drawables. The picture: a running track under a blue sky, and a yellow finger stroke drawn
// across it, ending at the fingertip.
#include <cstdint>
#include <string>
#include <vector>

namespace glyph::icon {

struct Point {
    double x, y;
};

struct Shape {
    enum Kind { Polygon, Stroke, Circle } kind;
    std::vector<Point> points;   // Polygon: corners; Stroke: the line; Circle: the centre
    double size = 0;             // Stroke: width; Circle: radius
    std::uint32_t rgb;           // 0xRRGGBB
    bool foreground = false;     // the adaptive icon's front layer
};

constexpr double kGrid = 256;
constexpr double kCorner = 56;   // the desktop icon's rounded corners

const std::vector<Shape>& shapes();

std::string svg();
// RGBA, rows top first; outside the rounded square is transparent.
std::vector<std::uint8_t> pixels(int size);
// An Android vector drawable of one layer: the background fills the whole 108 dp square, the
// foreground sits inside the launcher's safe circle.
std::string vectorDrawable(bool foreground);

} // namespace glyph::icon
