// Ball boards, self-removing effects and the screen-size labels.
#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/props/ballmanager.h"
#include "game/props/small_behaviours.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

// Raw pointers into the race's world, owned by it and not by this struct. shape and volume belong
// to the board object, so once a solved board has been removed neither may be used; a test that
// needs the board afterwards takes a Ref first.
struct BallBoard {
    game::ballmanager* group;
    Animator* groupAnim;
    SpriteRenderer* shape;
    Collider* volume;
};

// The group and the board are separate objects joined through the script's anim and b references.
// Whether the board counts as solved is carried by shapeShown alone: a shown sprite is an unsolved
// board, a hidden one a solved board. The collider is a trigger, and the tests send the entry
// themselves through enter().
BallBoard makeBallBoard(Race& race, bool shapeShown, bool enemy) {
    GameObject& group = race.world().createObject("ball group");
    auto& manager = group.addComponent<game::ballmanager>();
    auto& anim = group.addComponent<Animator>();
    GameObject& board = race.world().createObject("ball board");
    board.transform().setPosition({40, -40, 0});
    auto& box = board.addComponent<BoxCollider>();
    box.setTrigger(true);
    auto& shape = board.addComponent<SpriteRenderer>();
    shape.setEnabled(shapeShown);
    auto& script = board.addComponent<game::ballsprite>();
    script.anim = script.refTo(&anim);
    script.b = script.refTo(&manager);
    script.enemy = enemy;
    return {&manager, &anim, &shape, &box};
}

// Sends the trigger message directly instead of moving the runner into the volume. The runner must
// exist and carry a Collider, because both lookups are dereferenced.
void enter(Race& race, const std::string& runner, Collider& volume) {
    race.world().sendTriggerEnter(volume.gameObject(), *race.object(runner).getComponent<Collider>());
}

// With entries at 0 and about 1 second, the group is still halted at 1.55, rolls by 1.65, and is
// checked again at about 2.75, after the second entry's own 1.6 seconds have ended at 2.6. The
// later entry neither prolongs the halt nor starts another.
TEST(BallBoards, AnUnsolvedBoardHaltsTheGroupForOnePointSixSecondsFromTheFirstEntry) {
    Race race;
    race.firstStep();
    BallBoard b = makeBallBoard(race, true, false);
    const double t0 = race.world().time().time;
    enter(race, "aj", *b.volume);
    race.runGame(1);
    enter(race, "aj (1)", *b.volume);   // a second runner a second later
    // Measured from t0 and not from the end of the previous run, so an overshoot there can't push
    // this check past the 1.6 second limit.
    race.runGame(t0 + 1.55 - race.world().time().time);
    EXPECT_TRUE(b.group->stopBall);
    EXPECT_FALSE(b.groupAnim->enabled());
    race.runGame(0.1);
    EXPECT_FALSE(b.group->stopBall);
    EXPECT_TRUE(b.groupAnim->enabled());
    race.runGame(1.1);   // the second entry's call finds the group rolling
    EXPECT_FALSE(b.group->stopBall);
    EXPECT_TRUE(b.groupAnim->enabled());
}

// The player's board leaves the group rolling and is gone by 2.1 seconds; the opponents' board
// halts the group and stays.
TEST(BallBoards, ASolvedBoardGoesTwoSecondsLaterUnlessItServesTheOpponents) {
    for (bool enemy : {false, true}) {
        SCOPED_TRACE(enemy ? "the opponents' board" : "the player's board");
        Race race;
        race.firstStep();
        BallBoard b = makeBallBoard(race, false, enemy);
        // Taken before the entry, since b.volume dangles once the board is removed, while a Ref
        // can still be tested.
        const Ref<GameObject> board = b.volume->gameObject().self();
        enter(race, "aj", *b.volume);
        EXPECT_EQ(b.group->stopBall, enemy);
        race.runGame(2.1);
        EXPECT_EQ(!board, !enemy) << "a removed object reads as empty";
    }
}

// No runner enters here. stopBall is written by hand, and one frame is enough for the animator's
// enabled state to follow it in either direction.
TEST(BallBoards, TheGroupsAnimationFollowsItsHaltEveryFrame) {
    Race race;
    race.firstStep();
    BallBoard b = makeBallBoard(race, true, false);
    b.group->stopBall = true;   // as a ball level starts, until Play
    race.frames(1);
    EXPECT_FALSE(b.groupAnim->enabled());
    b.group->stopBall = false;
    race.frames(1);
    EXPECT_TRUE(b.groupAnim->enabled());
}

// ----------------------------------------------------------------------------------------------
// Spawned effects

struct SoundSwitch {
    // sfx is true when sound is off. It is static and outlives the Race, so the destructor puts it
    // back to false even when an ASSERT leaves the test early; otherwise later tests would run
    // silent.
    explicit SoundSwitch(bool off) { game::canvasmanager::sfx = off; }
    ~SoundSwitch() { game::canvasmanager::sfx = false; }
};

// Detached, so it serves as the source for spawn's copies. selfdestruct is added before the
// AudioSource, the same order that the shipped templates are held to below.
GameObject& effectTemplate(World& world) {
    GameObject& fx = world.createDetached("burst");
    fx.addComponent<game::selfdestruct>();
    fx.addComponent<AudioSource>().clip = "pop";
    return fx;
}

// The sources are taken off the copy and not merely muted, which is why turning sound back on
// after the spawn can't start them. The copy itself still lives its three seconds: present at
// about 2.83, gone by about 3.13.
TEST(SelfRemovingEffects, OneMadeWithSoundOffStaysSilentWhenSoundComesBack) {
    Race race;
    race.firstStep();
    SoundSwitch off(true);
    const Ref<GameObject> copy = race.world().spawn(effectTemplate(race.world())).self();
    for (AudioSource* source : copy->getComponents<AudioSource>()) EXPECT_EQ(source->playCount(), 0);
    game::canvasmanager::sfx = false;
    race.frames(2);
    EXPECT_TRUE(copy->getComponents<AudioSource>().empty());
    race.runGame(2.8);
    EXPECT_TRUE(copy);
    race.runGame(0.3);
    EXPECT_FALSE(copy);
}

TEST(SelfRemovingEffects, OneMadeWithSoundOnPlaysAndGoesAfterThreeSeconds) {
    Race race;
    race.firstStep();
    SoundSwitch on(false);
    const Ref<GameObject> copy = race.world().spawn(effectTemplate(race.world())).self();
    ASSERT_EQ(copy->getComponents<AudioSource>().size(), 1u);
    // No frame has run yet, so the sound starts within spawn itself.
    EXPECT_EQ(copy->getComponent<AudioSource>()->playCount(), 1);
    race.runGame(3.05);
    EXPECT_FALSE(copy);
}

// Every effect and pop-up the race spawns carries it, so the sound switch silences them all.
TEST(SelfRemovingEffects, EveryShippedSpawnedEffectAndPopUpCarriesIt) {
    World world;
    SceneLoader loader(std::string(GLYPH_SOURCE_DIR) + "/assets");
    GameObject& root = loader.loadTemplate(world, "race/game_manager");
    const auto& gm = *root.getComponent<game::GameManager>();
    std::vector<const GameObject*> spawned{gm.coinEffect.get(), gm.poleEffects.get(), gm.obsEffects.get()};
    for (const auto& popUp : gm.namelist) spawned.push_back(popUp.get());
    for (const GameObject* fx : spawned) {
        // An empty slot in the manager's template must stop the test here, before the pointer is
        // used for its name.
        ASSERT_NE(fx, nullptr);
        SCOPED_TRACE(fx->name());
        ASSERT_FALSE(fx->components().empty());
        // First, so that its creation step comes before any sound's.
        EXPECT_EQ(fx->components().front()->typeName(), "selfdestruct");
    }
}

// ----------------------------------------------------------------------------------------------

TEST(ScreenSizeLabels, ShowTheScreenInPixels) {
    Race race;
    race.firstStep();
    GameObject& labels = race.world().createObject("sizes");
    GameObject& height = race.world().createObject("h", &labels);
    GameObject& width = race.world().createObject("w", &labels);
    auto& h = height.addComponent<Text>();
    auto& w = width.addComponent<Text>();
    auto& script = labels.addComponent<game::sample>();
    script.Height = script.refTo(&h);
    script.Width = script.refTo(&w);
    race.frames(1);
    // The headless screen is upright, so the height is the larger number.
    EXPECT_EQ(h.text, "Height is 1920");
    EXPECT_EQ(w.text, "Width is 1080");
}

}  // namespace
}  // namespace glyph::test
