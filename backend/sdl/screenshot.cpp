/*
 * Reads the current frame back from OpenGL as an RGBA picture, bottom row first, and writes such
 * pictures to PNG files, which begin with the top row.
 */
#include <algorithm>

#include <GLES3/gl3.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "backend/sdl/renderer.h"

namespace glyph::sdl {

Picture captureFrame(glm::ivec2 size) {
    Picture shot;
    // A negative side counts as 0, which leaves the picture empty and skips the read.
    shot.width = std::max(size.x, 0);
    shot.height = std::max(size.y, 0);
    shot.rgba.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 4);
    if (shot.rgba.empty()) return shot;
    // The buffer has no room for row padding: an alignment of 8 would stretch 12-byte rows (width
    // 3) to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, shot.rgba.data());
    // The window's alpha holds blending leftovers, not transparency.
    for (std::size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
    return shot;
}

bool savePng(const Picture& picture, const std::string& path) {
    if (picture.empty()) return false;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    std::vector<std::uint8_t> topFirst(picture.rgba.size());
    for (int row = 0; row < picture.height; ++row) {
        // With a height of 3, row 0 lands in row 2 and row 1 stays.
        std::copy_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * stride), stride,
                    topFirst.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(picture.height - 1 - row) * stride));
    }
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, topFirst.data(), static_cast<int>(stride)) != 0;
}

} // namespace glyph::sdl
