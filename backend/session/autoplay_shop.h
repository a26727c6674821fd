#pragma once
// The player bot's visit to the character shop (--autoplay-shop): on the menu of each level,
// before Play, it opens the shop (through the unlock prompt's SEE IT when the prompt is up),
// taps the cheapest character it does not own and can afford, buys it, and leaves the shop, so
// its runner wears it. With nothing affordable it just looks and leaves. Every step is a press
// of the button a player would tap, one reaction time after the one before.
#include <string>

namespace glyph {

class World;

namespace game {
class canvasmanager;
class slidersize;
}  // namespace game

// The unlock prompt covers the menu while it is up, so it takes the first tap: true while one is
// shown. Without the shop skill the bot closes it (LATER) and goes on; with it, the shop visit
// answers it with SEE IT.
bool unlockPromptShown(World& world);
void closeUnlockPrompt(World& world);

class ShopVisit {
public:
    explicit ShopVisit(double reaction) : reaction_(reaction) {}

    // A new level: the bot has not been to its shop yet.
    void reset() { step_ = Step::Menu; }
    // One frame on the menu; true while the visit still needs the menu (Play must wait).
    bool frame(World& world, game::canvasmanager& front, double realTime);

private:
    enum class Step { Menu, Opened, Chosen, Bought, Done };
    bool ready(double realTime) const { return realTime - lastAt_ >= reaction_; }
    void did(double realTime) { lastAt_ = realTime; }
    game::slidersize* cheapestAffordable(World& world, const game::canvasmanager& front) const;

    double reaction_;
    Step step_ = Step::Menu;
    double lastAt_ = -1e9;
    std::string buying_;
};

} // namespace glyph
