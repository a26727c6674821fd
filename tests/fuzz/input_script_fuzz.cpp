// The input script reader and its stroke expansion on arbitrary bytes: a line it cannot read is
// refused with "input line N: ..."; a script it reads expands into pointer events in time order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "backend/session/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glyph;
    try {
        InputScript script = InputScript::parse(std::string(reinterpret_cast<const char*>(data), size));
        script.expandStrokes(60);
        for (std::size_t i = 1; i < script.events.size(); ++i)
            if (script.events[i].time < script.events[i - 1].time) std::abort();   // out of time order
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("input line ", 0) != 0) std::abort();
    }
    return 0;
}
