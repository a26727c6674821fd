#pragma once
// Places an object at a track position and lane instead of by coordinates, so levels stay short
// and survive edits of the track:  "place": { "track": "Track", "at": 0.25, "lane": 1,
// "height": 0, "face": true }.
#include "engine/core/reflect.h"

namespace glyph {

void placeObject(GameObject& object, const Json& place, const FieldContext& cx, RefResolver& resolver);

} // namespace glyph
