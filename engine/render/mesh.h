#pragma once
// Meshes for the low-poly look: every triangle has its own three vertices and one normal, so
// faces light flat and edges stay crisp.
//
//   MeshData            positions, normals, optional per-vertex colours (multiplied with the
//                       draw colour; empty = white) and triangle indices.
//   meshes::box() ...   the primitives, at the sizes the scene files assume: box 1x1x1, sphere
//                       radius 0.5, cylinder and capsule height 2 radius 0.5, cone height 1
//                       radius 0.5, plane 10x10 on y = 0 facing +y, quad 1x1 facing -z. All are
//                       centred on the origin (the plane lies in it).
//   meshes::ribbon()    a strip (or a slab, with a thickness) along sampled centre points.
//   meshes::grid()      water or ground: a flat-shaded grid with gentle, seeded height noise.
//
// Axes: +x right, +y up, +z forward. A triangle (a, b, c) faces the way cross(b - a, c - a) points.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace glyph {

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // one per position
    std::vector<glm::vec4> colors;    // empty, or one per position
    std::vector<std::uint32_t> indices;

    // Appends a flat triangle; the normal comes from the winding.
    void addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
    void addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color);
    // Two triangles (a, b, c) and (a, c, d).
    void addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);
    void addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);
    // Appends another mesh moved by `transform`, tinted by `tint` (for props built from parts).
    void append(const MeshData& other, const glm::mat4& transform, glm::vec4 tint = glm::vec4(1.0f));

    std::size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    // Axis-aligned bounds; both zero for an empty mesh.
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;
};

namespace meshes {

MeshData box();
MeshData sphere(int subdivisions = 1);      // icosphere: 80 faces at 1, 20 at 0
MeshData cylinder(int segments = 12);
MeshData capsule(int segments = 12, int capRings = 3);
MeshData cone(int segments = 12);
MeshData plane();
MeshData quad();

// A strip through `centres`, `width` wide across the matching `rights` (unit vectors to the
// right of the travel direction). The top faces up = cross(forward, right). With a thickness
// the strip becomes a slab with side walls and a bottom. Fewer than two points, or a count
// mismatch, gives an empty mesh.
MeshData ribbon(std::span<const glm::vec3> centres, std::span<const glm::vec3> rights, float width,
                float thickness = 0.0f);

struct GridOptions {
    glm::vec2 size{40.0f, 40.0f};   // along x and z, centred on the origin
    glm::ivec2 cells{20, 20};
    float amplitude = 0.25f;        // heights stay within +-amplitude
    float wavelength = 6.0f;        // world units between bumps
    std::uint32_t seed = 1;
};
MeshData grid(const GridOptions& options = {});

} // namespace meshes
} // namespace glyph
