// Reflected fields set from data: a value that does not fit is refused as a whole.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/world.h"

namespace glyph::test {
namespace {

class Script : public Behaviour {
public:
    std::vector<int> steps{1, 2, 3};
    std::array<int, 3> lanes{4, 5, 6};
    static void reflect(Reflect<Script>& r) { r.field("steps", &Script::steps).field("lanes", &Script::lanes); }
};
GLYPH_COMPONENT(Script);

// A set (from --set, an input script or a scene file) whose third entry is no number must leave
// the list as it was, not half written.
TEST(ReflectedLists, ARefusedEntryLeavesTheWholeListAsItWas) {
    Script script;
    const FieldContext cx{"level.json", "/objects/0/components/0"};
    for (const char* field : {"steps", "lanes"}) {
        SCOPED_TRACE(field);
        EXPECT_THROW(typeOf<Script>().field(field)->set(script, Json::parse(R"([7, 8, "x"])"), cx.at(field)), DataError);
    }
    EXPECT_EQ(script.steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(script.lanes, (std::array<int, 3>{4, 5, 6}));
    typeOf<Script>().field("lanes")->set(script, Json::parse("[9]"), cx.at("lanes"));
    EXPECT_EQ(script.lanes, (std::array<int, 3>{9, 5, 6})) << "a shorter list sets the first entries";
}

} // namespace
} // namespace glyph::test
