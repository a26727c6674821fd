#pragma once
// The path a runner follows: a smooth curve through the level designer's control points.
// Positions along it are fractions 0..1 of its arc length, in double precision: a runner at
// 5 units/s on a 600-unit track moves about 1.4e-4 of the track per frame, which a float
// fraction could not resolve smoothly.
#include <glm/vec3.hpp>
#include <glm/ext/vector_double2.hpp>
#include <glm/ext/vector_double3.hpp>

#include <cstdint>
#include <vector>

namespace glyph {

// Where a runner stands on the track and which way it faces. All directions are unit vectors;
// right = normalize(cross(worldUp, forward)), so a track along +z has right = +x (lanes go by x).
struct TrackFrame {
    glm::vec3 position, forward, right, up;
};

// Centripetal Catmull-Rom curve (no cusps or loops inside a segment, even with uneven spacing),
// re-parameterised by arc length through a table built once at construction.
class Spline {
public:
    Spline() = default;                                  // empty: length 0, every position at the origin
    // Consecutive points closer than a micro-unit are merged. An open track's end tangents come
    // from mirrored end points, so two points make a straight line. A closed track needs three
    // distinct points; with fewer it stays open.
    explicit Spline(std::vector<glm::vec3> controlPoints, bool closed = false);

    double length() const { return length_; }
    bool closed() const { return closed_; }
    glm::vec3 positionAt(double fraction) const;         // fraction is clamped to [0,1]
    TrackFrame frameAt(double fraction) const;
    double fractionAtDistance(double distance) const;    // clamped to [0,1]
    double nearestFraction(const glm::vec3& point) const;
    const std::vector<glm::vec3>& controlPoints() const { return points_; }  // after merging duplicates
    // A number each path built from points gets, kept by its copies and by no other path: two
    // paths with the same serial have the same control points and the same closedness, so a
    // reader that keeps something made from a path can tell it is still current without
    // comparing the points. (An empty path has 0; two paths with different serials may still
    // have the same points.)
    std::uint64_t serial() const { return serial_; }

private:
    // One piece between two control points: p(u) = a + u(b + u(c + u d)), u in [0,1].
    struct Segment {
        glm::dvec3 a, b, c, d;
        glm::dvec3 position(double u) const { return a + u * (b + u * (c + u * d)); }
        glm::dvec3 tangent(double u) const { return b + u * (2.0 * c + u * 3.0 * d); }
        glm::dvec3 bend(double u) const { return 2.0 * c + 6.0 * u * d; }   // second derivative
    };

    void buildSegments();
    void addSegment(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& p2, const glm::dvec3& p3);
    void buildTable();
    void buildBlocks();
    double curveParamAt(double fraction) const;          // segment index + u
    double distanceAtParam(double param) const;
    double refineNearest(const glm::dvec3& point, double param, double low, double high) const;
    const Segment& segmentOf(double param, double& u) const;

    std::vector<glm::vec3> points_;
    bool closed_ = false;
    std::vector<Segment> segments_;
    // The arc-length table, in parallel arrays so the binary search only touches distances.
    std::vector<double> tableDistance_;
    std::vector<double> tableParam_;
    std::vector<glm::dvec3> tablePosition_;
    std::vector<glm::dvec2> intervalRate_;               // d(param)/d(distance) at both ends of each interval
    // The table's chords in blocks, each with the box around its points, and the blocks in groups,
    // each with the box around its blocks', for the nearest-point search.
    struct Run {
        glm::dvec3 low, high;
        std::size_t first, last;   // a block's chords, a group's blocks: first ... last - 1
    };
    std::vector<Run> blocks_;
    std::vector<Run> groups_;
    double length_ = 0.0;
    std::uint64_t serial_ = 0;
};

} // namespace glyph
