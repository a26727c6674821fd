/*
 * Draws the program's icon from a single list of shapes, given in grid units and ordered from back
 * to front. The list feeds three outputs: an SVG text, an RGBA picture at a chosen size, and the
 * two Android launcher layers. The texts describe each shape as path data, while the picture tests
 * sample points against the same shapes with its own geometry, so a new kind of shape has to be
 * added to both. The SVG and the picture are cut to a rounded square; the launcher layers are not,
 * because the launcher cuts them itself.
 */
#include "tools/icongen/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace glyph::icon {

namespace {

// The buffer holds exactly "#", six digits and the closing zero. The mask keeps it that way by
// dropping anything above 24 bits.
std::string hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// Rounds to two decimals and lets the stream leave off trailing zeros: 48.64 stays "48.64" and
// 22.0 becomes "22".
std::string number(double v) {
    std::ostringstream out;
    out << std::round(v * 100) / 100;
    return out.str();
}

// Built by appending: g++ 12 warns falsely (-Wrestrict) about a literal plus a string here.
std::string pathData(const Shape& s) {
    std::string d;
    // A circle becomes two half arcs, because an SVG arc that ends where it starts draws nothing.
    // With centre 198,104 and radius 17 the path starts at 181,104, goes 34 across and then 34
    // back.
    if (s.kind == Shape::Circle) {
        const Point c = s.points.front();
        const std::string r = number(s.size);
        d += "M";
        d += number(c.x - s.size);
        d += ",";
        d += number(c.y);
        for (double across : {2 * s.size, -2 * s.size}) {
            d += " a";
            d += r;
            d += ",";
            d += r;
            d += " 0 1,0 ";
            d += number(across);
            d += ",0";
        }
        d += " Z";
        return d;
    }
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        d += i == 0 ? "M" : " L";
        d += number(s.points[i].x);
        d += ",";
        d += number(s.points[i].y);
    }
    // Only a polygon is closed. Closing a stroke would draw an extra line from its end back to its
    // start.
    if (s.kind == Shape::Polygon) d += " Z";
    return d;
}

// Runs clockwise from the end of the top left corner, in relative steps: top, right, bottom, left,
// with an arc after each side. The minus signs are written as text before the lengths, so side
// must not be negative: the corner may be at most half the grid.
std::string roundedSquare() {
    const std::string r = number(kCorner), side = number(kGrid - 2 * kCorner);
    std::string arc = " a";
    arc += r;
    arc += ",";
    arc += r;
    arc += " 0 0,1 ";
    std::string d;
    d += "M";
    d += r;
    d += ",0 h";
    d += side;
    d += arc;
    d += r;
    d += ",";
    d += r;
    d += " v";
    d += side;
    d += arc;
    d += "-";
    d += r;
    d += ",";
    d += r;
    d += " h-";
    d += side;
    d += arc;
    d += "-";
    d += r;
    d += ",-";
    d += r;
    d += " v-";
    d += side;
    d += arc;
    d += r;
    d += ",-";
    d += r;
    d += " Z";
    return d;
}

// Counts the edges crossed by a line running right from the point; an odd count means inside. From
// within a box only the right side is crossed, giving one flip. The strict comparison of both ends
// skips level edges, which would divide by zero, and counts a corner shared by two edges once.
bool inPolygon(const std::vector<Point>& p, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) inside = !inside;
    return inside;
}

// Clamping t keeps the nearest point on the segment. From 0,0 to 10,0 the point 13,4 gives t =
// 1.3, cut to 1, and a distance of 5. The ends must differ, since their squared distance is the
// divisor.
double segmentDistance(Point a, Point b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

bool covers(const Shape& s, double x, double y) {
    switch (s.kind) {
    case Shape::Polygon: return inPolygon(s.points, x, y);
    case Shape::Circle: return std::hypot(x - s.points[0].x, y - s.points[0].y) <= s.size;
    case Shape::Stroke:
        // A point within half the width of some segment is covered, which rounds the ends and
        // joints just as the round caps and joins in the path outputs do.
        for (std::size_t i = 1; i < s.points.size(); ++i)
            if (segmentDistance(s.points[i - 1], s.points[i], x, y) <= s.size / 2) return true;
        return false;
    }
    return false;
}

bool inRoundedSquare(double x, double y) {
    const double cx = std::clamp(x, kCorner, kGrid - kCorner), cy = std::clamp(y, kCorner, kGrid - kCorner);
    return x >= 0 && y >= 0 && x <= kGrid && y <= kGrid && std::hypot(x - cx, y - cy) <= kCorner;
}

Shape box(double x0, double y0, double x1, double y1, std::uint32_t rgb) {
    return {Shape::Polygon, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0, rgb};
}

} // namespace

// Built on the first call and then shared by reference, which matters because pixels asks for it
// at each sample. The order is the painting order, so a shape put earlier in the list can be
// hidden by later ones.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> list = [] {
        std::vector<Shape> s;
        s.push_back(box(0, 0, kGrid, kGrid, 0x43BFF0));                                          // sky
        s.push_back(box(0, 150, kGrid, kGrid, 0x5BC95A));                                        // grass
        s.push_back({Shape::Polygon, {{104, 150}, {152, 150}, {240, 256}, {16, 256}}, 0, 0xF0904A});   // the track
        s.push_back({Shape::Polygon, {{119, 150}, {122, 150}, {90, 256}, {80, 256}}, 0, 0xFFF4E6});    // lane lines
        s.push_back({Shape::Polygon, {{134, 150}, {137, 150}, {176, 256}, {166, 256}}, 0, 0xFFF4E6});
        // The finger's stroke, a shadow under it, and the fingertip where it ends.
        const std::vector<Point> stroke{{58, 112}, {94, 70}, {128, 112}, {164, 70}, {198, 104}};
        std::vector<Point> shadow;
        for (const Point& p : stroke) shadow.push_back({p.x + 4, p.y + 6});
        s.push_back({Shape::Stroke, shadow, 22, 0x2A6F97, true});
        s.push_back({Shape::Stroke, stroke, 22, 0xFFD93B, true});
        // Both circles sit on the stroke's last point, written out again here; if the stroke's end
        // moves, they have to be moved too.
        s.push_back({Shape::Circle, {{198, 104}}, 17, 0xFFFFFF, true});
        s.push_back({Shape::Circle, {{198, 104}}, 9, 0xFFD93B, true});
        return s;
    }();
    return list;
}

std::string svg() {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                      "  <title>Glyphrun</title>\n"
                      "  <clipPath id=\"square\"><path d=\"" + roundedSquare() + "\"/></clipPath>\n"
                      "  <g clip-path=\"url(#square)\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const Shape& s : shapes()) {
        // A stroke needs fill="none", or the area between its bends would be filled as well.
        if (s.kind == Shape::Stroke)
            out += "    <path d=\"" + pathData(s) + "\" fill=\"none\" stroke=\"" + hex(s.rgb) + "\" stroke-width=\"" + number(s.size) + "\"/>\n";
        else
            out += "    <path d=\"" + pathData(s) + "\" fill=\"" + hex(s.rgb) + "\"/>\n";
    }
    return out + "  </g>\n</svg>\n";
}

// Returns four bytes a pixel, red, green, blue and alpha, row by row from the top. The size must
// be above zero.
std::vector<std::uint8_t> pixels(int size) {
    constexpr int kSamples = 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
    const double scale = kGrid / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples lie at the centres of a 4 by 4 division of the pixel. At size 16 a
                    // pixel spans 16 grid units, so its first sample is 2 units in.
                    const double x = (px + (sx + 0.5) / kSamples) * scale, y = (py + (sy + 0.5) / kSamples) * scale;
                    if (!inRoundedSquare(x, y)) continue;
                    std::uint32_t rgb = 0;
                    for (const Shape& s : shapes())
                        if (covers(s, x, y)) rgb = s.rgb;   // the last shape on top wins
                    r += (rgb >> 16) & 0xFF;
                    g += (rgb >> 8) & 0xFF;
                    b += rgb & 0xFF;
                    covered += 1;
                }
            }
            std::uint8_t* p = &out[(static_cast<std::size_t>(py) * size + px) * 4];
            // Colour is averaged over the covered samples only, so an edge pixel keeps its full
            // colour and alpha alone tells the coverage: 8 of 16 samples give 128. A pixel with
            // none stays all zero and avoids the division.
            if (covered > 0) {
                p[0] = static_cast<std::uint8_t>(std::lround(r / covered));
                p[1] = static_cast<std::uint8_t>(std::lround(g / covered));
                p[2] = static_cast<std::uint8_t>(std::lround(b / covered));
            }
            p[3] = static_cast<std::uint8_t>(std::lround(255 * covered / (kSamples * kSamples)));
        }
    }
    return out;
}

std::string vectorDrawable(bool foreground) {
    // The launcher shows the middle 72 of 108 dp and may cut to a circle of 66 dp: the front
    // layer is shrunk into that circle about the grid's centre.
    const double scale = foreground ? 0.62 : 1.0;
    // Keeps the centre in place: at 0.62 the shift is 48.64, and 128 * 0.62 + 48.64 is 128 again.
    // The background has scale 1 and shift 0, so it fills the layer.
    const double shift = kGrid * (1 - scale) / 2;
    // The icon test compares this text byte for byte with the files kept in the Android project,
    // so even a changed space means writing those files anew.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<!-- Made by tools/icongen: the same shapes as the desktop icon. -->\n"
                      "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
                      "    android:width=\"108dp\" android:height=\"108dp\"\n"
                      "    android:viewportWidth=\"256\" android:viewportHeight=\"256\">\n"
                      "    <group android:translateX=\"" + number(shift) + "\" android:translateY=\"" + number(shift) +
                      "\" android:scaleX=\"" + number(scale) + "\" android:scaleY=\"" + number(scale) + "\">\n";
    for (const Shape& s : shapes()) {
        // Each shape goes into exactly one of the two layers, and keeps its place in the painting
        // order there.
        if (s.foreground != foreground) continue;
        if (s.kind == Shape::Stroke)
            out += "        <path android:pathData=\"" + pathData(s) + "\" android:strokeColor=\"" + hex(s.rgb) +
                   "\"\n            android:strokeWidth=\"" + number(s.size) +
                   "\" android:strokeLineCap=\"round\" android:strokeLineJoin=\"round\"/>\n";
        else
            out += "        <path android:pathData=\"" + pathData(s) + "\" android:fillColor=\"" + hex(s.rgb) + "\"/>\n";
    }
    return out + "    </group>\n</vector>\n";
}

} // namespace glyph::icon
