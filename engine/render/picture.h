#pragma once
// Pictures: RGBA images by name, for sprites and UI rectangles. The game fills the library (each
// sign shape's picture is drawn from its stroke pattern and registered under the sign's tag); the
// renderer uploads each picture once and again only when its version changes.
//
//   Picture          width x height RGBA, 8 bits a channel, straight (not premultiplied) alpha.
//                    Rows run from the bottom up: pixel (0, 0) is the bottom-left corner, the same
//                    origin as the UI and the pointer.
//   drawPolyline()   paints an antialiased thick polyline with round joins and caps over a picture.
//   fitToPicture()   scales points of any extent into a picture, centred, keeping their aspect.
//   PictureLibrary   add / find by name, like MeshLibrary. A picture the game can draw again at
//                    any time is added as the way to draw it: its pixels are made each time a
//                    renderer uploads it and let go after, so they are not kept twice.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace glyph {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    static Picture filled(int width, int height, glm::vec4 color);
    bool empty() const { return width <= 0 || height <= 0; }
    // Colour at a pixel in 0 ... 1; (0, 0) is the bottom-left. Outside the picture: all zero.
    glm::vec4 pixel(int x, int y) const;
};

// Points are in pixels, origin bottom-left; `width` is the stroke's full thickness in pixels.
// A single point paints a dot. The stroke is composited over what the picture holds.
void drawPolyline(Picture& picture, std::span<const glm::vec2> points, float width, glm::vec4 color);

// Maps `points` into a width x height picture, leaving `margin` pixels free on every side.
// y keeps pointing up. A single point, or points on one spot, lands in the centre.
std::vector<glm::vec2> fitToPicture(std::span<const glm::vec2> points, int width, int height, float margin);

class PictureLibrary {
public:
    struct Entry {
        Picture picture;                 // empty for a picture added as the way to draw it
        std::function<Picture()> draw;   // that way; empty for a picture added as pixels
        std::uint64_t version = 0;       // grows on every add() under this name

        bool empty() const { return !draw && picture.empty(); }
        // The pixels: those kept, or drawn now into `drawn`.
        const Picture& pixels(Picture& drawn) const;
    };

    void add(const std::string& name, Picture picture);
    // `draw` must give the same picture (not an empty one) every time it is called.
    void add(const std::string& name, std::function<Picture()> draw);
    const Entry* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }

private:
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t nextVersion_ = 1;
};

} // namespace glyph
