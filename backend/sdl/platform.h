#pragma once
// What differs between the desktop build and the phone's, chosen when the game is built
// (-DGLYPH_ANDROID_LAYOUT=ON builds the phone's): exactly one of desktop_platform.cpp and
// phone_platform.cpp is compiled.
//
//                       desktop                              phone
//   progress            $XDG_DATA_HOME/glyphrun/prefs.db     the app's own storage (SDL's pref path)
//   assets              found next to the program            packed into the app
//   pointer             the mouse and the first finger       the first finger only
//   vibration           the first haptic device that rumbles the phone's vibrator
//   web page            the desktop's browser                the phone's browser (web addresses)
//   letters DejaVu lacks  a fallback font found by fontconfig  DejaVu's box
//   freed large blocks  back to the system at once (glibc)   as the phone's C library does
#include <memory>
#include <string>

#include "backend/sdl/text.h"
#include "engine/services/device.h"

namespace glyph::sdl::platform {

const char* name();                  // "desktop" or "phone"
std::string preferencePath();        // the preference store's file
bool packagedAssets();               // the assets come packed into the app
bool mouseDrivesPointer();           // false: mouse events (real or made up from touches) are ignored
std::shared_ptr<Vibration> vibration();
std::shared_ptr<WebPage> webPage();
FontFallback fontFallback();          // empty: no fallback
// Has the C library give blocks of 128 KiB and more back to the system as they are freed; call
// first thing in main, before anything large is allocated.
void returnLargeBlocks();
// Has the C library give the system back the free memory between the blocks still in use (a
// scene's load frees the last scene's objects, and the GL driver its compiles); the pages come
// back, zeroed, when they are wanted again. A millisecond or so.
void returnFreePages();

} // namespace glyph::sdl::platform
