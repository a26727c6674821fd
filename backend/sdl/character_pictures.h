#pragma once
// The pictures of the characters, for the shop's cards, the bought banner and the unlock prompt:
// a character model drawn flat from the front, the whole figure in its rest pose, each
// primitive of the rig (box, sphere, capsule, cylinder, cone) painted as its outline seen from
// the front in its own colour, back to front, on a clear background. So a picture always
// matches the model the runner wears, accessories and body shape included.
//
// A UI image names one as "character/" followed by the model's template name
// ("character/characters/blaze"); the scene adapter paints it the first time it is shown.
#include <string>

#include "engine/render/picture.h"

namespace glyph {
class GameObject;
}

namespace glyph::sdl {

inline constexpr const char* kCharacterPicturePrefix = "character/";

// `model` is the model's root; parts inside an inactive object are left out.
Picture characterPicture(const GameObject& model, int size = 192);

} // namespace glyph::sdl
