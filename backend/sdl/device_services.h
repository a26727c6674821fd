#pragma once
// The device services of a desktop window, in place of the recording ones of headless runs:
//   SdlVibration     rumbles the first haptic device SDL finds; without one it does nothing
//   SdlWebPage       opens the address in the desktop's browser (SDL_OpenURL)
//   DesktopAdverts   an in-house full-screen panel suggesting another level or runner to try;
//                    a tap closes it, and it closes itself 3 s after it appeared. The call
//                    returns at once and the game runs on underneath.
// provideDesktopServices() hands them to a world.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_list.h"
#include "engine/services/device.h"

struct _SDL_Haptic;
typedef struct _SDL_Haptic SDL_Haptic;

namespace glyph {
class World;
}

namespace glyph::sdl {

class SdlVibration : public Vibration {
public:
    ~SdlVibration() override;
    void vibrate() override;
    bool hasDevice();   // opens the device on first use

private:
    SDL_Haptic* haptic_ = nullptr;
    bool tried_ = false;
};

class SdlWebPage : public WebPage {
public:
    void open(const std::string& address) override;
};

class DesktopAdverts : public Adverts {
public:
    static constexpr double kShownSeconds = 3.0;

    // What the panel may suggest: the world's build list (levels 1 ... n) and the characters of
    // the shop (<assets>/lists/cast.json) the player does not own yet.
    DesktopAdverts(World& world, const std::string& assetsDir);

    void showInterstitial() override;
    int shown() const { return shown_; }

    bool isOpen() const { return open_; }
    void close() { open_ = false; }
    // Once a frame with the run's real time: a panel shown since the last call starts its
    // 3 s here, and one shown long enough closes.
    void update(double realTime);
    // Appends the panel over everything else in the UI layer (its width and height set).
    void draw(UiLayer& ui) const;

    const std::string& headline() const { return headline_; }   // "LEVEL 3", "DASH"
    const std::string& detail() const { return detail_; }

private:
    void choose();
    std::vector<std::string> charactersNotOwned() const;

    World& world_;
    std::vector<std::string> characters_;
    bool open_ = false;
    int runnersShown_ = 0;   // adverts that suggested a runner
    double openedAt_ = -1;   // -1: not yet seen by update()
    double now_ = 0;
    int shown_ = 0;
    std::string headline_, detail_, badge_;
};

// The vibration and the web page are the platform's (platform.h): a phone build swaps in its own.
struct DesktopServices {
    std::shared_ptr<Vibration> vibration;
    std::shared_ptr<WebPage> webPage;
    std::shared_ptr<DesktopAdverts> adverts;
};
DesktopServices provideDesktopServices(World& world, const std::string& assetsDir);

} // namespace glyph::sdl
