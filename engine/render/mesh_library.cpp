/*
 * Keeps meshes by name, each as finished data or as a function that builds it, starting with the
 * seven primitives at their default detail.
 */
#include "engine/render/mesh_library.h"

#include <algorithm>

namespace glyph {

MeshLibrary::MeshLibrary() {
    add("box", meshes::box());
    add("sphere", meshes::sphere());
    add("cylinder", meshes::cylinder());
    add("capsule", meshes::capsule());
    add("cone", meshes::cone());
    add("plane", meshes::plane());
    add("quad", meshes::quad());
}

void MeshLibrary::add(const std::string& name, MeshData data) {
    // Versions are unique across names, so a renderer cache keyed by name never mistakes a
    // replaced mesh for the one it uploaded.
    entries_[name] = Entry{std::move(data), {}, nextVersion_++};
}

void MeshLibrary::add(const std::string& name, std::function<MeshData()> build) {
    entries_[name] = Entry{{}, std::move(build), nextVersion_++};
}

// The reference points into this entry or at the caller's `built`, so it is good only while that
// object lives unchanged.
const MeshData& MeshLibrary::Entry::mesh(MeshData& built) const {
    if (!build) return data;
    built = build();
    return built;
}

// Adding other names leaves this pointer valid, as unordered_map does not move its elements;
// adding the same name overwrites the entry behind it.
const MeshLibrary::Entry* MeshLibrary::find(const std::string& name) const {
    auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second;
}

std::vector<std::string> MeshLibrary::names() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) result.push_back(name);
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace glyph
