// The desktop's services (see platform.h); the phone's are in phone_platform.cpp.
#include "backend/sdl/platform.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "backend/sdl/device_services.h"
#include "backend/sdl/system_fonts.h"
#include "engine/services/prefs_store.h"

namespace glyph::sdl::platform {

const char* name() { return "desktop"; }
std::string preferencePath() { return PrefsStore::defaultPath(); }
bool packagedAssets() { return false; }
bool mouseDrivesPointer() { return true; }
std::shared_ptr<Vibration> vibration() { return std::make_shared<SdlVibration>(); }
std::shared_ptr<WebPage> webPage() { return std::make_shared<SdlWebPage>(); }
FontFallback fontFallback() { return systemFontWith; }

void returnLargeBlocks() {
#if defined(__GLIBC__)
    // glibc maps a block of 128 KiB or more on its own and unmaps it when freed, but raises that
    // line to the largest such block freed so far: after the first music loop or driver texture
    // is let go, every later block up to its size stays in the heap once freed. The line stays
    // put here; the heap's free top is given back only past 4 MiB, as it would be once the line
    // had risen, so a frame's scratch that comes and goes at the top does not go to the system
    // and back every frame.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void returnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace glyph::sdl::platform
