#include "backend/sdl/render_scale.h"

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"

namespace glyph::sdl {

namespace {

// Busy time a frame may take: some of the interval is left for the window system and the
// unexpected, so a frame that just fits does not miss its turn.
constexpr double kShare = 0.9;
// Time to spare before the scale goes up a step: the step costs about a sixth more, so the
// frames stay below kShare after it and the scale does not swing back and forth.
constexpr double kSpare = 0.6;
constexpr int kSettle = 4;         // frames the smoothed time needs to show a change
constexpr int kSpareFrames = 30;   // half a second with time to spare before a step up
// A smaller 3D pass is stretched over the window by a pass of its own at the window's size: on a
// large screen that pass can cost as much as the pixels it saves. The frames at the lowest scale
// are then compared with those at the full size, each measured over kCompare frames, and where
// they are not faster the full size comes back and stays for kRetryFrames (the load may change).
constexpr int kCompare = 30;
constexpr int kRetryFrames = 600;
constexpr double kFaster = 0.95;   // the lowest scale stays only if its frames take less than this share

float onGrid(float scale) { return std::round(scale / RenderScale::kStep) * RenderScale::kStep; }

// The settings file's value under `key`, or null when it has none (or cannot be read: said in
// the log).
nlohmann::json setting(const std::string& assetsDir, const char* key) {
    try {
        const nlohmann::json settings = parseJson(files().read(joinPath(assetsDir, "settings.json")), "settings.json");
        if (settings.is_object() && settings.contains(key)) return settings[key];
    } catch (const std::exception& e) {
        Log::write(std::string("settings: ") + e.what());
    }
    return nullptr;
}

} // namespace

RenderScale::RenderScale(double frameInterval) : budget_(frameInterval * kShare) {}

RenderScale RenderScale::fixed(float scale) {
    RenderScale r(1.0 / 60);
    r.dynamic_ = false;
    r.scale_ = std::clamp(scale, 0.25f, 1.0f);
    return r;
}

RenderScale RenderScale::fromSettings(const std::string& assetsDir, double frameInterval, bool softwareRenderer) {
    // A graphics card draws the whole resolution in time; its frames also wait for the screen's
    // refresh, which would read as a slow frame.
    const RenderScale automatic = softwareRenderer ? RenderScale(frameInterval) : fixed(1.0f);
    const nlohmann::json s = setting(assetsDir, "renderScale");
    if (s.is_null()) return automatic;
    if (s.is_number() && s.get<double>() >= 0.25 && s.get<double>() <= 1) return fixed(s.get<float>());
    if (!(s.is_string() && s.get<std::string>() == "auto"))
        Log::write("settings: \"renderScale\" is \"auto\" or a number from 0.25 to 1; taking \"auto\"");
    return automatic;
}

int sceneSamplesFromSettings(const std::string& assetsDir, bool softwareRenderer) {
    const int automatic = softwareRenderer ? 0 : kGraphicsCardSamples;
    const nlohmann::json s = setting(assetsDir, "multisampling");
    if (s.is_null()) return automatic;
    if (s.is_number_integer() && s.get<long>() >= 0 && s.get<long>() <= 16) return static_cast<int>(s.get<long>());
    if (!(s.is_string() && s.get<std::string>() == "auto"))
        Log::write("settings: \"multisampling\" is \"auto\" or a whole number from 0 to 16; taking \"auto\"");
    return automatic;
}

void RenderScale::frameTook(double seconds) {
    if (!dynamic_ || !(seconds >= 0)) return;
    // The frames' cost over a longer stretch, with only a frame far out of line cut short: what
    // the lowest scale and the full size are compared by.
    const double kept = std::min(seconds, 4 * budget_);
    measured_ = sinceChange_ == 0 ? kept : 0.9 * measured_ + 0.1 * kept;
    // One long frame (a level loading, the machine busy elsewhere) counts for little: no frame
    // counts as more than half as long again as the budget.
    seconds = std::min(seconds, 1.5 * budget_);
    smoothed_ = sinceChange_ == 0 && smoothed_ == 0 ? seconds : 0.75 * smoothed_ + 0.25 * seconds;
    ++sinceChange_;
    if (holdFull_ > 0) --holdFull_;
    if (scale_ >= 1.0f && sinceChange_ >= kCompare) atFull_ = measured_;
    if (smoothed_ > budget_) {
        spare_ = 0;
        if (scale_ >= 1.0f && (holdFull_ > 0 || sinceChange_ < kCompare)) return;
        if (scale_ <= kLowest && sinceChange_ >= kCompare && atFull_ > 0 && measured_ > kFaster * atFull_) {
            scale_ = 1.0f;   // no faster than the full size: back to it
            smoothed_ = std::min(atFull_, 1.5 * budget_);
            sinceChange_ = 0;
            holdFull_ = kRetryFrames;
            return;
        }
        if (sinceChange_ < kSettle || scale_ <= kLowest) return;
        // The 3D pass costs about its number of pixels (the scale squared); the rest of the frame
        // does not shrink with it, so this guess falls short when the 3D pass is not most of the
        // frame, and the next steps follow it down.
        const float wanted = scale_ * static_cast<float>(std::sqrt(budget_ / smoothed_));
        const float lower = std::max(kLowest, std::min(onGrid(scale_) - kStep, std::floor(wanted / kStep) * kStep));
        smoothed_ *= (lower * lower) / (scale_ * scale_);
        scale_ = onGrid(lower);
        sinceChange_ = 0;
    } else if (smoothed_ < kSpare * budget_ && scale_ < 1.0f) {
        if (++spare_ < kSpareFrames) return;
        const float higher = std::min(1.0f, onGrid(scale_) + kStep);
        smoothed_ *= (higher * higher) / (scale_ * scale_);
        scale_ = higher;
        sinceChange_ = 0;
        spare_ = 0;
    } else {
        spare_ = 0;
    }
}

} // namespace glyph::sdl
