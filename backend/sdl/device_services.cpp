/*
 * Provides the desktop's vibration, web page and advert services and registers them with the
 * world. Vibration looks for a rumble device on first use and remembers the outcome. An advert is
 * a card with a time limit: showInterstitial picks its text and opens it, update starts and checks
 * its clock, and draw adds it to the UI without changing any state. update must therefore keep
 * being called, or an open card would stay up.
 */
#include "backend/sdl/device_services.h"

#include <algorithm>
#include <cctype>

#include <SDL2/SDL.h>

#include "backend/sdl/platform.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/list_expansion.h"
#include "engine/services/prefs_store.h"
#include "game/frontend/saved_progress.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define GLYPH_DRIVER_ALLOCATIONS_UNCHECKED 1
#endif

namespace glyph::sdl {

// ---------------------------------------------------------------------------------------------
// Vibration

SdlVibration::~SdlVibration() {
    // The device is closed before the subsystem it belongs to is shut down.
    if (haptic_) SDL_HapticClose(haptic_);
    if (tried_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

// Searches once and keeps the answer, failure included, so a device plugged in after the first
// call is not noticed.
bool SdlVibration::hasDevice() {
    if (tried_) return haptic_ != nullptr;
    tried_ = true;
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
    // The first SDL subsystem up opens SDL's D-Bus connection, kept until exit.
    __lsan::ScopedDisabler driverAllocations;
#endif
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
    // Stops at the first device that can rumble. Those that cannot are closed at once, so at most
    // one stays open.
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (!device) continue;
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) haptic_ = device;
        else SDL_HapticClose(device);
    }
    return haptic_ != nullptr;
}

// Strength 0.75 for 250 milliseconds; without a device the call does nothing.
void SdlVibration::vibrate() {
    // The phone's default buzz is short and firm.
    if (hasDevice()) SDL_HapticRumblePlay(haptic_, 0.75f, 250);
}

// ---------------------------------------------------------------------------------------------
// Web page

void SdlWebPage::open(const std::string& address) {
    // A failure is only logged, so the caller is not told.
    if (SDL_OpenURL(address.c_str()) != 0) Log::write("web page: cannot open " + address + ": " + SDL_GetError());
}

// ---------------------------------------------------------------------------------------------
// Adverts

namespace {

// The cast the shop sells, in shop order (assets/lists/cast.json); none when it cannot be read.
std::vector<std::string> characterNames(const std::string& assetsDir) {
    // A phone's packaged assets cannot be listed: its panel then suggests levels only.
    std::vector<std::string> names;
    // An unreadable list is not fatal: the error is logged and the adverts carry on with the names
    // gathered, normally none. Entries without a text name are skipped.
    try {
        for (const Json& entry : readList(assetsDir, "cast"))
            if (entry.contains("name") && entry["name"].is_string()) names.push_back(entry["name"].get<std::string>());
    } catch (const DataError& e) {
        Log::write(std::string("adverts: no cast to suggest: ") + e.what());
    }
    return names;
}

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A rectangle of the 1080 x 1920 design screen, placed on the real one.
struct Layout {
    float scale;
    glm::vec2 offset;
    PixelRect rect(float x, float y, float width, float height) const {
        return {offset.x + x * scale, offset.y + y * scale, width * scale, height * scale};
    }
};

} // namespace

DesktopAdverts::DesktopAdverts(World& world, const std::string& assetsDir)
    : world_(world), characters_(characterNames(assetsDir)) {}

void DesktopAdverts::choose() {
    const int levels = world_.sceneCount() - 1;   // build index 0 is the loader
    const int current = world_.sceneIndex();
    // shown_ is raised only after this runs, so with a cast and at least two levels the first
    // advert favours a runner, the second a level, and so on. Without a cast, it is a level each
    // time.
    const bool offerLevel = levels >= 2 && (characters_.empty() || shown_ % 2 == 1);
    // Built by appending: g++ 12 warns falsely about concatenating a literal and a string here.
    headline_.clear();
    // The level about to open: a retry reloads the current one; Next asks for its level after the
    // advert, so then it is the one after the current.
    const int pending = world_.pendingSceneIndex();
    const std::vector<std::string> notOwned = charactersNotOwned();
    if (offerLevel || (notOwned.empty() && levels >= 2)) {
        // With 7 levels and nothing pending, level 2 suggests 3, while level 7 wraps to 1 + 7 % 7
        // = 1 and the loader gives 1 as well. A pending level takes precedence over all of these.
        const int level = pending >= 1 ? pending : current >= 1 && current < levels ? current + 1 : 1 + (current % levels);
        badge_ = std::to_string(level);
        headline_.append("LEVEL ").append(badge_);
        detail_.assign(level == current ? "Have another go: this race can be won."
                                        : "A new track with new signs is waiting for you.");
    } else if (!notOwned.empty()) {
        // runnersShown_ moves on only when a runner is offered, so level adverts in between skip
        // nobody. The remainder is taken from the current list, which gets shorter as characters
        // are bought.
        headline_.append(upper(notOwned[static_cast<std::size_t>(runnersShown_++) % notOwned.size()]));
        badge_ = headline_.substr(0, 1);
        detail_.assign("A new runner for your team. Find it in the SHOP on the menu!");
    } else {
        // Reached only with fewer than two levels and no character left to offer.
        headline_.append("GLYPHRUN");
        badge_ = headline_.substr(0, 1);
        detail_.assign("Draw faster, run further.");
    }
}

// The shop's characters the player does not own yet (ownership keys are the names).
std::vector<std::string> DesktopAdverts::charactersNotOwned() const {
    // Without a preference store, every character counts as not owned.
    const PrefsStore* prefs = world_.tryService<PrefsStore>();
    std::vector<std::string> out;
    for (const std::string& name : characters_)
        if (!prefs || !game::progress::owned(*prefs, name)) out.push_back(name);
    return out;
}

void DesktopAdverts::showInterstitial() {
    // Must come before the count is raised, since the choice depends on whether shown_ is odd or
    // even.
    choose();
    ++shown_;
    open_ = true;
    // No time is passed in here, so -1 marks a clock that has not started. The next update sets
    // it, and the card gets its full time from then.
    openedAt_ = -1;
}

void DesktopAdverts::update(double realTime) {
    now_ = realTime;
    if (!open_) return;
    if (openedAt_ < 0) openedAt_ = realTime;
    if (realTime - openedAt_ >= kShownSeconds) open_ = false;
}

void DesktopAdverts::draw(UiLayer& ui) const {
    if (!open_) return;
    // The smaller ratio fits the whole design on the screen, and the offset centres it. A 1080 x
    // 2400 screen gives scale 1 and a vertical offset of 240.
    const float scale = std::min(ui.width / 1080.0f, ui.height / 1920.0f);
    const Layout at{scale, glm::vec2((ui.width - 1080.0f * scale) * 0.5f, (ui.height - 1920.0f * scale) * 0.5f)};
    const glm::vec4 ink(0.1f, 0.12f, 0.25f, 1.0f), orange(1.0f, 0.55f, 0.1f, 1.0f), green(0.24f, 0.81f, 0.35f, 1.0f);
    // The share of time left, which shrinks the orange bar from 560 units to 0. It is full until
    // the first update has started the clock.
    const double left = openedAt_ < 0 ? 1.0 : std::clamp(1.0 - (now_ - openedAt_) / kShownSeconds, 0.0, 1.0);

    auto& items = ui.items;
    // Covers the real screen and not the scaled design area, so no strip at the sides stays
    // undimmed. Items are added from back to front.
    items.push_back(UiPanel{{0, 0, ui.width, ui.height}, {0.03f, 0.05f, 0.14f, 0.9f}});
    items.push_back(UiPanel{at.rect(110, 560, 860, 820), glm::vec4(1.0f), "", 60 * scale});
    items.push_back(UiText{"TRY THIS NEXT", at.rect(110, 1260, 860, 90), 56 * scale, orange, TextAlign::Centre, true});
    items.push_back(UiPanel{at.rect(390, 950, 300, 300), green, "", 150 * scale});
    items.push_back(UiText{badge_, at.rect(390, 950, 300, 300), 150 * scale,
                           glm::vec4(1.0f), TextAlign::Centre, true});
    items.push_back(UiText{headline_, at.rect(110, 810, 860, 120), 96 * scale, ink, TextAlign::Centre, true});
    items.push_back(UiText{detail_, at.rect(170, 670, 740, 130), 44 * scale, {0.35f, 0.38f, 0.45f, 1.0f}, TextAlign::Centre,
                           false, true});
    items.push_back(UiPanel{at.rect(260, 610, 560, 18), {0.86f, 0.88f, 0.92f, 1.0f}, "", 9 * scale});
    items.push_back(UiPanel{at.rect(260, 610, 560 * static_cast<float>(left), 18), orange, "", 9 * scale});
    items.push_back(UiText{"Tap to close", at.rect(110, 430, 860, 90), 50 * scale, {1, 1, 1, 0.85f}, TextAlign::Centre, true});
}

DesktopServices provideDesktopServices(World& world, const std::string& assetsDir) {
    // The world is given the same objects that are returned, so update and draw on the returned
    // adverts act on the card opened through the world's service.
    DesktopServices s{platform::vibration(), platform::webPage(),
                      std::make_shared<DesktopAdverts>(world, assetsDir)};
    world.provide<Vibration>(s.vibration);
    world.provide<WebPage>(s.webPage);
    world.provide<Adverts>(s.adverts);
    return s;
}

} // namespace glyph::sdl
