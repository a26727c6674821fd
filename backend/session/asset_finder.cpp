/*
 * Gathers the places the process knows of, turns them into an ordered list of folders, and returns
 * the first that holds the marker file. A folder named by option or environment bypasses the list,
 * so it either passes the same probe or throws.
 */
#include "backend/session/asset_finder.h"

#include <cstdlib>
#include <filesystem>

#include "backend/session/session.h"
#include "engine/core/files.h"

namespace glyph {

namespace {

constexpr const char* kMarker = "scenes/build.json";

bool holdsAssets(const std::string& folder) { return files().exists(joinPath(folder, kMarker)); }

std::string shown(const std::string& place) { return place.empty() ? "the packaged assets" : place; }

} // namespace

std::vector<std::string> assetCandidates(const AssetPlaces& places) {
    std::vector<std::string> out;
    if (places.packaged) out.push_back("");
    if (!places.programFolder.empty()) {
        const std::filesystem::path program(places.programFolder);
        // Folded by text alone, without touching the disk: /opt/x/bin gives /opt/x/bin/assets,
        // /opt/x/assets and /opt/x/share/glyphrun.
        for (const char* relative : {"assets", "../assets", "../share/glyphrun"})
            out.push_back((program / relative).lexically_normal().string());
    }
    return out;
}

std::string findAssets(const AssetPlaces& places) {
    const auto named = [](const std::string& how, const std::string& folder) {
        if (!holdsAssets(folder))
            throw StartError(how + folder + ": not the game's assets folder (it has no " + kMarker + ")");
        return folder;
    };
    // An empty string counts as not given, so an empty option falls through to the environment,
    // and an empty environment to the candidates.
    if (!places.option.empty()) return named("--assets ", places.option);
    if (!places.environment.empty()) return named("GLYPHRUN_ASSETS=", places.environment);
    std::string tried;
    for (const std::string& folder : assetCandidates(places)) {
        if (holdsAssets(folder)) return folder;
        tried += (tried.empty() ? "" : ", ") + shown(folder);
    }
    // Still empty only when there were no candidates: not packaged, and no program folder.
    if (tried.empty()) tried = "nothing (the program's folder is unknown)";
    throw StartError("no game assets found (looked for " + std::string(kMarker) + " in " + tried +
                     "); name the folder with --assets DIR or GLYPHRUN_ASSETS");
}

AssetPlaces processAssetPlaces(const std::string& option) {
    AssetPlaces places;
    places.option = option;
    if (const char* env = std::getenv("GLYPHRUN_ASSETS")) places.environment = env;
    // With an error code, a failed read_symlink doesn't throw; programFolder just stays empty.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) places.programFolder = program.parent_path().string();
    return places;
}

} // namespace glyph
