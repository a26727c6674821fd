/*
 * Tells a build list from a scene by its top-level keys, then tries out the list's entries. The
 * check reads the file afresh, resolves each name against the list's own folder and builds the
 * scene in full. A bad entry is printed and the loop goes on, so one run shows the faults of the
 * whole list.
 */
#include "backend/session/build_list_check.h"

#include <filesystem>
#include <ostream>

#include "engine/core/world.h"
#include "engine/scene/json_file.h"
#include "engine/scene/scene_loader.h"

namespace glyph {

bool isBuildList(const std::string& file) {
    try {
        const Json doc = readJsonFile(file);
        return doc.is_object() && doc.contains("scenes") && !doc.contains("objects");
    } catch (const std::exception&) {
        return false;   // the scene check reports what is wrong with it
    }
}

int checkBuildList(const std::string& file, const std::string& assetsDir, std::ostream& out, std::ostream& err) {
    Json doc;
    try {
        doc = readJsonFile(file);
    } catch (const std::exception& e) {
        err << file << ": does not load: " << e.what() << "\n";
        return 2;
    }
    // An object without this key yields null here, which ends in the same fault as an empty list.
    const Json& scenes = doc["scenes"];
    if (!scenes.is_array() || scenes.empty()) {
        out << file << ": scenes: the build list names no scenes (the loader comes first)\n";
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    bool faults = false;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string where = file + ": scenes/" + std::to_string(i) + ": ";
        if (!scenes[i].is_string()) {
            out << where << "is no scene file name\n";
            faults = true;
            continue;
        }
        const std::string name = scenes[i].get<std::string>();
        const std::filesystem::path scene = folder / name;
        if (!std::filesystem::is_regular_file(scene)) {
            // A list given as plain "build.json" has an empty parent path, so the message shows
            // "." for the folder.
            out << where << "names \"" << name << "\", which is not in " << (folder.empty() ? "." : folder.string()) << "\n";
            faults = true;
            continue;
        }
        try {
            // A new world for each entry keeps one scene's objects out of the next one's load.
            World world;
            SceneLoader(assetsDir).buildFile(world, scene.string());
        } catch (const std::exception& e) {
            out << where << "\"" << name << "\" does not load: " << e.what() << "\n";
            faults = true;
        }
    }
    return faults ? 1 : 0;
}

}  // namespace glyph
