// The floor under the game's memory figure: the game's own window (the same SDL video setup, GL
// context and driver) cleared and shown for a while, with nothing of the game in it. Prints the
// peak resident memory (VmHWM) in kB, for bench/window_figures to subtract from the game's.
//
//   bare_window [SECONDS]      (default 5)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include "backend/sdl/window.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (SDL_Init(0) != 0) return 1;
    {
        glyph::sdl::Window window{glyph::sdl::WindowOptions{}};
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0;; ++frame) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {}
            const glm::ivec2 size = window.drawableSize();
            glViewport(0, 0, size.x, size.y);
            glClearColor(0.2f, 0.4f, 0.7f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            window.present();
            SDL_Delay(16);   // about the game's pace: a virtual display does not wait for vsync
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
        }
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) std::cout << line << "\n";
    SDL_Quit();
    return 0;
}
