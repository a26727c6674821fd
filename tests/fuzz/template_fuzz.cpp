// The template loader on arbitrary bytes, as templates/fuzz/input.json of a folder whose other
// templates are the shipped ones (so an input may build on them), then spawned into a live world.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "fuzz_helpers.h"

namespace {

namespace fs = std::filesystem;

const std::string& assetsFolder() {
    static const std::string dir = [] {
        const fs::path root = fs::temp_directory_path() / ("glyph-template-fuzz-" + std::to_string(getpid()));
        fs::create_directories(root / "templates" / "fuzz");
        for (const auto& entry : fs::directory_iterator(glyph::fuzz::kAssets + "/templates"))
            if (entry.is_directory() && !fs::exists(root / "templates" / entry.path().filename()))
                fs::create_directory_symlink(entry.path(), root / "templates" / entry.path().filename());
        return root.string();
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glyph;
    static const bool quiet = [] {
        Log::setSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::ofstream(assetsFolder() + "/templates/fuzz/input.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    World world;
    SceneLoader loader(assetsFolder());
    try {
        world.spawn(loader.loadTemplate(world, "fuzz/input"));
        world.frame(1.0 / 60);
    } catch (const DataError&) {
    }
    return 0;
}
