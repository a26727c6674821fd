#pragma once
// Meshes by name. A render list names its meshes; the renderer looks them up here and uploads
// each one once, again only when its version changes (a track rebuilt under the same name). A
// large mesh that is only uploaded (a long track's) can be added as the way to build it, so
// nothing holds its vertices once the renderer has them: it is built again for each reader.
//
//   MeshLibrary library;                  // "box", "sphere", "cylinder", "capsule", "cone",
//                                         // "plane" and "quad" are already there
//   library.add("track", meshes::ribbon(points, rights, 6.0f));
//   library.add("road", [path] { return roadMesh(path); });
//   const MeshLibrary::Entry* e = library.find("track");   // nullptr when unknown
//   MeshData built;
//   const MeshData& mesh = e->mesh(built);   // kept, or built now into `built`
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh.h"

namespace glyph {

class MeshLibrary {
public:
    struct Entry {
        MeshData data;                     // empty for a mesh added as the way to build it
        std::function<MeshData()> build;   // that way; empty for a mesh added as data
        std::uint64_t version = 0;         // grows on every add() under this name

        // The mesh: the data kept, or built now into `built`.
        const MeshData& mesh(MeshData& built) const;
    };

    MeshLibrary();

    // Registers or replaces a mesh.
    void add(const std::string& name, MeshData data);
    // `build` must give the same mesh every time it is called.
    void add(const std::string& name, std::function<MeshData()> build);
    const Entry* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;  // sorted
    std::uint64_t latestVersion() const { return nextVersion_ - 1; }   // grows on every add() of any mesh

private:
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t nextVersion_ = 1;
};

} // namespace glyph
