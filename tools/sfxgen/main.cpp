// sfxgen OUTDIR: writes every sound of the game into OUTDIR as WAV files, to listen to outside the
// game (which synthesises them itself as it runs).
#include "backend/sounds/sounds.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sfxgen OUTDIR\n";
        return 2;
    }
    try {
        glyph::sfx::write_all(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "sfxgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
