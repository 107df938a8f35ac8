/*
 * Checks the timed props: a barrier, blinkers, a siren and turn arrows, plus the chain's break
 * handler. Each timing test samples a short text pattern once per frame through recordChanges and
 * compares the list of changes with a table of offsets and patterns. Fields such as a period are
 * set after the scene loads and before its first frame, so they apply from the start.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "game/machines/animation_set.h"
#include "game/machines/back_lights_effect.h"
#include "game/machines/chain_break.h"
#include "game/machines/direction_arrow_anim.h"
#include "game/machines/siren_script.h"
#include "game/machines_support.h"

namespace mud::test {
namespace {

using game::GameConstants;

class MachinesProps : public ::testing::Test {
protected:
    void SetUp() override {
        resetMachines();
        ASSERT_EQ(SceneManager::loadNow("MachinesProps"), "");
    }
};

struct Expected {
    double after;  // seconds after the first reading
    const char* pattern;
};

// Times are taken relative to the first reading, so the moment at which the scene began does not
// matter.
void expectChanges(const std::vector<Change>& seen, const std::vector<Expected>& expected) {
    // Guards the indexing below, also when nothing was seen. A failure here leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(seen[i].at - seen[0].at, expected[i].after, 1e-4) << "change " << i;
        EXPECT_EQ(seen[i].pattern, expected[i].pattern) << "change " << i;
    }
}

TEST_F(MachinesProps, BarrierGoBackIsFalseForOnePeriodThenAlternates) {
    // Two periods show that the field is used and not a fixed interval.
    for (float period : {4.0f, 2.5f}) {
        SetUp();
        object("Barrier").getComponent<game::AnimationSet>()->time = period;
        Animator& animator = *object("Barrier").getComponent<Animator>();
        // The pole's controller answers in the frame the parameter changes.
        const auto seen = recordChanges(period * 4 + 0.5f, [&] {
            // Flag and state share one pattern, so a state that lagged behind its flag would show
            // up as an extra change and fail the count.
            return std::string(animator.getBool("goBack") ? "1:" : "0:") + animator.currentState();
        });
        // The extra 0.5 s of recording reaches past the fourth change but not to a fifth: with 2.5
        // the last falls at 10 of 10.5 s.
        expectChanges(seen, {{0, "0:Closed"},
                             {period, "1:Swing"},
                             {2 * period, "0:SwingBack"},
                             {3 * period, "1:Swing"},
                             {4 * period, "0:SwingBack"}});
        // The other parameter of the same controller must not be touched by the swinging.
        EXPECT_FALSE(animator.getBool("goUp"));
    }
}

TEST_F(MachinesProps, BlinkerGroupsSwapEachFrequencyAndLeaveUnpairedLightsAlone) {
    // R2 starts off and is past the first group's length: it never lights.
    for (float frequency : {0.5f, 0.2f}) {
        SetUp();
        object("Blinkers").getComponent<game::BackLightsEffect>()->frequency = frequency;
        const auto seen = recordChanges(frequency * 4 + 0.1f, [] {
            return activePattern(
                {"Blinkers/L0", "Blinkers/L1", "Blinkers/R0", "Blinkers/R1", "Blinkers/R2"});
        });
        expectChanges(seen, {{0, "11000"},
                             {frequency, "00110"},
                             {2 * frequency, "11000"},
                             {3 * frequency, "00110"},
                             {4 * frequency, "11000"}});
    }
}

TEST_F(MachinesProps, SirenRunsItsFourStepsEveryTenthOfASecond) {
    const auto seen = recordChanges(0.85f, [] {
        return activePattern({"Siren/S0", "Siren/S1", "Siren/S2", "Siren/S3"});
    });
    // One round takes 0.4 s, so the rows at 0.4 and 0.8 repeat the first. The next change would
    // come at 0.9, after the recording ends.
    expectChanges(seen, {{0, "1000"},
                         {0.1, "1100"},
                         {0.2, "0010"},
                         {0.3, "0011"},
                         {0.4, "1000"},
                         {0.5, "1100"},
                         {0.6, "0010"},
                         {0.7, "0011"},
                         {0.8, "1000"}});
}

TEST_F(MachinesProps, ArrowsLightOneAtATimeEachInterval) {
    const auto seen = recordChanges(4.3f, [] {
        return activePattern({"Turn/A0", "Turn/A1", "Turn/A2"});
    });
    // Three arrows at 0.7 s each make a round of 2.1 s.
    expectChanges(seen, {{0, "100"},
                         {0.7, "010"},
                         {1.4, "001"},
                         {2.1, "100"},
                         {2.8, "010"},
                         {3.5, "001"},
                         {4.2, "100"}});
}

TEST_F(MachinesProps, MissingLampsAreReportedOnceAndTheRestKeepBlinking) {
    // Covers two kinds of gap: lists that are too short, here and for the second lights, and a
    // null entry in a list of full length, for the arrows.
    object("Siren").getComponent<game::SirenScript>()->siren.pop_back();
    object("Blinkers").getComponent<game::BackLightsEffect>()->secondLights.resize(1);
    object("Turn").getComponent<game::DirectionArrowAnim>()->Arrows[1] = nullptr;
    object("Barrier").getComponent<game::AnimationSet>()->animator = nullptr;

    const auto siren = recordChanges(3, [] {
        return activePattern({"Siren/S0", "Siren/S1", "Siren/S2"});
    });
    // Three seconds hold about 30 steps. The fourth step of each round only adds the missing lamp
    // and so shows no change, which leaves about 23 changes, safely over 20.
    EXPECT_GT(siren.size(), 20u);
    EXPECT_EQ(Log::countContaining("SirenScript.siren[3] is not set"), 1u);
    EXPECT_EQ(Log::countContaining("BackLightsEffect.secondLights[1] is not set"), 1u);
    EXPECT_EQ(Log::countContaining("DirectionArrowAnim.Arrows[1] is not set"), 1u);
    // Unlike its neighbours it is not switched off when another arrow's turn comes.
    EXPECT_EQ(activePattern({"Turn/A1"}), "1");  // the unset arrow's object is left as it was

    runFor(6);  // two barrier steps
    EXPECT_EQ(Log::countContaining("AnimationSet.animator is not set"), 1u);
}

TEST_F(MachinesProps, ABrokenChainMarksTheLevelFailedAndLogsItsForce) {
    ASSERT_FALSE(GameConstants::isLevelFail);
    // Called directly, so the handler is tested without any physics and with a known force.
    object("Chain").getComponent<game::ChainBreak>()->onJointBreak(1250.5f);
    EXPECT_TRUE(GameConstants::isLevelFail);
    EXPECT_TRUE(Log::contains("chain broke: 1250.5"));
}

}  // namespace
}  // namespace mud::test
