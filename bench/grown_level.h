#pragma once
// Level 1 made `times` as long, for the benchmarks that show what a long level costs: past the
// finish the track goes on (a second track, "Track 2", winding as the first does) for times - 1
// more lengths of the level, lined on both sides with roadside props (a box with a solid collider;
// every fourth casts a blob shadow), as many objects per length as the level has. The race itself
// is level 1's, so only the stretch near the runners and in the camera's view should cost: the
// figures for 1, 4 and 16 should stay close.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/files.h"
#include "engine/core/json_text.h"

namespace glyph::bench {

// Returns the path of a scene file written for the purpose; the caller removes it.
inline std::string grownLevel(int times, const std::string& sourceDir) {
    const std::string source = sourceDir + "/assets/scenes/level1.json";
    Json scene = parseJson(files().read(source), source);
    auto& objects = scene["objects"];
    if (times > 1) {
        Json track;
        for (auto& o : objects)
            if (o.value("name", "") == "Track") track = o;
        const Json points = track["components"][0]["points"];
        const double first = points.front()[2].get<double>(), last = points.back()[2].get<double>();
        Json extended = Json::array({points.back()});
        for (int k = 1; k < times; ++k)
            for (std::size_t i = 1; i < points.size(); ++i) {
                Json p = points[i];
                p[2] = p[2].get<double>() + k * (last - first);
                extended.push_back(p);
            }
        track["name"] = "Track 2";
        track["components"][0]["points"] = extended;
        objects.push_back(track);
        // A template is about a dozen objects: the shipped list times twelve is about one length's worth.
        const std::size_t perLength = objects.size() * 12;
        const std::size_t extra = perLength * static_cast<std::size_t>(times - 1);
        for (std::size_t i = 0; i < extra; ++i) {
            Json prop = {{"name", "prop " + std::to_string(i)},
                         {"layer", 9},
                         {"place", {{"track", "Track 2"},
                                    {"at", (static_cast<double>(i) + 0.5) / static_cast<double>(extra)},
                                    {"lane", i % 2 ? -2.5 : 4.5}}},
                         {"components", Json::array({{{"type", "MeshRenderer"}, {"mesh", "box"}, {"castShadow", i % 4 == 0}},
                                                     {{"type", "BoxCollider"}, {"size", {1, 1, 1}}}})}};
            objects.push_back(prop);
        }
    }
    char name[] = "/tmp/glyph-grown-level-XXXXXX.json";
    close(mkstemps(name, 5));
    std::ofstream(name) << scene.dump();
    return name;
}

} // namespace glyph::bench
