#pragma once
// Meshes by name. A render list names its meshes; the renderer looks them up here and uploads
// each one once, again only when its version changes (a track rebuilt under the same name).
//
//   MeshLibrary library;                  // "box", "sphere", "cylinder", "capsule", "cone",
//                                         // "plane" and "quad" are already there
//   library.add("track", meshes::ribbon(points, rights, 6.0f));
//   const MeshLibrary::Entry* e = library.find("track");   // nullptr when unknown
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh.h"

namespace glyph {

class MeshLibrary {
public:
    struct Entry {
        MeshData data;
        std::uint64_t version = 0;  // grows on every add() under this name
    };

    MeshLibrary();

    // Registers or replaces a mesh.
    void add(const std::string& name, MeshData data);
    const Entry* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;  // sorted
    std::uint64_t latestVersion() const { return nextVersion_ - 1; }   // grows on every add() of any mesh

private:
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t nextVersion_ = 1;
};

} // namespace glyph
