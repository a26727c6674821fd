// icongen OUTDIR: writes the game's icon into OUTDIR: glyphrun.svg, NxN.png at the desktop's
// usual sizes, and the phone's two launcher layers (android/). Run by the build.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tools/icongen/icon.h"

namespace {

// A file that cannot be opened also ends in the throw: the failed open marks the stream bad, and
// the insertion then does nothing.
void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: icongen OUTDIR\n";
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        // Makes OUTDIR too, as the parent, and accepts folders that already exist; neither writer
        // below creates folders.
        std::filesystem::create_directories(out / "android");
        write(out / "glyphrun.svg", glyph::icon::svg());
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const auto rgba = glyph::icon::pixels(size);
            const std::string file = (out / (std::to_string(size) + "x" + std::to_string(size) + ".png")).string();
            // The last argument is the bytes from one row to the next, four a pixel: 64 for size
            // 16. Failure comes back as 0, not as an exception, so it is turned into one here.
            if (!stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4)) throw std::runtime_error("cannot write " + file);
        }
        write(out / "android" / "ic_launcher_background.xml", glyph::icon::vectorDrawable(false));
        write(out / "android" / "ic_launcher_foreground.xml", glyph::icon::vectorDrawable(true));
    } catch (const std::exception& e) {
        // Files written before the failure stay in OUTDIR.
        std::cerr << "icongen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
