// The desktop's services (see platform.h); the phone's are in phone_platform.cpp.
#include "backend/sdl/platform.h"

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

} // namespace glyph::sdl::platform
