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

enum class Gait { Walk = 0, Trot = 1, Gallop = 5 };
} // namespace
} // namespace glyph::test

namespace glyph {
template <> struct EnumNames<test::Gait> {
    static constexpr std::array<std::pair<test::Gait, const char*>, 3> values{
        {{test::Gait::Walk, "Walk"}, {test::Gait::Trot, "Trot"}, {test::Gait::Gallop, "Gallop"}}};
};
} // namespace glyph

namespace glyph::test {
namespace {

class Rider : public Behaviour {
public:
    Gait gait = Gait::Walk;
    std::array<Gait, 2> lanes{Gait::Walk, Gait::Walk};
    static void reflect(Reflect<Rider>& r) { r.field("gait", &Rider::gait).field("lanes", &Rider::lanes); }
};
GLYPH_COMPONENT(Rider);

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

// Enum fields are read and shown by name; anything else is refused with the names there are.
TEST(ReflectedEnums, AreSetAndShownByNameAndAnUnknownNameIsRefusedListingTheNames) {
    Rider rider;
    const FieldInfo& gait = *typeOf<Rider>().field("gait");
    const FieldContext cx{"stable.json", "/objects/3/components/0"};
    gait.set(rider, Json("Gallop"), cx.at("gait"));
    EXPECT_EQ(rider.gait, Gait::Gallop);
    EXPECT_EQ(gait.get(rider), Json("Gallop"));
    typeOf<Rider>().field("lanes")->set(rider, Json::parse(R"(["Trot", "Gallop"])"), cx.at("lanes"));
    EXPECT_EQ(rider.lanes, (std::array<Gait, 2>{Gait::Trot, Gait::Gallop}));

    struct Bad {
        const char* json;
        const char* expected;
    };
    for (const Bad& bad : {Bad{R"("Canter")", R"(one of the names "Walk", "Trot", "Gallop" (not "Canter"))"},
                           Bad{R"("gallop")", R"(one of the names "Walk", "Trot", "Gallop" (not "gallop"))"},
                           Bad{"1", R"(one of the names "Walk", "Trot", "Gallop")"},
                           Bad{"null", R"(one of the names "Walk", "Trot", "Gallop")"}}) {
        SCOPED_TRACE(bad.json);
        try {
            gait.set(rider, Json::parse(bad.json), cx.at("gait"));
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file(), "stable.json");
            EXPECT_EQ(e.path(), "/objects/3/components/0/gait");
            EXPECT_EQ(e.expected(), bad.expected);
        }
        EXPECT_EQ(rider.gait, Gait::Gallop);
    }
}

} // namespace
} // namespace glyph::test
