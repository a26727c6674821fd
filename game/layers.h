#pragma once
// The layers of a level, named once. Behaviours, the level checker, the player bot, the debug
// view and the designer's reference all take them from here.
//
//   0  sign       unsolved sign boards; opponents also carry out their outcome on any volume here
//   2  noray      ignored by every ray (the engine's own rule)
//   8  stunt      stunt and event volumes (never 0 or 13: opponents would take them for boards)
//   9  ground     ground and solid props: blob shadows fall on these
//   13 solved     sign boards the player has solved; opponents still take them for boards
#include <array>
#include <string_view>

namespace glyph::game::layers {

inline constexpr int kSign = 0;
inline constexpr int kNoRay = 2;
inline constexpr int kStunt = 8;
inline constexpr int kGround = 9;
inline constexpr int kSolved = 13;

struct NamedLayer {
    int layer;
    std::string_view name;
    std::string_view meaning;
};

inline constexpr std::array<NamedLayer, 5> kNamed{{
    {kSign, "sign", "unsolved sign boards; opponents carry out their outcome on every volume here"},
    {kNoRay, "noray", "ignored by every ray"},
    {kStunt, "stunt", "stunt and event volumes"},
    {kGround, "ground", "ground and solid props; blob shadows fall on them"},
    {kSolved, "solved", "sign boards the player has solved; opponents still take them for boards"},
}};

// The name of a layer ("" for one without a name).
constexpr std::string_view nameOf(int layer) {
    for (const NamedLayer& n : kNamed)
        if (n.layer == layer) return n.name;
    return {};
}

// Opponents take every volume on these layers for a sign board.
constexpr bool countsAsSignBoard(int layer) { return layer == kSign || layer == kSolved; }

} // namespace glyph::game::layers
