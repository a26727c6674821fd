/*
 * Paints two square badges in code, with no image file behind them, and registers them by name for
 * the renderer to look up. Each painter starts from a fully transparent picture and lays discs and
 * strokes over it, so call order is depth order: later shapes hide earlier ones. Positions and
 * radii are fractions of the side, so the design scales with `size`. Row 0 is the bottom when
 * drawn, so positive y offsets go up.
 */
#include "backend/sdl/pole_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace glyph::sdl {

namespace {

// Paints a disc (antialiased over one pixel) over the picture; `centre` and `radius` in pixels.
void fillDisc(Picture& picture, glm::vec2 centre, float radius, glm::vec4 colour) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Measured from the pixel's centre, cover falls from 1 to 0 across the edge: with
            // radius 10, distance 9.5 gives 1, 10 gives 0.5 and 10.5 gives 0.
            const float cover = std::clamp(radius - glm::distance(p, centre) + 0.5f, 0.0f, 1.0f) * colour.a;
            if (cover <= 0) continue;
            std::uint8_t* texel = &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
            const float under = texel[3] / 255.0f;
            const float alpha = cover + under * (1 - cover);
            for (int k = 0; k < 3; ++k) {
                const float was = texel[k] / 255.0f;
                // Colours are stored unpremultiplied, hence the division by alpha; the renderer
                // premultiplies at upload, and doing it here too would darken soft edges.
                const float mixed = alpha > 0 ? (colour[k] * cover + was * under * (1 - cover)) / alpha : 0;
                texel[k] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255));
            }
            texel[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
}

}  // namespace

Picture poleCoinsPicture(int size) {
    Picture p = Picture::filled(size, size, glm::vec4(0));
    const float s = static_cast<float>(size);
    const glm::vec2 c(s * 0.5f);
    fillDisc(p, c, s * 0.47f, {0.78f, 0.52f, 0.02f, 1});
    fillDisc(p, c, s * 0.40f, {1.0f, 0.80f, 0.12f, 1});
    fillDisc(p, c + glm::vec2(-s * 0.1f, s * 0.1f), s * 0.16f, {1.0f, 0.92f, 0.55f, 0.6f});
    // A five-pointed star in the middle.
    std::array<glm::vec2, 11> star;
    for (int i = 0; i < 11; ++i) {
        // Each step turns 144 degrees (90, 234, 18, 162, 306, then 90 again), skipping a corner so
        // the strokes cross into a star, not a pentagon.
        const float angle = glm::half_pi<float>() + static_cast<float>(i) * glm::two_pi<float>() * 2.0f / 5.0f;
        star[static_cast<size_t>(i)] = c + s * 0.24f * glm::vec2(std::cos(angle), std::sin(angle));
    }
    drawPolyline(p, star, s * 0.06f, {0.72f, 0.45f, 0.0f, 1});
    return p;
}

Picture poleSkullPicture(int size) {
    Picture p = Picture::filled(size, size, glm::vec4(0));
    const float s = static_cast<float>(size);
    const glm::vec2 c(s * 0.5f);
    const glm::vec4 bone{0.97f, 0.96f, 0.9f, 1}, dark{0.16f, 0.08f, 0.24f, 1};
    fillDisc(p, c, s * 0.49f, dark);
    fillDisc(p, c + glm::vec2(0, s * 0.07f), s * 0.29f, bone);                 // the cranium
    // The discs overlap one another and the cranium, leaving no gap.
    for (float dx : {-0.1f, 0.0f, 0.1f}) fillDisc(p, c + glm::vec2(s * dx, -s * 0.2f), s * 0.085f, bone);   // the jaw
    fillDisc(p, c + glm::vec2(-s * 0.11f, s * 0.05f), s * 0.085f, dark);      // the eyes
    fillDisc(p, c + glm::vec2(s * 0.11f, s * 0.05f), s * 0.085f, dark);
    const std::array<glm::vec2, 3> nose{c + glm::vec2(-s * 0.03f, -s * 0.1f), c + glm::vec2(0, -s * 0.04f),
                                        c + glm::vec2(s * 0.03f, -s * 0.1f)};
    drawPolyline(p, nose, s * 0.035f, dark);
    return p;
}

void addPolePictures(PictureLibrary& library) {
    // A name missing from the library is drawn as plain white.
    library.add("pole coins", [] { return poleCoinsPicture(); });
    library.add("pole skull", [] { return poleSkullPicture(); });
}

}  // namespace glyph::sdl
