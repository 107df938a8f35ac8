/*
 * Checks the dialog in two roles: the briefing that opens levels one to ten, and messages shown
 * during play. Each test begins a run through the fixture, which stops at the briefing after one
 * frame. Dismissing it unfreezes time, and the tests then read the text, panel states and time
 * scale. Timed messages go by game time, so their tests depend on the time scale as well as on the
 * frames run.
 */
#include "engine/anim/animator.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

class DialogScriptTest : public GameplayTest {
protected:
    static std::string message() { return text("Canvas/Dialog/DialogText"); }
};

TEST_F(DialogScriptTest, EachLevelOpensWithItsObjective) {
    const std::string animals =
        "Drive carefully on muddy offroad track , Don't kill any animal on way and finish on "
        "time !!";
    const std::string sliding =
        "Drive carefully on muddy offroad track , Protect yourselves from land sliding and "
        "finish on time !!";
    const std::string both =
        "Drive carefully on muddy offroad track , Protect yourselves from land sliding , Don't "
        "kill any animal and finish on time !!";
    const std::string ram =
        "Drive carefully on farm track , Ram All the obstacles on the path and finish on time !!";
    // Entry level - 1 belongs to that level, so level 3 reads index 2, the sliding text.
    const std::string byLevel[] = {animals, ram, sliding, ram, animals, ram, both, both, ram, both};
    for (int level = 1; level <= 10; ++level) {
        // googletest runs SetUp once per test, so the loop calls it again to keep one level's
        // world and state out of the next.
        SetUp();
        startRun(level);
        EXPECT_EQ(message(), byLevel[level - 1]) << level;
    }
    SetUp();
    GC::activeLevel = 11;
    load();
    // Level 11 opens no briefing, so the dialog has to be activated by hand before the frame can
    // start its script.
    dialog().gameObject().setActive(true);
    frame();
    EXPECT_EQ(message(), "") << "other levels leave the text alone";
}

TEST_F(DialogScriptTest, DismissingStartsPlayAndReleasesTheBirdsOfTwoFourAndSix) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        SetUp();
        startRun(level);
        obj("Canvas/Dialog/Ok").getComponent<Button>()->click();
        EXPECT_FALSE(active("Canvas/Dialog"));
        EXPECT_TRUE(active("Canvas/Hud"));
        EXPECT_EQ(Time::timeScale(), 1.0f);
        // Comparing with the level number also proves that the other levels release no birds.
        EXPECT_EQ(active("Hazards/Level2Pigeons"), level == 2);
        EXPECT_EQ(active("Hazards/Level4Pigeons"), level == 4);
        EXPECT_EQ(active("Hazards/Level6Pigeons"), level == 6);
    }
}

TEST_F(DialogScriptTest, AMessageDuringPlayHidesTheHudWithoutFreezing) {
    startRun(5);
    drive();
    dialog().showObjBox("Now extinguish the city shop");
    EXPECT_EQ(message(), "Now extinguish the city shop");
    EXPECT_TRUE(active("Canvas/Dialog"));
    EXPECT_FALSE(active("Canvas/Hud"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    dialog().hideObjBox();
    EXPECT_TRUE(active("Canvas/Hud"));
}

TEST_F(DialogScriptTest, ScaleUpShowsThenHidesItselfOnTheGameClock) {
    startRun(3);
    drive();
    auto& animator = *obj("Canvas/Dialog").getComponent<Animator>();
    dialog().scaleUp("Checkpoint!");
    EXPECT_FALSE(animator.getBool("complete")) << "grows in";
    EXPECT_TRUE(active("Canvas/Dialog"));
    EXPECT_EQ(message(), "Checkpoint!");
    // The shrink falls between 3.4 s (204 frames) and 3.6 s after the call. A pending hideDialog
    // is the sign that it has begun.
    seconds(3.4f);
    EXPECT_FALSE(dialog().isInvoking("hideDialog"));
    seconds(0.2f);
    EXPECT_TRUE(dialog().isInvoking("hideDialog")) << "shrinking";
    EXPECT_TRUE(animator.getBool("complete"));
    seconds(1.2f);
    EXPECT_FALSE(active("Canvas/Dialog"));
    EXPECT_TRUE(active("Canvas/Hud"));

    Time::setTimeScale(0);
    dialog().scaleUp("Frozen");
    // These 600 frames carry no game time, so the pending scaleDown never comes due.
    seconds(10.0f);
    EXPECT_TRUE(dialog().isInvoking("scaleDown")) << "the shrink waits for the clock";
    EXPECT_TRUE(active("Canvas/Dialog"));
}

}  // namespace
}  // namespace mud::game::test
