#pragma once
// The device services the game calls, behind small interfaces: vibration, opening a web page,
// full-screen adverts. The window backend provides real ones; headless runs and tests use the
// recording versions, which keep every call so a test can see it. All calls return at once.
#include <string>
#include <vector>

namespace glyph {

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void vibrate() = 0;   // the platform's default pattern and length
};

class WebPage {
public:
    virtual ~WebPage() = default;
    virtual void open(const std::string& address) = 0;
};

class Adverts {
public:
    virtual ~Adverts() = default;
    // Shows a full-screen interstitial at the default placement; never blocks the frame.
    virtual void showInterstitial() = 0;
};

class RecordingVibration : public Vibration {
public:
    int calls = 0;
    void vibrate() override { ++calls; }
};

class RecordingWebPage : public WebPage {
public:
    std::vector<std::string> opened;
    void open(const std::string& address) override { opened.push_back(address); }
};

class RecordingAdverts : public Adverts {
public:
    int shown = 0;
    void showInterstitial() override { ++shown; }
};

} // namespace glyph
