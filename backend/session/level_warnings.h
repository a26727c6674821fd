#pragma once
// What the level checker warns about: a race that plays unfair or dull, though nothing in it is
// broken. Warnings never fail the check.
//   - a sign gate closer to the gate before it than a sign needs to stay readable;
//   - a sign board that scenery hides from the race camera as the runner's ray reveals it;
//   - a sign board that a coin line or a volume hides from the runner's ray (ray_warnings.h);
//   - a shape that the balance report (--balance-csv) finds rarely accepted at its first drawing.
#include <string>
#include <glm/glm.hpp>
#include <vector>

#include "backend/session/balance.h"
#include "backend/session/level_check.h"

namespace glyph {

class GameObject;
class Track;

// A sign is revealed when the runner's ray reaches it, 20 units ahead, and has to be read and
// drawn before the runner gets there. The gate after it is revealed only once the runner is past
// it, so two gates need at least this many seconds of running between them.
constexpr double kSignReadableSeconds = 3;

// The track fraction of the centre lane's point nearest to `p` on the ground plane (a board standing
// above the track finds its place), by sampling every half unit.
double trackFractionNear(const Track& track, const glm::vec3& p);

// The warnings of one loaded level (its roots as the checker built them); `rareShapes` are the
// balance report's rarely accepted shapes (only those of this scene file are used).
std::vector<LevelFault> levelWarnings(const std::vector<GameObject*>& roots, const std::string& sceneFile,
                                      const std::vector<RareShape>& rareShapes);
// The same for a scene file, which it loads. Throws DataError.
std::vector<LevelFault> warnLevel(const std::string& sceneFile, const std::string& assetsDir,
                                  const std::vector<RareShape>& rareShapes);

} // namespace glyph
