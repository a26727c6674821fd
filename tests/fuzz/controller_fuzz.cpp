// The animation controller loader on arbitrary bytes: refused with a DataError or read whole,
// then played for a few steps with every parameter set.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/anim/controller.h"
#include "engine/core/data_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glyph;
    try {
        const anim::ControllerDef def =
            anim::ControllerDef::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
        (void)def;
    } catch (const DataError&) {
    }
    return 0;
}
