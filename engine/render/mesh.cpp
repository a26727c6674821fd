/*
 * Builds flat-shaded triangle meshes as plain vertex arrays and generates the basic solids, path
 * ribbons and noisy ground from them. The generators place corners in winding order and hand them
 * to addTriangle or addQuad, which derive one normal per face and store three new vertices for it.
 * Cylinder, capsule and cone are only profiles; a shared helper turns them around the y axis.
 * Colours stay empty until something coloured arrives, and from then on the adding methods keep
 * them as long as the positions.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace glyph {

namespace {

constexpr glm::vec4 white{1.0f};

// The winding sets the direction: (0,0,0), (0,0,1), (1,0,0) gives (0,1,0). A triangle without area
// has no direction, so it gets straight up instead of a division by zero.
glm::vec3 faceNormal(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float length = glm::length(n);
    return length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace

void MeshData::addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Once the mesh has colours, these vertices need one too, or the array would fall behind the
    // positions.
    if (!colors.empty()) {
        addTriangle(a, b, c, white);
        return;
    }
    glm::vec3 n = faceNormal(a, b, c);
    auto first = static_cast<std::uint32_t>(positions.size());
    for (glm::vec3 p : {a, b, c}) {
        positions.push_back(p);
        normals.push_back(n);
    }
    indices.insert(indices.end(), {first, first + 1, first + 2});
}

void MeshData::addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
    // The first coloured triangle turns every earlier vertex white, so colours stay one per vertex.
    colors.resize(positions.size(), white);
    glm::vec3 n = faceNormal(a, b, c);
    auto first = static_cast<std::uint32_t>(positions.size());
    for (glm::vec3 p : {a, b, c}) {
        positions.push_back(p);
        normals.push_back(n);
        colors.push_back(color);
    }
    indices.insert(indices.end(), {first, first + 1, first + 2});
}

void MeshData::addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    addTriangle(a, b, c);
    addTriangle(a, c, d);
}

void MeshData::addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
    addTriangle(a, b, c, color);
    addTriangle(a, c, d, color);
}

void MeshData::append(const MeshData& other, const glm::mat4& transform, glm::vec4 tint) {
    // Any one source of colour makes the whole result coloured; without one, colors stays empty.
    bool coloured = !colors.empty() || !other.colors.empty() || tint != white;
    if (coloured) colors.resize(positions.size(), white);
    // The inverse transpose keeps normals perpendicular under uneven scaling: stretching x by 2
    // multiplies a normal's x by 0.5. That changes its length, hence the division below.
    glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform));
    // Read before the loop adds vertices. The other mesh counts from its own vertex 0, so with 6
    // vertices already here its index 2 becomes 8.
    auto first = static_cast<std::uint32_t>(positions.size());
    for (std::size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(glm::vec3(transform * glm::vec4(other.positions[i], 1.0f)));
        glm::vec3 n = normalMatrix * other.normals[i];
        float length = glm::length(n);
        normals.push_back(length > 0.0f ? n / length : n);
        if (coloured) colors.push_back(tint * (other.colors.empty() ? white : other.colors[i]));
    }
    // A mirroring transform turns the winding inside out; swap two corners to keep it facing out.
    bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        std::uint32_t a = other.indices[i], b = other.indices[i + 1], c = other.indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {first + a, first + b, first + c});
    }
}

glm::vec3 MeshData::boundsMin() const {
    if (positions.empty()) return glm::vec3(0.0f);
    // Starting from a real vertex keeps the origin out of the result when the mesh lies wholly to
    // one side of it.
    glm::vec3 low = positions.front();
    for (glm::vec3 p : positions) low = glm::min(low, p);
    return low;
}

glm::vec3 MeshData::boundsMax() const {
    if (positions.empty()) return glm::vec3(0.0f);
    glm::vec3 high = positions.front();
    for (glm::vec3 p : positions) high = glm::max(high, p);
    return high;
}

namespace meshes {

namespace {

// Turns a profile of (radius, height) points around the y axis. The profile runs from the bottom
// up with the solid on its inner side, which makes every face point outwards.
MeshData lathe(std::span<const glm::vec2> profile, int segments) {
    MeshData mesh;
    segments = std::max(segments, 3);
    // p.x is the radius; angle 0 points along +z and grows towards +x.
    auto at = [](glm::vec2 p, float angle) {
        return glm::vec3(p.x * std::sin(angle), p.y, p.x * std::cos(angle));
    };
    for (std::size_t ring = 0; ring + 1 < profile.size(); ++ring) {
        glm::vec2 low = profile[ring], high = profile[ring + 1];
        for (int s = 0; s < segments; ++s) {
            float a0 = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            float a1 = glm::two_pi<float>() * static_cast<float>(s + 1) / static_cast<float>(segments);
            glm::vec3 a = at(low, a0), b = at(low, a1), c = at(high, a1), d = at(high, a0);
            // At radius 0 a ring shrinks to one point, so a and b (or c and d) coincide and that
            // half of the quad is left out. A cone of 12 segments thus gets 12 base and 12 side
            // triangles.
            if (low.x > 0.0f) mesh.addTriangle(a, b, c);
            if (high.x > 0.0f) mesh.addTriangle(a, c, d);
        }
    }
    return mesh;
}

} // namespace

MeshData box() {
    MeshData mesh;
    // (normal, u, v) with cross(u, v) == normal, so each face's corners wind outwards.
    const std::array<std::array<glm::vec3, 3>, 6> faces{{
        {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)},
        {glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0)},
        {glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
        {glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)},
    }};
    for (const auto& [n, u0, v0] : faces) {
        glm::vec3 c = n * 0.5f, u = u0 * 0.5f, v = v0 * 0.5f;
        // Walking along u first and then v gives a normal along cross(u, v). The +x face starts at
        // (0.5, -0.5, -0.5).
        mesh.addQuad(c - u - v, c + u - v, c + u + v, c - u + v);
    }
    return mesh;
}

MeshData sphere(int subdivisions) {
    // The golden ratio, which makes these 12 points the corners of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<glm::vec3> points{
        {-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
        {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (auto& p : points) p = glm::normalize(p);
    std::vector<std::array<std::uint32_t, 3>> faces{
        {0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
        {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    // Each level splits a triangle into four: 20, 80, 320, up to 20480 at the cap of 5.
    for (int level = 0; level < std::clamp(subdivisions, 0, 5); ++level) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middles;
        auto middle = [&](std::uint32_t a, std::uint32_t b) {
            // The two triangles at an edge may walk it in opposite directions. Ordering the pair
            // gives 11 to 5 and 5 to 11 the same key (5, 11), so they share one middle point.
            auto key = std::minmax(a, b);
            auto found = middles.find(key);
            if (found != middles.end()) return found->second;
            // Normalizing lifts the middle of the straight edge onto the sphere, which is what
            // rounds the shape.
            points.push_back(glm::normalize(points[a] + points[b]));
            auto index = static_cast<std::uint32_t>(points.size() - 1);
            middles.emplace(key, index);
            return index;
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        for (auto [a, b, c] : faces) {
            std::uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the central one, all keeping the parent's winding.
            finer.push_back({a, ab, ca});
            finer.push_back({b, bc, ab});
            finer.push_back({c, ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces = std::move(finer);
    }
    MeshData mesh;
    for (auto [a, b, c] : faces) {
        glm::vec3 pa = points[a] * 0.5f, pb = points[b] * 0.5f, pc = points[c] * 0.5f;
        // The table above winds one way; face every triangle away from the centre to be sure.
        if (glm::dot(glm::cross(pb - pa, pc - pa), pa + pb + pc) < 0.0f) std::swap(pb, pc);
        mesh.addTriangle(pa, pb, pc);
    }
    return mesh;
}

MeshData cylinder(int segments) {
    // Bottom centre, bottom rim, top rim, top centre: starting and ending at radius 0 closes both
    // caps.
    const std::array<glm::vec2, 4> profile{{{0.0f, -1.0f}, {0.5f, -1.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}}};
    return lathe(profile, segments);
}

MeshData capsule(int segments, int capRings) {
    capRings = std::max(capRings, 1);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= capRings; ++i) {  // bottom pole up to the equator
        float angle = -glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
        profile.emplace_back(0.5f * std::cos(angle), -0.5f + 0.5f * std::sin(angle));
    }
    // The equator radius now appears at heights -0.5 and 0.5, and the band between the two is the
    // straight wall.
    for (int i = 0; i <= capRings; ++i) {  // equator up to the top pole
        float angle = glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
        profile.emplace_back(0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
    }
    // The cosine of a rounded quarter turn is not exactly zero. Setting the poles to 0 makes each
    // a single point, where lathe skips the collapsed triangles.
    profile.front().x = 0.0f;
    profile.back().x = 0.0f;
    return lathe(profile, segments);
}

MeshData cone(int segments) {
    const std::array<glm::vec2, 3> profile{{{0.0f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}}};
    return lathe(profile, segments);
}

MeshData plane() {
    MeshData mesh;
    mesh.addQuad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
    return mesh;
}

MeshData quad() {
    MeshData mesh;
    mesh.addQuad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
    return mesh;
}

MeshData ribbon(std::span<const glm::vec3> centres, std::span<const glm::vec3> rights, float width,
                float thickness) {
    MeshData mesh;
    const std::size_t count = centres.size();
    if (count < 2 || rights.size() != count) return mesh;
    std::vector<glm::vec3> left(count), right(count), down(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The direction runs from the previous point to the next, or along the one adjoining
        // segment at either end. Its length does not matter, because up is normalized.
        glm::vec3 forward = centres[std::min(i + 1, count - 1)] - centres[i == 0 ? 0 : i - 1];
        glm::vec3 up = glm::cross(forward, rights[i]);
        float length = glm::length(up);
        up = length > 0.0f ? up / length : glm::vec3(0.0f, 1.0f, 0.0f);
        left[i] = centres[i] - rights[i] * (width * 0.5f);
        right[i] = centres[i] + rights[i] * (width * 0.5f);
        // An offset, not a point: added to a top edge it gives the matching bottom edge.
        down[i] = -up * thickness;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // Both neighbours of a sample use the same left and right points, so no gap opens at
        // bends.
        mesh.addQuad(left[i], left[i + 1], right[i + 1], right[i]);
        if (thickness <= 0.0f) continue;
        glm::vec3 lb0 = left[i] + down[i], lb1 = left[i + 1] + down[i + 1];
        glm::vec3 rb0 = right[i] + down[i], rb1 = right[i + 1] + down[i + 1];
        mesh.addQuad(lb0, rb0, rb1, lb1);                    // bottom
        mesh.addQuad(right[i], right[i + 1], rb1, rb0);      // right wall
        mesh.addQuad(left[i], lb0, lb1, left[i + 1]);        // left wall
    }
    if (thickness > 0.0f) {
        std::size_t last = count - 1;
        // The end caps: the first faces back along the path, the last faces forward.
        mesh.addQuad(left[0], right[0], right[0] + down[0], left[0] + down[0]);
        mesh.addQuad(left[last], left[last] + down[last], right[last] + down[last], right[last]);
    }
    return mesh;
}

namespace {

float latticeValue(int x, int z, std::uint32_t seed) {
    // The unsigned casts make negative coordinates and overflowing products wrap in a defined way,
    // so a point and seed always hash to the same value.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(z) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits span 0 to 65535, and 65535 / 32767.5 is 2.
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;  // -1 ... 1
}

// Smooth value noise in -1 ... 1.
float valueNoise(glm::vec2 p, std::uint32_t seed) {
    // Flooring, unlike truncation, keeps the fraction in 0 to 1 below zero: -0.3 gives cell -1 and
    // fraction 0.7.
    glm::vec2 cell = glm::floor(p);
    glm::vec2 f = p - cell;
    // Smoothstep, flat at both ends, so the slope does not jump between cells: 0.25 becomes
    // 0.15625.
    glm::vec2 s = f * f * (3.0f - 2.0f * f);
    int x = static_cast<int>(cell.x), z = static_cast<int>(cell.y);
    float v00 = latticeValue(x, z, seed), v10 = latticeValue(x + 1, z, seed);
    float v01 = latticeValue(x, z + 1, seed), v11 = latticeValue(x + 1, z + 1, seed);
    return glm::mix(glm::mix(v00, v10, s.x), glm::mix(v01, v11, s.x), s.y);
}

} // namespace

MeshData grid(const GridOptions& options) {
    MeshData mesh;
    const int nx = std::max(options.cells.x, 1), nz = std::max(options.cells.y, 1);
    // Keeps the division below away from zero.
    const float wavelength = std::max(options.wavelength, 1e-3f);
    // Depends only on i and j, so adjoining cells compute identical corners and meet without
    // cracks, although they share no vertices.
    auto point = [&](int i, int j) {
        float x = (static_cast<float>(i) / static_cast<float>(nx) - 0.5f) * options.size.x;
        float z = (static_cast<float>(j) / static_cast<float>(nz) - 0.5f) * options.size.y;
        glm::vec2 p = glm::vec2(x, z) / wavelength;
        // The weights add up to 1 and each noise stays within -1 to 1, so heights stay within the
        // amplitude. The offset and the next seed keep the finer layer from echoing the coarse
        // one.
        float h = 0.65f * valueNoise(p, options.seed) + 0.35f * valueNoise(p * 2.0f + 17.0f, options.seed + 1);
        return glm::vec3(x, h * options.amplitude, z);
    };
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < nz; ++j) {
            glm::vec3 p00 = point(i, j), p01 = point(i, j + 1), p11 = point(i + 1, j + 1), p10 = point(i + 1, j);
            // Alternate the diagonal so the facets do not line up into stripes.
            if ((i + j) % 2 == 0) {
                mesh.addQuad(p00, p01, p11, p10);
            } else {
                // Starting one corner later splits the cell along p01 to p10 instead of p00 to
                // p11; the winding still faces up.
                mesh.addQuad(p01, p11, p10, p00);
            }
        }
    }
    return mesh;
}

} // namespace meshes
} // namespace glyph
