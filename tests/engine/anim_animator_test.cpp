/*
 * Runs the Animator component in small scenes built from JSON text and checks the states it enters
 * and the transforms it writes. A typical test loads a scene, fetches the animator by path, sets
 * bool parameters, steps the world at 60 frames a second and reads the driven object's local
 * angles, scale or position. Other tests feed the controller parser faulty text, write a
 * controller out and parse it again, or attach a pass that records what it sees. The world, log
 * and time scale are shared by the process, so the fixture resets the engine before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }

    // Takes one or more comma-separated objects without the enclosing list and makes the result
    // the active scene. Fetch animators after this call, since it replaces the scene they are
    // found in.
    void load(const std::string& objects) {
        std::string error;
        auto scene = SceneLoader::buildSceneFromText("Anim", R"({"objects": [)" + objects + "]}",
                                                     "Anim.json", error);
        ASSERT_NE(scene, nullptr) << error;
        World::get().replaceActiveScene(std::move(scene));
    }

    static void run(float seconds) {
        // Rounding, not truncating, keeps a product that lands just under a whole number from
        // losing a frame: 0.25 s is 15 frames, 0.3 s is 18.
        const long frames = std::lround(seconds * 60);
        for (long i = 0; i < frames; ++i) World::get().frame(1 / 60.f);
    }

    static Animator& animatorOf(const char* path) {
        GameObject* o = World::get().find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o->getComponent<Animator>();
    }
    static Vec3 euler(const char* path) {
        return World::get().find(path)->transform().localEulerAngles();
    }
    static Vec3 scaleOf(const char* path) {
        return World::get().find(path)->transform().localScale();
    }
};

constexpr float kTol = 0.05f;

TEST_F(AnimatorTest, BarrierSwingsOnGoBackAndRisesOnGoUpFromAnyState) {
    load(
        R"({"name": "Barrier", "components": [{"type": "Animator", "controller": "anim/barrier.json"}],
             "children": [{"name": "Pole"}]})");
    Animator& a = animatorOf("Barrier");
    run(0.5f);
    EXPECT_EQ(a.currentState(), "Closed");

    a.setBool("goBack", true);
    World::get().frame(1 / 60.f);  // the change shows in the frame it was made
    EXPECT_EQ(a.currentState(), "Swing");
    run(0.5f);
    // Half the swing in half a second is about 0.5 degrees a frame, so 0.6 leaves room for the
    // extra frame stepped above.
    EXPECT_NEAR(euler("Barrier/Pole").y, 15, 0.6f);
    run(1.0f);
    EXPECT_NEAR(euler("Barrier/Pole").y, 30, kTol);  // a clip holds its last key

    a.setBool("goBack", false);
    run(0.5f);
    EXPECT_EQ(a.currentState(), "SwingBack");
    // Compared through deltaAngle so that an angle just under 360 also counts as close to zero.
    EXPECT_NEAR(deltaAngle(euler("Barrier/Pole").y, 0), 0, kTol);

    a.setBool("goBack", true);
    run(0.25f);
    // goBack stays true and the swing is only a quarter of a second in, so goUp has to win from a
    // state in mid-motion and also bring the yaw back to 0.
    a.setBool("goUp", true);
    run(1.0f);
    EXPECT_EQ(a.currentState(), "Raised");
    const Vec3 up = euler("Barrier/Pole");
    EXPECT_NEAR(up.z, 80, kTol);
    EXPECT_NEAR(deltaAngle(up.y, 0), 0, kTol);
    // A transition from any state does not restart the state it leads to.
    run(1.0f);
    EXPECT_EQ(a.currentState(), "Raised");
    // Two seconds have passed since goUp was set. Had the condition, still true, re-entered the
    // state on each frame, this time would stay near zero.
    EXPECT_GT(a.stateTime(), 1.9f);
}

TEST_F(AnimatorTest, DrillSpinsWhileIsTrueAndHoldsItsAngleWhenStopped) {
    // No default state is named and the drill starts in Idle, the first one listed. Parameters
    // given as a plain list start out false.
    load(R"({"name": "Drill", "components": [{"type": "Animator", "controller": {
               "parameters": ["isTrue"],
               "states": [{"name": "Idle"}, {"name": "Spin", "target": "Bit", "spin": {"axis": [0, 0, 1], "speed": 90}}],
               "transitions": [{"from": "Idle", "to": "Spin", "when": "isTrue"},
                               {"from": "Spin", "to": "Idle", "when": "isTrue", "is": false}]}}],
             "children": [{"name": "Bit"}]})");
    Animator& a = animatorOf("Drill");
    run(0.5f);
    EXPECT_NEAR(euler("Drill/Bit").z, 0, kTol);
    a.setBool("isTrue", true);
    run(1.0f);
    // Sixty frames of 1.5 degrees make 90. The tolerance is smaller than one frame's turn, so the
    // spin must begin in the very frame after the bool is set.
    EXPECT_NEAR(euler("Drill/Bit").z, 90, 0.1f);
    a.setBool("isTrue", false);
    run(1.0f);
    EXPECT_EQ(a.currentState(), "Idle");
    // Idle has no motion of its own and writes nothing to the bit, which therefore keeps its last
    // angle instead of returning to 0.
    EXPECT_NEAR(euler("Drill/Bit").z, 90, 0.1f);
    EXPECT_TRUE(!a.getBool("isTrue"));
}

// The transition from GrowIn to Shown has no condition and is taken once the pose is reached. The
// one to ShrinkOut names no source state, so it applies from any state while complete is true. The
// box starts at scale 0, which gives GrowIn something to grow from.
constexpr const char* kBox =
    R"({"name": "Box", "scale": [0, 0, 0], "components": [{"type": "Animator", "speed": %SPEED%, "controller": {
    "parameters": {"complete": false},
    "states": [{"name": "GrowIn", "pose": {"scale": [1, 1, 1], "duration": 0.5}},
               {"name": "Shown"},
               {"name": "ShrinkOut", "pose": {"scale": [0, 0, 0], "duration": 0.5}}],
    "transitions": [{"from": "GrowIn", "to": "Shown"},
                    {"to": "ShrinkOut", "when": "complete"},
                    {"from": "ShrinkOut", "to": "GrowIn", "when": "complete", "is": false}]}}]})";

std::string box(const char* speed) {
    std::string s = kBox;
    // The 7 is the length of the placeholder. The speed goes in unquoted, so it must be text that
    // JSON reads as a number.
    s.replace(s.find("%SPEED%"), 7, speed);
    return s;
}

TEST_F(AnimatorTest, BoxGrowsInSettlesAndShrinksOnComplete) {
    load(box("1"));
    Animator& a = animatorOf("Box");
    run(0.25f);
    EXPECT_NEAR(scaleOf("Box").x, 0.5f, kTol);  // eased: half way at half time
    run(0.3f);
    EXPECT_EQ(a.currentState(), "Shown");  // moved on once the pose was reached
    EXPECT_NEAR(scaleOf("Box").y, 1, 1e-5f);

    a.setBool("complete", true);
    // Thirty frames cover the 0.5 s pose exactly, so a shrink that began even one frame late would
    // miss the 1e-5 tolerance below.
    run(0.5f);
    EXPECT_EQ(a.currentState(), "ShrinkOut");
    EXPECT_NEAR(scaleOf("Box").z, 0, 1e-5f);
    a.setBool("complete", false);
    // Half a second to grow back, then a few frames to spare for the move on to Shown.
    run(0.6f);
    EXPECT_EQ(a.currentState(), "Shown");
}

TEST_F(AnimatorTest, SpeedAndTheTimeScaleSetThePace) {
    struct Case {
        const char* speed;
        float timeScale;
        float afterQuarterSecond;
    };
    // The pose lasts 0.5 s: at speed 1 a quarter second is half way, at speed 2 it is the whole
    // pose. A zero in either the speed or the time scale leaves the box at its starting scale of
    // 0.
    const Case cases[] = {{"1", 1, 0.5f}, {"2", 1, 1.0f}, {"0", 1, 0.0f}, {"1", 0, 0.0f}};
    for (const Case& c : cases) {
        // Each case needs a new box at scale 0, and the time scale is set after the reset and
        // before the first frame.
        resetEngine();
        Time::setTimeScale(c.timeScale);
        load(box(c.speed));
        run(0.25f);
        EXPECT_NEAR(scaleOf("Box").x, c.afterQuarterSecond, kTol)
            << "speed " << c.speed << " scale " << c.timeScale;
    }
}

TEST_F(AnimatorTest, LoopingClipWrapsAndKeysInterpolateLinearly) {
    // Each key is a time followed by a value: up to 2 at one second and back to 0 at two, where
    // the loop starts again.
    load(R"({"name": "Lift", "components": [{"type": "Animator", "controller": {
               "states": [{"name": "Bob", "clip": {"loop": true, "position": [[0, [0, 0, 0]], [1, [0, 2, 0]], [2, [0, 0, 0]]]}}]}}]})");
    run(0.5f);
    EXPECT_NEAR(World::get().find("Lift")->transform().localPosition().y, 1.0f, 0.02f);
    run(2.0f);  // 2.5 s: half way through the second cycle's first leg
    EXPECT_NEAR(World::get().find("Lift")->transform().localPosition().y, 1.0f, 0.02f);
    // 3.5 s in all wraps to 1.5 s, half way down the second leg, so the height is 1 once more.
    run(1.0f);
    EXPECT_NEAR(World::get().find("Lift")->transform().localPosition().y, 1.0f, 0.02f);
}

TEST_F(AnimatorTest, FaultyControllersAreRefusedAtLoadNamingThePlace) {
    struct Case {
        const char* controller;
        const char* mentions;
    };
    // A transition without a source state must have a condition, whereas the box above shows that
    // a source alone is enough. Misspelt keys are refused at each level, so a typing error cannot
    // pass as a setting left out.
    const Case cases[] = {
        {R"({"states": []})", "states: expected a list of at least one state"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name: 'A' is named twice"},
        {R"({"states": [{"name": "A", "spin": {"axis": [0, 0, 0], "speed": 1}}]})",
         "states[0].spin.axis"},
        {R"({"states": [{"name": "A", "clip": {"position": [[1, [0, 0, 0]], [0.5, [1, 1, 1]]]}}]})",
         "states[0].clip.position[1]: keys go forward in time"},
        {R"({"states": [{"name": "A", "pose": {"scale": [1, 1, 1]}, "spin": {"speed": 1}}]})",
         "one of clip, spin or pose"},
        {R"({"states": [{"name": "A", "pose": {"sclae": [1, 1, 1]}}]})",
         "states[0].pose: unknown key 'sclae'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "B"}]})",
         "transitions[0].to: no state named 'B'"},
        {R"({"parameters": ["up"], "states": [{"name": "A"}, {"name": "B"}], "transitions": [{"to": "B", "when": "down"}]})",
         "transitions[0].when: no parameter named 'down'"},
        {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"to": "B"}]})",
         "needs 'when'"},
        {R"({"states": [{"name": "A"}], "default": "Z"})", "default: no state named 'Z'"},
        {R"("anim/none.json")", "controller file 'anim/none.json' not found"},
        {R"({"states": [{"name": "A"}], "transiton": []})",
         "Animator.controller: unknown key 'transiton'"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The controller is pasted in as raw JSON, which lets a case be either an inline object or
        // a quoted file name.
        const std::string text =
            std::string(
                R"({"objects": [{"name": "Obj", "components": [{"type": "Animator", "controller": )") +
            c.controller + "}]}]}";
        EXPECT_EQ(SceneLoader::buildSceneFromText("Bad", text, "Bad.json", error), nullptr)
            << c.controller;
        // The message has to carry both the component's field and the place inside the controller.
        EXPECT_NE(error.find("Animator.controller"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST_F(AnimatorTest, UnknownParametersAndMissingTargetsLogAndChangeNothingElse) {
    // The barrier is loaded without its Pole child, so the states have nothing to drive.
    load(
        R"({"name": "Barrier", "components": [{"type": "Animator", "controller": "anim/barrier.json"}]})");
    Animator& a = animatorOf("Barrier");
    a.setBool("goUpp", true);
    EXPECT_FALSE(a.getBool("goUpp"));
    // Two lines, because setBool and getBool each report the unknown name.
    EXPECT_EQ(Log::countContaining("Animator on 'Barrier' has no parameter 'goUpp'"), 2u);
    a.setBool("goUp", true);
    run(0.5f);
    EXPECT_EQ(a.currentState(), "Raised");
    // Thirty frames ran with the target absent, yet it is reported once and not per frame, and the
    // state change still went through.
    EXPECT_EQ(Log::countContaining("state 'Raised' drives 'Pole', which is not there"), 1u);
}

TEST_F(AnimatorTest, AnInlineControllerReadsBackAsItWasWritten) {
    std::string error;
    auto first = AnimatorController::parse(R"({
        "parameters": {"on": true},
        "states": [{"name": "A", "target": "T", "clip": {"loop": true, "euler": [[0, [0, 0, 0]], [2, [0, 360, 0]]]}},
                   {"name": "B", "spin": {"axis": [1, 0, 0], "speed": -45}},
                   {"name": "C", "pose": {"position": [1, 2, 3], "duration": 0.5}}],
        "default": "B",
        "transitions": [{"from": "B", "to": "C", "when": "on", "is": false}, {"from": "C", "to": "A"}]})",
                                           error);
    ASSERT_TRUE(first) << error;
    Value written;
    FieldCodec<AnimatorController>::write(written, *first);
    // Parsing the dumped text, not comparing structures in memory, proves that the written form is
    // itself a valid controller.
    auto second = AnimatorController::parse(written.json.dump(), error);
    ASSERT_TRUE(second) << error << " in " << written.json.dump();
    EXPECT_EQ(second->parameters, first->parameters);
    EXPECT_EQ(second->defaults, first->defaults);
    // The default is held as an index into the states, so B reads back as 1.
    EXPECT_EQ(second->defaultState, 1);
    ASSERT_EQ(second->states.size(), 3u);
    EXPECT_EQ(second->states[0].target, "T");
    EXPECT_TRUE(second->states[0].motion.loop);
    // A key of 360 must not be wrapped to 0, or a full turn would become no motion at all.
    EXPECT_EQ(second->states[0].motion.euler.back().value, Vec3(0, 360, 0));
    EXPECT_EQ(second->states[1].motion.degreesPerSecond, -45);
    EXPECT_EQ(*second->states[2].motion.posePosition, Vec3(1, 2, 3));
    ASSERT_EQ(second->transitions.size(), 2u);
    EXPECT_EQ(second->transitions[0].value, false);
    // A transition with no condition carries -1 in place of a parameter index.
    EXPECT_EQ(second->transitions[1].parameter, -1);
}

// A rig that poses bones on top of the clips sees the clip's pose of this frame.
class RecordingPass : public Animator::Pass {
public:
    // Starts at -1, which neither a step nor the box's scale takes here, so a pass that never ran
    // would show.
    float lastDt = -1;
    float lastScale = -1;
    void apply(Animator& a, float dt) override {
        lastDt = dt;
        lastScale = a.transform().localScale().x;
    }
};

TEST_F(AnimatorTest, PassesRunAfterTheStatesEveryStep) {
    load(box("1"));
    Animator& a = animatorOf("Box");
    auto pass = std::make_unique<RecordingPass>();
    // The pointer is taken before the move, because the animator owns the pass from then on.
    RecordingPass* seen = pass.get();
    a.addPass(std::move(pass));
    EXPECT_EQ(a.findPass<RecordingPass>(), seen);
    run(0.25f);
    EXPECT_FLOAT_EQ(seen->lastDt, 1 / 60.f);
    // The box is still growing after 15 frames, so its scale differs from frame to frame. A pass
    // run ahead of the states would have recorded the previous frame's value.
    EXPECT_FLOAT_EQ(seen->lastScale, scaleOf("Box").x);
}

}  // namespace
}  // namespace mud::test
