#include "engine/track/spline.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace glyph {
namespace {

// Points closer than this are one point: a zero-length segment has no direction.
constexpr double kMergeDistance = 1e-6;
// The arc-length table holds a sample every this many units (and a few per segment at least);
// with cubic interpolation between samples a position lands far inside a millimetre of the
// true arc-length point, even next to very unevenly spaced control points.
constexpr double kSampleSpacing = 0.5;
constexpr int kMinSamplesPerSegment = 16;
// The nearest-point search looks at the table's chords in blocks of this many, passing over a
// block whose box lies further from the point than the nearest chord found so far.
constexpr std::size_t kChordsPerBlock = 32;
// And those blocks in groups of this many, each with the box around its blocks' boxes, so that a
// long track's far stretches are passed over a group at a time.
constexpr std::size_t kBlocksPerGroup = 16;

const glm::dvec3 kWorldUp{0.0, 1.0, 0.0};
const glm::dvec3 kWorldRight{1.0, 0.0, 0.0};
const glm::dvec3 kWorldForward{0.0, 0.0, 1.0};

// Three-point Gauss-Legendre rule: exact for polynomials up to degree five, and a cubic's speed
// is so smooth over a short interval that the result is as good as exact.
template <typename Speed>
double integrate(const Speed& speed, double u0, double u1) {
    const double half = 0.5 * (u1 - u0);
    const double mid = 0.5 * (u0 + u1);
    const double offset = half * std::sqrt(0.6);
    return half * (5.0 / 9.0 * speed(mid - offset) + 8.0 / 9.0 * speed(mid) + 5.0 / 9.0 * speed(mid + offset));
}

std::vector<glm::vec3> withoutDuplicates(std::vector<glm::vec3> points, bool closed) {
    std::vector<glm::vec3> kept;
    for (const glm::vec3& p : points) {
        if (kept.empty() || glm::distance(glm::dvec3(kept.back()), glm::dvec3(p)) > kMergeDistance) kept.push_back(p);
    }
    // On a loop the last point runs into the first: repeating it would be a duplicate too.
    while (closed && kept.size() > 1 && glm::distance(glm::dvec3(kept.back()), glm::dvec3(kept.front())) <= kMergeDistance)
        kept.pop_back();
    return kept;
}

// right = cross(worldUp, forward), except on a vertical stretch where that cross product
// vanishes: there the world x axis, made perpendicular to forward, keeps the lanes on x.
glm::dvec3 rightOf(const glm::dvec3& forward) {
    const glm::dvec3 right = glm::cross(kWorldUp, forward);
    if (glm::length(right) > 1e-6) return glm::normalize(right);
    return glm::normalize(kWorldRight - glm::dot(kWorldRight, forward) * forward);
}

// The serial of the last path built (paths may be built on more than one thread).
std::atomic<std::uint64_t> lastSerial{0};

double clampFraction(double fraction) {
    return fraction > 0.0 ? std::min(fraction, 1.0) : 0.0;   // NaN reads as the start
}

} // namespace

Spline::Spline(std::vector<glm::vec3> controlPoints, bool closed)
    : points_(withoutDuplicates(std::move(controlPoints), closed)), closed_(closed && points_.size() >= 3),
      serial_(lastSerial.fetch_add(1, std::memory_order_relaxed) + 1) {
    buildSegments();
    buildTable();
    buildBlocks();
}

void Spline::buildSegments() {
    const std::size_t n = points_.size();
    if (n < 2) return;
    auto at = [&](std::size_t i) { return glm::dvec3(points_[i % n]); };
    if (closed_) {
        for (std::size_t i = 0; i < n; ++i) addSegment(at(i + n - 1), at(i), at(i + 1), at(i + 2));
        return;
    }
    const glm::dvec3 before = 2.0 * at(0) - at(1);          // mirrored end points
    const glm::dvec3 after = 2.0 * at(n - 1) - at(n - 2);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const glm::dvec3 p0 = i > 0 ? at(i - 1) : before;
        const glm::dvec3 p3 = i + 2 < n ? at(i + 2) : after;
        addSegment(p0, at(i), at(i + 1), p3);
    }
}

// The centripetal Catmull-Rom piece from p1 to p2, written as a cubic Hermite segment whose end
// tangents come from the non-uniform knots t(i+1) - t(i) = sqrt(|p(i+1) - p(i)|).
void Spline::addSegment(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& p2, const glm::dvec3& p3) {
    const double t01 = std::sqrt(glm::distance(p0, p1));
    const double t12 = std::sqrt(glm::distance(p1, p2));
    const double t23 = std::sqrt(glm::distance(p2, p3));
    const glm::dvec3 m1 = t12 * ((p1 - p0) / t01 - (p2 - p0) / (t01 + t12) + (p2 - p1) / t12);
    const glm::dvec3 m2 = t12 * ((p2 - p1) / t12 - (p3 - p1) / (t12 + t23) + (p3 - p2) / t23);
    segments_.push_back({p1, m1, 3.0 * (p2 - p1) - 2.0 * m1 - m2, 2.0 * (p1 - p2) + m1 + m2});
}

void Spline::buildTable() {
    if (segments_.empty()) return;
    tableDistance_.push_back(0.0);
    tableParam_.push_back(0.0);
    tablePosition_.push_back(segments_.front().position(0.0));
    double distance = 0.0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        auto speed = [&](double u) { return glm::length(segment.tangent(u)); };
        // How fast the curve parameter runs per unit of distance; a stalled curve (never seen
        // with centripetal knots, but cheap to guard) falls back to the chord's rate.
        auto paramRate = [&](double u, double chordRate) { return speed(u) > 1e-12 ? 1.0 / speed(u) : chordRate; };
        double estimate = 0.0;
        for (int k = 0; k < kMinSamplesPerSegment; ++k)
            estimate += integrate(speed, double(k) / kMinSamplesPerSegment, double(k + 1) / kMinSamplesPerSegment);
        const int samples = std::max(kMinSamplesPerSegment, int(std::ceil(estimate / kSampleSpacing)));
        for (int k = 1; k <= samples; ++k) {
            const double u0 = double(k - 1) / samples, u1 = double(k) / samples;
            const double stretch = integrate(speed, u0, u1);
            const double chordRate = (u1 - u0) / stretch;
            intervalRate_.push_back({paramRate(u0, chordRate), paramRate(u1, chordRate)});
            distance += stretch;
            tableDistance_.push_back(distance);
            tableParam_.push_back(double(i) + u1);
            tablePosition_.push_back(segment.position(u1));
        }
    }
    length_ = distance;
}

void Spline::buildBlocks() {
    for (std::size_t first = 0; first + 1 < tablePosition_.size(); first += kChordsPerBlock) {
        const std::size_t last = std::min(first + kChordsPerBlock, tablePosition_.size() - 1);   // the last chord's end
        Run block{tablePosition_[first], tablePosition_[first], first, last};
        for (std::size_t i = first + 1; i <= last; ++i) {
            block.low = glm::min(block.low, tablePosition_[i]);
            block.high = glm::max(block.high, tablePosition_[i]);
        }
        // A point worked out on a chord can round a hair outside the box of its ends.
        const glm::dvec3 margin(1e-9 * (1.0 + glm::length(block.high - block.low) + glm::length(block.high)));
        block.low -= margin;
        block.high += margin;
        blocks_.push_back(block);
    }
    for (std::size_t first = 0; first < blocks_.size(); first += kBlocksPerGroup) {
        const std::size_t last = std::min(first + kBlocksPerGroup, blocks_.size());
        Run group{blocks_[first].low, blocks_[first].high, first, last};
        for (std::size_t b = first + 1; b < last; ++b) {
            group.low = glm::min(group.low, blocks_[b].low);
            group.high = glm::max(group.high, blocks_[b].high);
        }
        groups_.push_back(group);
    }
}

const Spline::Segment& Spline::segmentOf(double param, double& u) const {
    const std::size_t index = std::min(std::size_t(param), segments_.size() - 1);
    u = param - double(index);
    return segments_[index];
}

// Binary search in the arc-length table, then cubic Hermite interpolation between the two
// samples, using how fast the curve parameter runs at each: on uneven control points the
// parameter bends too much within a sample for a straight-line blend to stay within a millimetre.
double Spline::curveParamAt(double fraction) const {
    const double distance = fraction * length_;
    const auto upper = std::upper_bound(tableDistance_.begin(), tableDistance_.end(), distance);
    const std::size_t hi = std::clamp<std::size_t>(std::distance(tableDistance_.begin(), upper), 1, tableDistance_.size() - 1);
    const std::size_t lo = hi - 1;
    const double width = tableDistance_[hi] - tableDistance_[lo];
    const double t = width > 0.0 ? std::clamp((distance - tableDistance_[lo]) / width, 0.0, 1.0) : 0.0;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * tableParam_[lo] + (t3 - 2 * t2 + t) * width * intervalRate_[lo].x +
           (-2 * t3 + 3 * t2) * tableParam_[hi] + (t3 - t2) * width * intervalRate_[lo].y;
}

glm::vec3 Spline::positionAt(double fraction) const {
    if (segments_.empty()) return points_.empty() ? glm::vec3(0.0f) : points_.front();
    double u = 0.0;
    const Segment& segment = segmentOf(curveParamAt(clampFraction(fraction)), u);
    return glm::vec3(segment.position(u));
}

TrackFrame Spline::frameAt(double fraction) const {
    glm::dvec3 position = points_.empty() ? glm::dvec3(0.0) : glm::dvec3(points_.front());
    glm::dvec3 forward = kWorldForward;
    if (!segments_.empty()) {
        double u = 0.0;
        const Segment& segment = segmentOf(curveParamAt(clampFraction(fraction)), u);
        position = segment.position(u);
        const glm::dvec3 tangent = segment.tangent(u);
        if (glm::length(tangent) > 1e-12) forward = glm::normalize(tangent);
    }
    const glm::dvec3 right = rightOf(forward);
    const glm::dvec3 up = glm::cross(forward, right);
    return {glm::vec3(position), glm::vec3(forward), glm::vec3(right), glm::vec3(up)};
}

double Spline::fractionAtDistance(double distance) const {
    if (length_ <= 0.0) return 0.0;
    return clampFraction(distance / length_);
}

// Projects the point onto every chord of the arc-length table to find the closest stretch, then
// polishes the answer on the curve itself: a point out in a side lane would otherwise land a
// little off, since a chord leans slightly away from the curve's tangent.
double Spline::nearestFraction(const glm::vec3& point) const {
    if (length_ <= 0.0) return 0.0;
    const glm::dvec3 p(point);
    // Every chord's point nearest to p, squared distance; the first chord at the least distance
    // wins, as a scan of the whole table in order would find it.
    auto chordNearest = [&](std::size_t i, double& t) {
        const glm::dvec3 a = tablePosition_[i];
        const glm::dvec3 chord = tablePosition_[i + 1] - a;
        const double chordSquared = glm::dot(chord, chord);
        t = chordSquared > 0.0 ? std::clamp(glm::dot(p - a, chord) / chordSquared, 0.0, 1.0) : 0.0;
        const glm::dvec3 offset = a + t * chord - p;
        return glm::dot(offset, offset);
    };
    auto boxSquared = [&](const Run& run) {
        const glm::dvec3 outside = glm::max(glm::max(run.low - p, p - run.high), glm::dvec3(0.0));
        return glm::dot(outside, outside);
    };
    // A bound first, from the block whose box is nearest in the group whose box is nearest: on a
    // long track most groups and blocks are then passed over by their box alone. Any chord's
    // distance bounds the answer; a near one passes over more.
    const auto nearestOf = [&](const std::vector<Run>& runs, std::size_t first, std::size_t last) -> const Run& {
        double least = std::numeric_limits<double>::infinity();
        std::size_t nearest = first;
        for (std::size_t i = first; i < last; ++i) {
            const double d = boxSquared(runs[i]);
            if (d < least) {
                least = d;
                nearest = i;
            }
        }
        return runs[nearest];
    };
    const Run& nearGroup = nearestOf(groups_, 0, groups_.size());
    const Run& nearBlock = nearestOf(blocks_, nearGroup.first, nearGroup.last);
    double bound = std::numeric_limits<double>::infinity();
    for (std::size_t i = nearBlock.first; i < nearBlock.last; ++i) {
        double t = 0.0;
        bound = std::min(bound, chordNearest(i, t));
    }
    double bestSquared = std::numeric_limits<double>::infinity();
    std::size_t bestChord = 0;
    double bestT = 0.0;
    for (const Run& group : groups_) {
        if (boxSquared(group) > bound) continue;   // nothing in it comes as near as the bound
        for (std::size_t b = group.first; b < group.last; ++b) {
            const Run& block = blocks_[b];
            if (boxSquared(block) > bound) continue;
            for (std::size_t i = block.first; i < block.last; ++i) {
                double t = 0.0;
                const double squared = chordNearest(i, t);
                if (squared < bestSquared) {
                    bestSquared = squared;
                    bestChord = i;
                    bestT = t;
                }
            }
        }
    }
    const double param = tableParam_[bestChord] + bestT * (tableParam_[bestChord + 1] - tableParam_[bestChord]);
    const double low = tableParam_[bestChord == 0 ? 0 : bestChord - 1];
    const double high = tableParam_[std::min(bestChord + 2, tableParam_.size() - 1)];
    return clampFraction(distanceAtParam(refineNearest(p, param, low, high)) / length_);
}

// Newton steps on (curve(u) - p) . tangent(u) = 0, kept between the neighbouring samples.
double Spline::refineNearest(const glm::dvec3& p, double param, double low, double high) const {
    for (int step = 0; step < 4; ++step) {
        double u = 0.0;
        const Segment& segment = segmentOf(param, u);
        const glm::dvec3 offset = segment.position(u) - p;
        const glm::dvec3 tangent = segment.tangent(u);
        const double slope = glm::dot(tangent, tangent) + glm::dot(offset, segment.bend(u));
        if (slope <= 0.0) break;                 // beyond the centre of the bend: no better answer
        param = std::clamp(param - glm::dot(offset, tangent) / slope, low, high);
    }
    return param;
}

// Arc length from the start to a curve parameter: the sample before it plus the short rest.
double Spline::distanceAtParam(double param) const {
    const auto upper = std::upper_bound(tableParam_.begin(), tableParam_.end(), param);
    const std::size_t hi = std::clamp<std::size_t>(std::distance(tableParam_.begin(), upper), 1, tableParam_.size() - 1);
    const std::size_t lo = hi - 1;
    double startU = 0.0;
    const Segment& segment = segmentOf(tableParam_[lo], startU);
    const double endU = startU + std::clamp(param - tableParam_[lo], 0.0, tableParam_[hi] - tableParam_[lo]);
    return tableDistance_[lo] + integrate([&](double u) { return glm::length(segment.tangent(u)); }, startU, endU);
}

} // namespace glyph
