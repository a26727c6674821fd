// The phone's services (see platform.h); the desktop's are in desktop_platform.cpp.
#include "backend/sdl/platform.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "backend/sdl/device_services.h"
#include "engine/core/log.h"

namespace glyph::sdl::platform {

namespace {

// SDL lists the phone's own vibrator among the haptic devices under this name (its Android
// activity adds it when the app may vibrate); a game controller's rumble comes after it.
constexpr const char* kPhoneVibrator = "VIBRATOR_SERVICE";

class PhoneVibration : public Vibration {
public:
    ~PhoneVibration() override {
        if (haptic_) SDL_HapticClose(haptic_);
        if (tried_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }

    void vibrate() override {
        if (open()) SDL_HapticRumblePlay(haptic_, 1.0f, 250);   // the phone's own short, firm buzz
    }

private:
    bool open() {
        if (tried_) return haptic_ != nullptr;
        tried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
        int chosen = -1;
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            const char* device = SDL_HapticName(i);
            if (device && std::strcmp(device, kPhoneVibrator) == 0) chosen = i;
        }
        if (chosen < 0 && SDL_NumHaptics() > 0) chosen = 0;
        if (chosen >= 0) haptic_ = SDL_HapticOpen(chosen);
        if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
        if (!haptic_) Log::write("vibration: this phone has no vibrator the game may use");
        return haptic_ != nullptr;
    }

    SDL_Haptic* haptic_ = nullptr;
    bool tried_ = false;
};

// A page shipped inside the app cannot be shown by the phone's browser: a phone build names
// web addresses in settings.json.
class PhoneWebPage : public WebPage {
public:
    void open(const std::string& address) override {
        if (address.rfind("file:", 0) == 0) {
            Log::write("web page: " + address + " is inside the app, which the phone's browser cannot open; "
                       "name a web address in settings.json");
            return;
        }
        browser_.open(address);
    }

private:
    SdlWebPage browser_;
};

} // namespace

const char* name() { return "phone"; }

std::string preferencePath() {
    // The app's own storage, kept until the app is uninstalled; the store's folder if SDL has none.
    std::unique_ptr<char, decltype(&SDL_free)> folder(SDL_GetPrefPath("glyphrun", "glyphrun"), SDL_free);
    return std::string(folder ? folder.get() : "") + "prefs.db";
}

bool packagedAssets() { return true; }
bool mouseDrivesPointer() { return false; }
std::shared_ptr<Vibration> vibration() { return std::make_shared<PhoneVibration>(); }
std::shared_ptr<WebPage> webPage() { return std::make_shared<PhoneWebPage>(); }
// The phone draws with the font it carries; asking the system's fonts is the desktop's way.
FontFallback fontFallback() { return {}; }
// The phone's C library is left to its own ways.
void returnLargeBlocks() {}
void returnFreePages() {}

} // namespace glyph::sdl::platform
