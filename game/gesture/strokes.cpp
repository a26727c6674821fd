#include "game/gesture/strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace glyph::game {

const SignShape* findSignShape(std::string_view tag) {
    for (const SignShape& sign : kSignShapes) {
        if (sign.tag == tag) {
            return &sign;
        }
    }
    return nullptr;
}

std::string_view shapeNameOf(std::string_view pattern) {
    for (const ShapeEntry& entry : kShapeList) {
        if (entry.pattern == pattern) {
            return entry.name;
        }
    }
    return {};
}

std::vector<int> strokeCodes(std::string_view stroke) {
    std::vector<int> codes;
    for (char c : stroke) {
        if (c >= '1' && c <= '4') {
            codes.push_back(c - '0');
        }
    }
    return codes;
}

// ---------------------------------------------------------------------------------------------
// Building the stroke string

int quadrantCode(float dx, float dy) {
    if (dx > 0.0f && dy > 0.0f) return 1;
    if (dx < 0.0f && dy > 0.0f) return 2;
    if (dx < 0.0f && dy < 0.0f) return 3;
    if (dx > 0.0f && dy < 0.0f) return 4;
    return 0;
}

bool appendCode(StrokeState& state, int code) {
    if (code < 1 || code > 4) {
        return false;
    }
    state.dir += static_cast<char>('0' + code);
    state.dir += ' ';
    return true;
}

void beginStroke(StrokeState& state, glm::vec2 pointer) {
    state.x = std::trunc(pointer.x);
    state.y = std::trunc(pointer.y);
    state.start = false;
    state.shapename.clear();
    state.dir.clear();
}

int sampleStroke(StrokeState& state, glm::vec2 pointer) {
    state.xaxis = std::trunc(pointer.x) - state.x;
    state.yaxis = std::trunc(pointer.y) - state.y;
    // Compared with where the last code was determined, not with the previous frame, so a slow
    // stroke that moves one axis at a time still reads as the diagonal it is.
    const int code = quadrantCode(state.xaxis - state.rx, state.yaxis - state.ry);
    if (code == 0) {
        return 0;
    }
    state.rx = state.xaxis;
    state.ry = state.yaxis;
    if (code != state.dirr) {
        state.dirr = code;
        appendCode(state, code);
    }
    return code;
}

void resetSampling(StrokeState& state) {
    state.dirr = 0;
    state.rx = 0.0f;
    state.ry = 0.0f;
    state.xaxis = 0.0f;
    state.yaxis = 0.0f;
}

namespace {

bool endStroke(StrokeState& state) {
    state.start = true;
    stringmatch(state, state.dir);
    // The runner's check only sees the finished string, so resetting before the hand-over is
    // indistinguishable from resetting after it.
    resetSampling(state);
    return true;
}

}  // namespace

bool strokeFrame(StrokeState& state, const StrokePointer& pointer) {
    // Lifted and put down again since the last frame: the position is already the new finger's,
    // which is no movement of the finished stroke. The new stroke starts on the next frame.
    if (pointer.released && pointer.held && !state.start) {
        return endStroke(state);
    }
    // A tap inside one frame is pressed without ever being held: it still starts a stroke, or
    // its lift-off would hand the previous stroke over a second time.
    if (state.start && (pointer.held || pointer.pressed)) {
        beginStroke(state, pointer.position);
    }
    if (pointer.held) {
        sampleStroke(state, pointer.position);
    }
    return pointer.released && endStroke(state);
}

// ---------------------------------------------------------------------------------------------
// Matching

bool stringmatch(StrokeState& state, std::string_view dir) {
    state.dis = 0;
    state.max = 100;
    bool found = false;
    for (const ShapeEntry& entry : kShapeList) {
        state.s = entry.pattern;
        if (dir.find(entry.pattern) == std::string_view::npos) {
            continue;
        }
        state.dis = static_cast<int>(dir.size()) - static_cast<int>(entry.pattern.size());
        if (state.dis <= 4 && state.dis < state.max) {
            state.max = state.dis;
            state.final = entry.pattern;
            found = true;
        }
    }
    return found;
}

void applyShapeName(StrokeState& state) {
    const std::string_view name = shapeNameOf(state.final);
    if (!name.empty()) {
        state.shapename = name;
    }
}

// ---------------------------------------------------------------------------------------------
// Judging

namespace {

// A stroke far longer than a pattern (twice its length plus a code) is scribbling, not an attempt.
bool tooFarFrom(std::string_view pattern, long strokeLength) {
    const long patternLength = static_cast<long>(pattern.size());
    return std::labs(patternLength - strokeLength) >= patternLength + 2;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

bool ignoredByLengthPretest(std::string_view stroke, std::string_view expected,
                            std::string_view reverse) {
    const long length = static_cast<long>(stroke.size());
    return tooFarFrom(expected, length) && tooFarFrom(reverse, length);
}

bool strokeFits(std::string_view stroke, std::string_view expected, std::string_view reverse,
                bool reverseCounts) {
    return contains(stroke, expected) || (reverseCounts && contains(stroke, reverse));
}

StrokeVerdict judgeStroke(std::string_view stroke, std::string_view expected,
                          std::string_view reverse, bool reverseCounts) {
    if (expected.empty()) {
        return StrokeVerdict::NotJudged;
    }
    if (ignoredByLengthPretest(stroke, expected, reverse)) {
        return StrokeVerdict::Ignored;
    }
    return strokeFits(stroke, expected, reverse, reverseCounts) ? StrokeVerdict::Fits
                                                                : StrokeVerdict::Wrong;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

glm::vec2 codeStep(int code) {
    switch (code) {
        case 1: return {1.0f, 1.0f};
        case 2: return {-1.0f, 1.0f};
        case 3: return {-1.0f, -1.0f};
        default: return {1.0f, -1.0f};
    }
}

// The corners of a pattern drawn with unit diagonals from the origin.
std::vector<glm::vec2> unitCorners(const std::vector<int>& codes) {
    std::vector<glm::vec2> corners{glm::vec2(0.0f)};
    for (int code : codes) {
        corners.push_back(corners.back() + codeStep(code));
    }
    return corners;
}

// A uniform random offset in [-amount, amount] per axis. Built from the raw generator output,
// which the standard fixes, so a seed gives the same drawing with any standard library.
glm::vec2 jitter(std::mt19937& random, float amount) {
    const auto unit = [&random] {
        return static_cast<float>(static_cast<double>(random()) / 4294967295.0);
    };
    const float dx = unit();
    const float dy = unit();
    return {(2.0f * dx - 1.0f) * amount, (2.0f * dy - 1.0f) * amount};
}

}  // namespace

std::vector<glm::vec2> strokePolyline(std::string_view pattern, float margin) {
    std::vector<glm::vec2> points = unitCorners(strokeCodes(pattern));
    glm::vec2 low = points.front();
    glm::vec2 high = points.front();
    for (const glm::vec2& p : points) {
        low = glm::vec2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = glm::vec2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    const glm::vec2 extent = high - low;
    const float longest = std::max(extent.x, extent.y);
    const float scale = longest > 0.0f ? (1.0f - 2.0f * margin) / longest : 0.0f;
    const glm::vec2 centre = (low + high) * 0.5f;
    for (glm::vec2& p : points) {
        p = glm::vec2(0.5f) + (p - centre) * scale;
    }
    return points;
}

std::vector<glm::vec2> strokeSamples(std::string_view pattern, const StrokeDrawing& drawing) {
    const std::vector<int> codes = strokeCodes(pattern);
    const std::vector<glm::vec2> corners = unitCorners(codes);
    const int frames = std::max(drawing.frames, 2);
    const int steps = frames - 1;
    const int segments = static_cast<int>(codes.size());
    std::mt19937 random(drawing.seed);

    std::vector<glm::vec2> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        glm::vec2 unit = corners.front();
        // Each code gets a whole share of the steps, so its corner falls exactly on a sample;
        // with fewer steps than codes some codes are passed over within one step.
        for (int k = 0; k < segments; ++k) {
            const int first = k * steps / segments;
            const int last = (k + 1) * steps / segments;
            if (i > first && i <= last) {
                const float along = static_cast<float>(i - first) / static_cast<float>(last - first);
                const auto corner = static_cast<std::size_t>(k);
                unit = corners[corner] + codeStep(codes[corner]) * along;
                break;
            }
        }
        glm::vec2 position = drawing.start + unit * drawing.size;
        if (i > 0 && drawing.noise > 0.0f) {
            position += jitter(random, drawing.noise);
        }
        samples.emplace_back(std::round(position.x), std::round(position.y));
    }
    return samples;
}

}  // namespace glyph::game
