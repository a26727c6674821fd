/*
 * Checks generated meshes by their geometry instead of against stored vertex lists. Helper
 * functions test general properties: flat normals that agree with the winding, watertightness,
 * convexity and enclosed volume. A parameterized suite puts each closed primitive through all of
 * them, while separate tests cover open surfaces, ribbons, seeded grids and the building and
 * appending of mesh data. The last test covers the library that stores meshes by name, either as
 * data or as a function that builds them, and raises a version on each replacement.
 */
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/mesh_library.h"

namespace glyph {
namespace {

// Every triangle has its own vertices, one shared unit normal, and that normal agrees with
// the winding, so the renderer's culling and the lighting see the same front side.
void expectFlatAndConsistent(const MeshData& mesh) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
    // checks still run.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    // Colours are optional, but once there are any, each vertex must have one.
    if (!mesh.colors.empty()) {
        ASSERT_EQ(mesh.colors.size(), mesh.positions.size());
    }
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        ASSERT_LT(std::max({a, b, c}), mesh.positions.size());
        glm::vec3 cross = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        // Checked before normalizing, because a triangle with no area has a zero cross product and
        // no direction to compare.
        ASSERT_GT(glm::length(cross), 1e-7f) << "degenerate triangle " << t / 3;
        glm::vec3 face = glm::normalize(cross);
        for (std::uint32_t v : {a, b, c}) {
            EXPECT_NEAR(glm::length(mesh.normals[v]), 1.0f, 1e-4f);
            // 0.999 is the cosine of about 2.6 degrees. A triangle wound the wrong way gives
            // roughly -1 and fails.
            EXPECT_GT(glm::dot(mesh.normals[v], face), 0.999f) << "triangle " << t / 3;
        }
    }
}

// Signed volume by the divergence theorem: positive only when the faces wind outwards.
float enclosedVolume(const MeshData& mesh) {
    double volume = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        glm::dvec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
                   c = mesh.positions[mesh.indices[t + 2]];
        // Each triangle forms a tetrahedron with the origin, and this is its signed volume. Parts
        // outside the mesh are added by one face and taken away by another, so the sum is right
        // wherever the origin lies, provided the mesh is closed. Doubles keep rounding small over
        // many triangles.
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(volume);
}

// Watertight: every directed edge is matched by the same edge the other way round.
void expectClosed(const MeshData& mesh) {
    // Flat shading gives each triangle its own vertices, so neighbours share positions but not
    // indices. Rounding to a grid of 1/10000 lets corners that differ only by rounding match: 0.5
    // and 0.50001 both become 5000.
    auto key = [](glm::vec3 p) {
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    std::map<std::pair<decltype(key({})), decltype(key({}))>, int> edges;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            auto from = key(mesh.positions[mesh.indices[t + e]]);
            // The modulo closes the loop: the third edge runs from corner 2 back to corner 0.
            auto to = key(mesh.positions[mesh.indices[t + (e + 1) % 3]]);
            ++edges[{from, to}];
        }
    }
    for (const auto& [edge, count] : edges) {
        auto reverse = edges.find({edge.second, edge.first});
        ASSERT_NE(reverse, edges.end()) << "open edge";
        // Comparing counts and not just presence catches a doubled triangle, whose edges would be
        // there twice against one reverse.
        EXPECT_EQ(reverse->second, count);
    }
}

// Convex shapes: no vertex lies in front of any face's plane.
void expectConvexOutward(const MeshData& mesh) {
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        // One corner and its normal stand for the whole face, which relies on the flatness that
        // expectFlatAndConsistent() checks.
        glm::vec3 a = mesh.positions[mesh.indices[t]], n = mesh.normals[mesh.indices[t]];
        for (glm::vec3 p : mesh.positions) ASSERT_LE(glm::dot(n, p - a), 1e-4f) << "face " << t / 3 << " faces inwards";
    }
}

struct ClosedPrimitive {
    // The mesh is made by a function so that it is built inside the test and not while the
    // parameter list is set up.
    const char* name;
    std::function<MeshData()> make;
    glm::vec3 low, high;  // expected bounds
    float volume;         // of the smooth shape the low-poly one stands for
    // GoogleTest finds this through the argument's type and prints the name in its messages
    // instead of the raw bytes.
    friend void PrintTo(const ClosedPrimitive& p, std::ostream* out) { *out << p.name; }
};

class ClosedPrimitives : public ::testing::TestWithParam<ClosedPrimitive> {};

TEST_P(ClosedPrimitives, AreFlatWatertightOutwardAndSized) {
    const ClosedPrimitive& p = GetParam();
    MeshData mesh = p.make();
    ASSERT_FALSE(mesh.empty());
    expectFlatAndConsistent(mesh);
    expectClosed(mesh);
    expectConvexOutward(mesh);
    for (int axis = 0; axis < 3; ++axis) {
        // Loose on purpose: a round shape made of few facets need not have a vertex exactly at
        // each extreme.
        EXPECT_NEAR(mesh.boundsMin()[axis], p.low[axis], 0.06f) << "axis " << axis;
        EXPECT_NEAR(mesh.boundsMax()[axis], p.high[axis], 0.06f) << "axis " << axis;
    }
    // Low-poly shapes fall a little short of the smooth volume, never by much.
    EXPECT_GT(enclosedVolume(mesh), p.volume * 0.80f);
    // The facets cut inside the curve, so the volume may fall short by up to a fifth but may
    // exceed the smooth one only by rounding. For a box the two are equal, which is what the extra
    // 0.1% is for.
    EXPECT_LE(enclosedVolume(mesh), p.volume * 1.001f);
}

const float pi = glm::pi<float>();
// Volumes come from the usual formulas with radius 0.5. The capsule is a cylinder of height 1 plus
// one whole sphere, about 0.785 + 0.524 = 1.309. The coarsest sphere is too angular for the 80%
// limit, so it is measured against 62% of the smooth volume and has narrower bounds. The names
// become part of the test names, where GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Render, ClosedPrimitives,
    ::testing::Values(
        ClosedPrimitive{"box", [] { return meshes::box(); }, glm::vec3(-0.5f), glm::vec3(0.5f), 1.0f},
        ClosedPrimitive{"sphere", [] { return meshes::sphere(); }, glm::vec3(-0.5f), glm::vec3(0.5f), 4.0f / 3.0f * pi * 0.125f},
        ClosedPrimitive{"coarse_sphere", [] { return meshes::sphere(0); }, glm::vec3(-0.43f), glm::vec3(0.43f),
                        4.0f / 3.0f * pi * 0.125f * 0.62f},
        ClosedPrimitive{"cylinder", [] { return meshes::cylinder(); }, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, pi * 0.25f * 2.0f},
        ClosedPrimitive{"capsule", [] { return meshes::capsule(); }, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f},
                        pi * 0.25f + 4.0f / 3.0f * pi * 0.125f},
        ClosedPrimitive{"cone", [] { return meshes::cone(); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, pi * 0.25f / 3.0f},
        ClosedPrimitive{"slab", [] {
            std::vector<glm::vec3> centres{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, rights(3, glm::vec3(1, 0, 0));
            // Width 2, thickness 0.5 and length 2 give a volume of 2. The thickness hangs below
            // the centre line, so y runs from -0.5 to 0.
            return meshes::ribbon(centres, rights, 2.0f, 0.5f);
        }, {-1.0f, -0.5f, 0.0f}, {1.0f, 0.0f, 2.0f}, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Render, SphereVerticesLieOnTheRadius) {
    for (int level : {0, 1, 2}) {
        for (glm::vec3 p : meshes::sphere(level).positions) EXPECT_NEAR(glm::length(p), 0.5f, 1e-5f);
    }
    EXPECT_EQ(meshes::sphere(0).triangleCount(), 20u);
    // Each triangle is split into four at the next level: 20 * 4 = 80.
    EXPECT_EQ(meshes::sphere(1).triangleCount(), 80u);
}

TEST(Render, OpenPrimitivesFaceTheirWay) {
    struct Case {
        MeshData mesh;
        glm::vec3 normal, low, high;
    };
    // These surfaces have an edge, so the closed, convex and volume checks do not apply. The
    // normals are compared with a fixed direction instead.
    for (const Case& c : {Case{meshes::plane(), {0, 1, 0}, {-5, 0, -5}, {5, 0, 5}},
                          Case{meshes::quad(), {0, 0, -1}, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}}) {
        expectFlatAndConsistent(c.mesh);
        for (glm::vec3 n : c.mesh.normals) EXPECT_GT(glm::dot(n, c.normal), 0.999f);
        EXPECT_EQ(c.mesh.boundsMin(), c.low);
        EXPECT_EQ(c.mesh.boundsMax(), c.high);
    }
}

TEST(Render, RibbonFollowsACurveWithItsTopUp) {
    // A quarter circle turning right, radius 20, sampled as a track would be.
    std::vector<glm::vec3> centres, rights;
    for (int i = 0; i <= 16; ++i) {
        float a = glm::half_pi<float>() * static_cast<float>(i) / 16.0f;
        // Starts at the origin heading along +z and ends at (20, 0, 20). Each right vector is
        // square to the path and points at the circle's centre, (20, 0, 0).
        centres.emplace_back(20.0f - 20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a));
        rights.emplace_back(std::cos(a), 0.0f, -std::sin(a));
    }
    MeshData flat = meshes::ribbon(centres, rights, 6.0f);
    expectFlatAndConsistent(flat);
    // 17 points make 16 segments of two triangles each. Without a thickness there is only the top
    // surface.
    EXPECT_EQ(flat.triangleCount(), 2u * 16u);
    for (glm::vec3 n : flat.normals) EXPECT_GT(n.y, 0.999f);
    // Edges sit half the width to either side of the centre line.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        // Searched by position, so the test does not depend on the order in which the ribbon emits
        // its vertices.
        bool foundLeft = false, foundRight = false;
        for (glm::vec3 p : flat.positions) {
            foundLeft |= glm::distance(p, centres[i] - rights[i] * 3.0f) < 1e-4f;
            foundRight |= glm::distance(p, centres[i] + rights[i] * 3.0f) < 1e-4f;
        }
        EXPECT_TRUE(foundLeft && foundRight) << "point " << i;
    }

    MeshData slab = meshes::ribbon(centres, rights, 6.0f, 0.4f);
    expectFlatAndConsistent(slab);
    expectClosed(slab);
    // A bend is not convex, so the sign of the volume is what shows that the faces point outwards.
    EXPECT_GT(enclosedVolume(slab), 0.0f);
}

TEST(Render, RibbonNeedsTwoMatchingPoints) {
    std::vector<glm::vec3> one{{0, 0, 0}}, two{{0, 0, 0}, {0, 0, 1}}, right(2, glm::vec3(1, 0, 0));
    // One point makes no segment, and two centres with a single right vector do not match. Both
    // give an empty mesh rather than a partial one.
    EXPECT_TRUE(meshes::ribbon(one, std::span(right).first(1), 2.0f).empty());
    EXPECT_TRUE(meshes::ribbon(two, std::span(right).first(1), 2.0f).empty());
    EXPECT_FALSE(meshes::ribbon(two, right, 2.0f).empty());
}

TEST(Render, GridIsGentleSeededAndSized) {
    meshes::GridOptions options;
    options.size = {30.0f, 50.0f};
    options.cells = {12, 20};
    options.amplitude = 0.4f;
    MeshData grid = meshes::grid(options);
    expectFlatAndConsistent(grid);
    EXPECT_EQ(grid.triangleCount(), 2u * 12u * 20u);
    // The grid is centred on the origin: 30 wide runs from -15 to 15, and 50 deep from -25 to 25.
    EXPECT_FLOAT_EQ(grid.boundsMin().x, -15.0f);
    EXPECT_FLOAT_EQ(grid.boundsMax().z, 25.0f);
    EXPECT_GE(grid.boundsMin().y, -0.4f);
    EXPECT_LE(grid.boundsMax().y, 0.4f);
    EXPECT_GT(grid.boundsMax().y - grid.boundsMin().y, 0.1f) << "the surface should not be flat";
    // A normal with y above 0.5 means a slope of less than 60 degrees.
    for (glm::vec3 n : grid.normals) EXPECT_GT(n.y, 0.5f) << "gentle slopes only";

    // The same options must give exactly the same surface, and a change of seed alone must give
    // another.
    EXPECT_EQ(meshes::grid(options).positions, grid.positions);
    options.seed = 2;
    EXPECT_NE(meshes::grid(options).positions, grid.positions);
}

TEST(Render, AppendMovesTintsAndKeepsMirroredPartsOutward) {
    MeshData prop;
    prop.append(meshes::box(), glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
    // A negative scale mirrors the box, which turns its winding inside out unless append()
    // reverses it. The volume check tells: the right result is 1 + 2 = 3, while an inverted second
    // box would give 1 - 2 = -1.
    prop.append(meshes::box(), glm::scale(glm::mat4(1.0f), glm::vec3(-2, 1, 1)), glm::vec4(1, 0, 0, 1));
    expectFlatAndConsistent(prop);
    EXPECT_NEAR(enclosedVolume(prop), 1.0f + 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(prop.boundsMax().y, 2.5f);
    EXPECT_FLOAT_EQ(prop.boundsMin().x, -1.0f);
    ASSERT_EQ(prop.colors.size(), prop.positions.size());
    // The first box was appended before the mesh had any colours, so its white has to be filled in
    // when the tinted one arrives.
    EXPECT_EQ(prop.colors.front(), glm::vec4(1.0f)) << "the untinted part stays white";
    EXPECT_EQ(prop.colors.back(), glm::vec4(1, 0, 0, 1));
}

TEST(Render, ColouredTrianglesBackfillWhite) {
    MeshData mesh;
    mesh.addTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    mesh.addQuad({0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, glm::vec4(0, 0, 1, 1));
    mesh.addTriangle({0, 0, 2}, {0, 1, 2}, {1, 0, 2});
    ASSERT_EQ(mesh.colors.size(), mesh.positions.size());
    EXPECT_EQ(mesh.colors[0], glm::vec4(1.0f));
    // The first triangle takes vertices 0 to 2, so the quad's blue starts at 3. The plain triangle
    // added afterwards must get white as well, or the colours would run short of the positions.
    EXPECT_EQ(mesh.colors[3], glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(mesh.colors.back(), glm::vec4(1.0f));
}

TEST(Render, LibraryHoldsPrimitivesAndVersionsReplacements) {
    MeshLibrary library;
    for (const char* name : {"box", "sphere", "cylinder", "capsule", "cone", "plane", "quad"}) {
        ASSERT_TRUE(library.contains(name)) << name;
        EXPECT_FALSE(library.find(name)->data.empty()) << name;
    }
    EXPECT_EQ(library.find("nothing"), nullptr);

    library.add("track", meshes::box());
    // The number is copied because the entry is about to be replaced.
    std::uint64_t first = library.find("track")->version;
    library.add("water", meshes::grid());
    library.add("track", meshes::plane());
    const MeshLibrary::Entry* track = library.find("track");
    // Versions rise across the whole library and not per name: the new track is newer than the
    // water added just before it.
    EXPECT_GT(track->version, library.find("water")->version);
    EXPECT_GT(track->version, first);
    EXPECT_EQ(track->data.positions, meshes::plane().positions);
    EXPECT_EQ(library.names().front(), "box");

    const std::uint64_t kept = track->version;
    library.add("track", [] { return meshes::grid(); });   // replaced by the way to build it
    const MeshLibrary::Entry* built = library.find("track");
    EXPECT_GT(built->version, kept);
    // Adding a builder drops the old data. The mesh is made on request, with `into` there to hold
    // the result.
    EXPECT_TRUE(built->data.empty());
    MeshData into;
    EXPECT_EQ(built->mesh(into).positions, meshes::grid().positions);
    EXPECT_EQ(library.find("water")->mesh(into).positions, meshes::grid().positions) << "kept data as it is";
}

} // namespace
} // namespace glyph
