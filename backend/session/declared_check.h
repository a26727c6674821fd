#pragma once
// The level rules the behaviours declare beside their fields (engine/core/reflect.h), applied to
// a loaded level by the level checker: the volume tags some behaviour reacts to, and the
// references each behaviour needs the scene to set.
#include <string>
#include <vector>

#include "backend/session/level_check.h"

namespace glyph {

class GameObject;

// True when a registered behaviour declares that its trigger entry reacts to this tag.
bool someBehaviourReactsTo(const std::string& tag);

// "missing: no active object of this name (the stroke recogniser)", once for every object that a
// behaviour on an active object finds by name and the level lacks; a name `faults` already
// reports missing is not reported again.
void checkDeclaredNames(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults);

// True when a behaviour on this volume declares that it reacts to whoever enters it, whatever
// the volume's tag (a zipline segment, a tutorial step, a spring).
bool handlesItsOwnVolume(const GameObject& volume);

// "GameManager.coinEffect is empty (the effect spawned at a picked coin)", once for every
// required reference left empty on a component of these objects (an entry of a list too).
void checkDeclaredReferences(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults);

} // namespace glyph
