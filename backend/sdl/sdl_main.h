#pragma once
// Where SDL needs to own the program's entry (a phone: the app's activity loads the game as a
// library and calls SDL_main), this renames main() for it; on a desktop it changes nothing.
#include <SDL2/SDL_main.h>
