#pragma once
// The level checker: `glyphrun --check FILE...`. It builds each scene file the way the game
// loads it (objects, template instances, references, track placements) without running any
// behaviour, and lists what the race behaviours will need that the level lacks: the runners,
// the stroke recogniser, the finish, the race manager's templates, and the layout of every sign
// board and obstacle volume. A loader scene (one with a `levelloader`) only has to load.
#include <iosfwd>
#include <string>
#include <vector>

namespace glyph {

struct LevelFault {
    std::string object;    // path of the object at fault, or the name of a missing object
    std::string problem;   // what is wrong, in the level designer's words
};

// The faults of one scene file, in the order the objects appear. Throws DataError when the file
// (or a template it uses) does not load.
std::vector<LevelFault> checkLevel(const std::string& sceneFile, const std::string& assetsDir);

// Checks every file and writes one line per fault to `out`: "FILE: OBJECT: problem", then one
// per warning (backend/session/level_warnings.h): "FILE: OBJECT: warning: problem". A file
// that does not load gets one line on `err`. Returns 0 when every file is clean (warnings do not
// count), 1 when faults were found, 2 when a file did not load. `balanceCsv` is a balance
// report (--balance-csv) whose rarely accepted shapes are warned of; "" for none.
int runLevelCheck(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out,
                  std::ostream& err, const std::string& balanceCsv = "");

} // namespace glyph
