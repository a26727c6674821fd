// Reading JSON text: a fault names the place where a person can find it, and values nested too
// deep to walk safely are refused before anything walks them.
#include <gtest/gtest.h>

#include "engine/core/json_text.h"

namespace glyph {
namespace {

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

struct BadText {
    const char* name;
    std::string text;
    std::string path;       // where the fault must be placed
    const char* expected;   // part of what must have been expected there
};

void PrintTo(const BadText& c, std::ostream* out) { *out << c.name; }

class BadJsonText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadJsonText, IsRefusedWithFileAndPlace) {
    const BadText& c = GetParam();
    try {
        parseJson(c.text, "level.json");
        FAIL() << "accepted " << c.name;
    } catch (const DataError& e) {
        EXPECT_EQ(e.file(), "level.json");
        EXPECT_EQ(e.path(), c.path) << e.what();
        EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadJsonText,
    ::testing::Values(
        // Deep enough to exhaust the stack of anything that copies the value recursively.
        BadText{"lists_150000_deep", nested(150000, "[", "1", "]"), nested(kMaxJsonNesting, "/0", "", ""),
                "levels of nested"},
        BadText{"objects_deep_in_a_field", R"({ "objects": [ { "target": )" + nested(150000, R"({"a~/": )", "1", "}") + "} ] }",
                "/objects/0/target" + nested(kMaxJsonNesting - 3, "/a~0~1", "", ""), "levels of nested"},
        BadText{"number_beyond_a_double", R"({ "objects": [ { "position": [1, 2, 1e999] } ] })",
                "/objects/0/position/2", "1e999 is too large"},
        BadText{"negative_number_beyond", R"({ "speed": -2e400 })", "/speed", "-2e400 is too large"},
        BadText{"broken_syntax", "{\n  \"a\": 1,\n}", "line 3 column 1", "valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonText, ReadsCommentsAndNestingUpToTheLimit) {
    const nlohmann::json deepest = parseJson(nested(kMaxJsonNesting - 1, "[", "7 // seven\n", "]"), "deep.json");
    const nlohmann::json* v = &deepest;
    for (int i = 0; i < kMaxJsonNesting - 1; ++i) v = &(*v)[0];
    EXPECT_EQ(*v, 7);
    EXPECT_THROW(parseJson(nested(kMaxJsonNesting + 1, "[", "", "]"), "deep.json"), DataError);
    EXPECT_THROW(parseJson("1 // no comments here", "(set)", false), JsonSyntaxError);
}

} // namespace
} // namespace glyph
