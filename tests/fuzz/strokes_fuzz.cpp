// The stroke recogniser on arbitrary pointer samples: five bytes a frame (held/pressed/released
// bits, then x and y as 16-bit numbers). Whatever the finger does, the stroke string stays made of
// codes 1 to 4 each followed by a space, never the same code twice in a row, and every finished
// stroke can be matched and judged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/gesture/strokes.h"

namespace {

void checkStroke(const std::string& dir) {
    if (dir.size() % 2 != 0) std::abort();
    for (std::size_t i = 0; i < dir.size(); i += 2) {
        if (dir[i] < '1' || dir[i] > '4' || dir[i + 1] != ' ') std::abort();
        if (i >= 2 && dir[i] == dir[i - 2]) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glyph::game;
    StrokeState state;
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        StrokePointer pointer;
        pointer.held = data[i] & 1;
        pointer.pressed = data[i] & 2;
        pointer.released = data[i] & 4;
        pointer.position = {static_cast<float>(static_cast<std::int16_t>(data[i + 1] | data[i + 2] << 8)),
                            static_cast<float>(static_cast<std::int16_t>(data[i + 3] | data[i + 4] << 8))};
        if (strokeFrame(state, pointer)) {
            applyShapeName(state);
            const SignShape* sign = findSignShape("N");
            if (sign) (void)judgeStroke(state.dir, sign->expected, sign->reverse, true);
            (void)strokeCodes(state.dir);
        }
        checkStroke(state.dir);
    }
    return 0;
}
