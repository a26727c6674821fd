#pragma once
// The balance report: `glyphrun --balance N`. It plays every race of the build list N times with
// the player bot at a few miss chances (headless, seeded 1..N), and reports per race the win
// rate, the race length in seconds, the sign gates and their shapes, and how often the bot's
// first drawing at a board of each shape was accepted. The races run in child processes (the
// game keeps some state per process), several at once.
#include <iosfwd>
#include <string>
#include <vector>

#include "backend/session/options.h"

namespace glyph {

struct BalanceSettings {
    int runs = 10;                                 // races per miss chance
    std::vector<double> misses{0, 0.15, 0.3};      // the bot's chances of a wrong first drawing
    std::string csv;                               // "" = no CSV file
    int jobs = 0;                                  // races at once; 0 = one per core, at most 8
    double fps = 60;                               // the game's own frame rate: the bot draws a sample a frame
    double limit = 600;                            // real seconds one race may take at most
};

// One race's results at one miss chance.
struct ShapeTally {
    std::string shape;
    int firstDrawings = 0;   // boards of this shape the player came upon
    int accepted = 0;        // of them, drawn right at the first try
};
struct RaceAtMiss {
    double miss = 0;
    int runs = 0, won = 0, unfinished = 0;
    double seconds = 0;      // mean length from Play to the finish, of the races that ended (0: none)
    std::vector<ShapeTally> shapes;
};
struct RaceBalance {
    int level = 0;                    // build index
    std::string file;                 // scene file name in the build list
    std::vector<std::string> gates;   // the shape of each sign gate, in file order
    std::vector<RaceAtMiss> results;
};

// Plays the races; `base` gives the assets folder (and screen size). Throws StartError.
std::vector<RaceBalance> playBalance(const RunOptions& base, const BalanceSettings& settings);
// The table for people and the CSV for plots.
void writeBalanceTable(const std::vector<RaceBalance>& races, std::ostream& out);
void writeBalanceCsv(const std::vector<RaceBalance>& races, std::ostream& out);
// --balance N: plays, prints the table and writes the CSV; returns the exit code.
int runBalance(const RunOptions& base, const BalanceSettings& settings);

// Shapes a balance CSV finds rarely accepted: per scene file name, the shapes whose first
// drawings with the bot never missing on purpose were accepted less often than `below`.
struct RareShape {
    std::string file;
    std::string shape;
    double rate = 0;
    int firstDrawings = 0;
};
std::vector<RareShape> rarelyAccepted(const std::string& csvPath, double below = 0.8);   // throws std::runtime_error

} // namespace glyph
