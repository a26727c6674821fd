/*
 * Keeps the one journal the probes share, built on first use.
 */
#include "probe_helpers.h"

namespace glyph::test {
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}
GLYPH_COMPONENT(Probe);
} // namespace glyph::test
