/*
 * Runs triggers and a hinge joint through the real physics step and checks what the game scripts
 * make of them. Bodies are placed straight onto a trigger, and the outcome is read from the log
 * and from the barrier's Animator. The chain test needs no push, since the link tears off under
 * the simulation alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/physics/hinge_joint.h"
#include "game/machines_support.h"

namespace mud::test {
namespace {

using game::GameConstants;

class MachinesPhysics : public ::testing::Test {
protected:
    void SetUp() override {
        resetMachines();
        ASSERT_EQ(SceneManager::loadNow("MachinesPhysics"), "");
        frames(1);
    }
    static bool goUp(const char* barrier) {
        return object(barrier).getComponent<Animator>()->getBool("goUp");
    }
    // Drives a body into a trigger and reports what the log said meanwhile.
    static std::vector<std::string> driveInto(const char* body, const char* trigger) {
        // Taken before the move, so that only lines logged from here on are returned.
        const size_t from = Log::count();
        object(body).transform().setPosition(object(trigger).transform().position());
        frames(2);
        std::vector<std::string> lines;
        for (size_t i = from; i < Log::count(); ++i) lines.push_back(Log::lines()[i].text);
        return lines;
    }
};

TEST_F(MachinesPhysics, OnlyThePlayerRaisesABarrierAndOnlyOnAPole) {
    // The body's name is logged whoever enters, so the log shows that the trigger fired although
    // the barrier stayed down.
    EXPECT_EQ(driveInto("Sheep", "Barrier"), std::vector<std::string>{"Sheep"});
    EXPECT_FALSE(goUp("Barrier"));

    // The right body but the wrong kind of trigger: it is logged, and goUp stays false.
    EXPECT_EQ(driveInto("Car", "Gate"), std::vector<std::string>{"Car"});
    EXPECT_FALSE(goUp("Gate"));

    EXPECT_EQ(driveInto("Car", "Barrier"), std::vector<std::string>{"Car"});
    EXPECT_TRUE(goUp("Barrier"));
    runFor(1.5f);
    EXPECT_EQ(object("Barrier").getComponent<Animator>()->currentState(), "Raised");

    // Driving out again does not lower it.
    object("Car").transform().setPosition({0, 1, -10});
    runFor(5);
    EXPECT_TRUE(goUp("Barrier"));
}

TEST_F(MachinesPhysics, AChainLinkTornOffItsHingeFailsTheLevelAndLogsTheForce) {
    runFor(0.5f);
    ASSERT_TRUE(GameConstants::isLevelFail);
    EXPECT_EQ(object("Link").getComponent<HingeJoint>(), nullptr);  // the joint is gone
    ASSERT_EQ(Log::countContaining("chain broke: "), 1u);
    for (const auto& line : Log::lines()) {
        if (line.text.rfind("chain broke: ", 0) == 0) {
            // Skips the 13 characters of "chain broke: " to parse the force that follows.
            EXPECT_GE(std::strtof(line.text.c_str() + 13, nullptr), 20.0f) << line.text;
        }
    }
}

}  // namespace
}  // namespace mud::test
