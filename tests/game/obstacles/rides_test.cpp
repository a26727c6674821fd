// The zipline's segments and the glass pane on the race fixture: the hook and model-height
// timings for the player and an opponent, a pane that shatters once whoever enters it, and
// an object kept out of the runners' rays.
#include <string>

#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/scene_loader.h"
#include "game/frontend/canvasmanager.h"
#include "game/opponents/ai.h"
#include "game/opponents/punch_obstacle.h"
#include "game/opponents/zipline.h"
#include "game/race/model_script.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

GameObject& make(Race& race, const std::string& templateName, glm::vec3 at) {
    World& world = race.world();
    auto& build = dynamic_cast<BuildList&>(*world.sceneSource());
    GameObject& copy = world.copyDetached(build.loader().loadTemplate(world, templateName));
    copy.transform().setPosition(at);
    world.adopt({&copy});
    return copy;
}

Collider& bodyOf(Race& race, const std::string& runner) { return *race.object(runner).getComponent<Collider>(); }

// The entering runner's model: the one under its modelanim.
game::ModelScript& modelOf(Race& race, const std::string& runner) {
    GameObject& o = race.object(runner);
    Animator* anim = runner == "aj" ? race.player().modelanim.get() : o.getComponent<game::AI>()->modelanim.get();
    return *anim->gameObject().getComponent<game::ModelScript>();
}

Animator& controllerOf(Race& race, const std::string& runner) {
    GameObject& o = race.object(runner);
    return runner == "aj" ? *race.player().a1 : *o.getComponent<game::AI>()->a1;
}

// ----------------------------------------------------------------------------------------------
// Zipline

struct SegmentCase {
    const char* segment;       // in the fixture's line: start, mid, end
    bool goesUp, goesDown;
    float letGoAfter;          // when the previous hook is let go
    bool endAnimation;         // "ropeend" 0.5 s after the entry
};

constexpr SegmentCase kSegments[] = {
    {"start", true, false, 0, false},
    {"mid", false, false, 0.15f, false},
    {"end", false, true, 0.15f, true},
};

// Each segment entered by the runner it serves: the model's height, the previous hook let go,
// this hook taken up 0.05 s after the entry riding 0.246 ahead, and the end's drop animation.
void expectSegmentTimings(const std::string& runner, bool player) {
    for (const SegmentCase& c : kSegments) {
        SCOPED_TRACE(runner + " at " + c.segment);
        Race race;
        race.frames(2);
        GameObject& line = make(race, "roadside/zip_line", race.object(runner).transform().position() + glm::vec3(0, 0, 30));
        GameObject& segment = *line.find(c.segment);
        auto& zip = *segment.getComponent<game::zipline>();
        zip.playerBool = player;
        EXPECT_EQ(segment.layer(), 2) << "segments stay out of the rays";
        // The previous hook rides on the runner, as the segment before left it.
        GameObject& previous = *zip.prevHook;
        if (zip.prevHook.get() != zip.Hook.get()) previous.transform().setParent(&race.object(runner).transform());
        game::ModelScript& model = modelOf(race, runner);
        race.world().sendTriggerEnter(segment, bodyOf(race, runner));
        EXPECT_EQ(race.log().count("setParent!!"), 1);
        EXPECT_EQ(model.GoUp, c.goesUp);
        EXPECT_EQ(model.goDown, c.goesDown);
        const bool firstLetsGoOfItsOwn = c.letGoAfter == 0;
        Transform* stillOn = firstLetsGoOfItsOwn ? nullptr : &race.object(runner).transform();
        EXPECT_EQ(previous.transform().parent(), stillOn);

        // Frames of 1/60 s from the entry: 2 = 0.033 s, 4 = 0.067 s, and so on.
        GameObject& hook = *zip.Hook;
        race.frames(2);
        EXPECT_NE(hook.transform().parent(), &race.object(runner).transform());
        race.frames(2);
        ASSERT_EQ(hook.transform().parent(), &race.object(runner).transform());
        EXPECT_NEAR(hook.transform().position().z - race.object(runner).transform().position().z, 0.246f, 1e-4f);
        race.frames(4);   // 0.133 s
        if (!firstLetsGoOfItsOwn) {
            EXPECT_EQ(previous.transform().parent(), stillOn);
        }
        race.frames(2);   // 0.167 s
        if (!firstLetsGoOfItsOwn) {
            EXPECT_EQ(previous.transform().parent(), nullptr);
        }
        Animator& controller = controllerOf(race, runner);
        controller.resetTrigger("ropeend");
        race.frames(19);  // 0.483 s
        EXPECT_FALSE(controller.isTriggerSet("ropeend"));
        race.frames(2);   // 0.517 s
        EXPECT_EQ(controller.isTriggerSet("ropeend"), c.endAnimation);
    }
}

TEST(Zipline, SegmentTimingsForThePlayer) { expectSegmentTimings("aj", true); }
TEST(Zipline, SegmentTimingsForAnOpponent) { expectSegmentTimings("aj (1)", false); }

// A runner set back to the first segment takes its hook again: the start lets go of its own hook.
TEST(Zipline, ComingBackToTheStartTakesItsHookAgain) {
    Race race;
    race.frames(2);
    GameObject& line = make(race, "roadside/zip_line", glm::vec3(0, 0, 30));
    GameObject& start = *line.find("start");
    GameObject& hook = *line.find("start/hook");
    for (int pass = 0; pass < 2; ++pass) {
        race.world().sendTriggerEnter(start, bodyOf(race, "aj"));
        race.runGame(0.1);
        EXPECT_EQ(hook.transform().parent(), &race.object("aj").transform()) << "pass " << pass;
    }
}

// A segment serves one kind of runner; another runner entering it is a fault the level checker
// names. The entry stops at the fault: the hook is not taken.
TEST(Zipline, TheWrongKindOfRunnerTakesNoHook) {
    Race race;
    race.frames(2);
    GameObject& line = make(race, "roadside/zip_line", glm::vec3(0, 0, 30));
    race.world().sendTriggerEnter(*line.find("start"), bodyOf(race, "aj (1)"));
    race.runGame(0.2);
    EXPECT_EQ(race.log().count("setParent!!"), 0);
    EXPECT_GE(race.log().count("/zipline.onTriggerEnter: the entering runner's running is empty"), 1) << race.log().text();
    EXPECT_EQ(line.find("start/hook")->transform().parent(), &line.find("start")->transform());
}

// ----------------------------------------------------------------------------------------------
// Glass pane

int liveCopies(Race& race, const std::string& name) {
    int n = 0;
    for (auto& o : race.world().objects())
        if (o->name() == name && !o->removed() && !o->removalPending()) ++n;
    return n;
}

TEST(GlassPane, ShattersOnceASecondAfterTheFirstEntryWhereThatRunnerEntered) {
    Race race;
    race.frames(2);
    GameObject& pane = make(race, "roadside/pane", glm::vec3(0, 0, 30));
    const Ref<GameObject> live = pane.self();
    AudioSource& glass = *race.manager().glassSound;
    const glm::vec3 firstAt = race.object("aj").transform().position();
    race.world().sendTriggerEnter(pane, bodyOf(race, "aj"));
    race.runGame(0.5);
    race.world().sendTriggerEnter(pane, bodyOf(race, "aj (1)"));
    race.object("aj").transform().setPosition(firstAt + glm::vec3(0, 0, 3));   // runs on meanwhile
    race.runGame(0.48);
    EXPECT_FALSE(glass.enabled());
    EXPECT_EQ(liveCopies(race, "glass effect"), 0);
    race.runGame(0.04);
    EXPECT_TRUE(glass.enabled());
    ASSERT_EQ(liveCopies(race, "glass effect"), 1);
    EXPECT_NEAR(glm::distance(race.spawned("glass effect")->transform().position(), firstAt), 0, 1e-4f);
    race.frames(1);
    EXPECT_FALSE(live) << "the pane is gone";
    // The second entry's wait ends with the pane: no second shatter. The manager cleans up.
    race.runGame(1.4);
    EXPECT_TRUE(glass.enabled());
    EXPECT_EQ(liveCopies(race, "glass effect"), 1);
    race.runGame(0.12);
    EXPECT_FALSE(glass.enabled());
    EXPECT_EQ(liveCopies(race, "glass effect"), 0);
}

TEST(GlassPane, TwoRunnersInTheSameFrameStillShatterItOnce) {
    Race race;
    race.frames(2);
    GameObject& pane = make(race, "roadside/pane", glm::vec3(0, 0, 30));
    race.world().sendTriggerEnter(pane, bodyOf(race, "aj (1)"));
    race.world().sendTriggerEnter(pane, bodyOf(race, "aj (2)"));
    race.runGame(1.1);
    EXPECT_EQ(liveCopies(race, "glass effect"), 1);
}

TEST(GlassPane, WithEffectsSwitchedOffTheGlassBreaksWithoutItsSound) {
    game::canvasmanager::sfx = true;
    Race race;
    race.frames(2);
    GameObject& pane = make(race, "roadside/pane", glm::vec3(0, 0, 30));
    race.world().sendTriggerEnter(pane, bodyOf(race, "aj"));
    race.runGame(1.1);
    game::canvasmanager::sfx = false;
    EXPECT_EQ(liveCopies(race, "glass effect"), 1);
    EXPECT_FALSE(race.manager().glassSound->enabled());
}

// ----------------------------------------------------------------------------------------------
// Out of the rays

TEST(RopeIgnoreLayerResetter, KeepsItsObjectOutOfTheRunnersRays) {
    for (bool resetter : {false, true}) {
        SCOPED_TRACE(resetter);
        Race race;
        GameObject& post = race.world().createDetached("post");
        post.transform().setPosition({0, 0, 6});   // between the runner and the fixture's sign
        auto& box = post.addComponent<BoxCollider>();
        box.setSize({2, 4, 1});
        box.setCenter({0, 2, 0});
        if (resetter) post.addComponent<game::RopeIgnoreLayerResetter>();
        race.world().adopt({&post});
        race.firstStep();
        ASSERT_NE(race.player().hit.get(), nullptr);
        EXPECT_EQ(race.player().hit->gameObject().name(), resetter ? "sign" : "post");
    }
}

}  // namespace
}  // namespace glyph::test
