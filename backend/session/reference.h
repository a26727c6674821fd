#pragma once
// The designer's reference, generated from what every behaviour declares beside its fields: for
// each component its summary, the volume tags it reacts to, the layers it relies on, and a table
// of its fields (type, default, range and unit, whether a level must set it, what it is for),
// then the named layers. `glyphrun --reference` prints it; scripts/reference writes
// docs/reference.md with it.
#include <iosfwd>

namespace glyph {

void writeReference(std::ostream& out);

} // namespace glyph
