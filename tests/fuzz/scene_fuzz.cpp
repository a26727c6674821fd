// The scene loader on arbitrary bytes: a scene file is refused with a DataError or built and
// brought to life (every behaviour's creation and start handlers run, under the engine's guard).
#include <cstddef>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "fuzz_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glyph;
    static const bool quiet = [] {
        Log::setSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    fuzz::InputFile file(data, size);
    World world;
    SceneLoader loader(fuzz::kAssets);
    try {
        world.adopt(loader.buildFile(world, file.path()));
        world.frame(1.0 / 60);
    } catch (const DataError&) {
    }
    return 0;
}
