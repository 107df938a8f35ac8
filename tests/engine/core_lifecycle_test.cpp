/*
 * Runs the engine's world one fixed step at a time and checks when components are created,
 * started, updated, disabled and destroyed, and how timed calls, coroutines, scene loads and
 * searches fit into those frames. Probe components append strings such as "A:update" to one shared
 * event list, so many tests clear that list, make a change, run some frames and compare what was
 * recorded. The world, the clock and the list are shared by the whole process, which is why the
 * engine is reset before each test. Deactivation takes effect inside the call, while destruction
 * and an ordinary scene load wait for a frame to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/probe.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

// Sixty frames make one game second, so a delay of 0.1 s is about 6 frames and 0.5 s about 30. The
// frame counts in the tests are worked out from this step.
constexpr float kDt = 1.0f / 60.0f;

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    // Bound when the fixture is constructed, before SetUp runs, so the reset must clear this same
    // World and not put another in its place.
    World& world = World::get();
    // The step passed is the real one. Time scale is applied further in, so at scale 0 these
    // frames still advance real time while game time stands still.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kDt);
    }
    // Matches the whole string, label included: "A:ping" is not counted for another component's
    // ping.
    static long countOf(const std::string& e) {
        return std::count(events().begin(), events().end(), e);
    }
};

TEST_F(Lifecycle, EveryComponentIsCreatedBeforeAnyStartsAndStartsFollowExecutionOrder) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    // Six creation events and three starts. C and K do not appear because C loads inactive, and E
    // starts first although it was created last.
    const std::vector<std::string> head(events().begin(), events().begin() + 9);
    EXPECT_EQ(head,
              (std::vector<std::string>{"A:awake", "A:enable", "B:awake", "B:enable", "E:awake",
                                        "E:enable", "E:start", "A:start", "B:start"}));
    // Updates are expected with E last, as in creation, so the order of starts says nothing about
    // the order of updates.
    EXPECT_EQ(only(":update"), (std::vector<std::string>{"A:update", "B:update", "E:update"}));
}

TEST_F(Lifecycle, AnObjectThatLoadsInactiveIsCreatedWhenFirstActivated) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(2);
    EXPECT_EQ(countOf("C:awake"), 0);
    GameObject* c = world.find("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(world.find("A")->getComponent<Probe>()->other.get(),
              c);  // references resolve to inactive objects

    // Cleared so that the next comparison holds only what setActive records itself: both objects
    // are created inside the call, parent first, with no frame run. Their starts wait for the next
    // frame.
    events().clear();
    c->setActive(true);
    EXPECT_EQ(events(), (std::vector<std::string>{"C:awake", "C:enable", "K:awake", "K:enable"}));
    frames(1);
    auto starts = only(":start");
    EXPECT_EQ(starts, (std::vector<std::string>{"C:start", "K:start"}));
    auto cStart = std::find(events().begin(), events().end(), "C:start");
    auto cUpdate = std::find(events().begin(), events().end(), "C:update");
    // Both iterators point into the same list, so less-than means recorded earlier. Had C never
    // started, cStart would be end() and the check would fail.
    EXPECT_LT(cStart, cUpdate);
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenAndReactivatingDoesNotStartAgain) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    GameObject* c = world.find("C");
    c->setActive(true);
    frames(1);
    events().clear();
    c->setActive(false);
    // Recorded inside setActive, before any frame, with the parent ahead of its child.
    EXPECT_EQ(events(), (std::vector<std::string>{"C:disable", "K:disable"}));
    EXPECT_FALSE(world.find("C/Kid")->activeInHierarchy());
    // The child's own flag is untouched by its parent. That flag is what lets it come back when
    // the parent is switched on again.
    EXPECT_TRUE(world.find("C/Kid")->activeSelf());
    frames(1);
    EXPECT_EQ(countOf("K:update"), 0);
    // The list has not been cleared since the deactivation, so the counts below cover one frame
    // while off and one after: one enable, one update and no second start.
    c->setActive(true);
    frames(1);
    EXPECT_EQ(countOf("C:start"), 0);
    EXPECT_EQ(countOf("C:enable"), 1);
    EXPECT_EQ(countOf("C:update"), 1);
}

TEST_F(Lifecycle, ADisabledComponentGetsNoUpdatesButItsTimedCallsStillRun) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    auto* a = world.find("A")->getComponent<Probe>();
    // Scheduled while the component is still enabled. The ten frames below cover about 0.167 s, so
    // the 0.1 s call falls due while it is disabled.
    a->invoke("ping", 0.1f);
    a->setEnabled(false);
    events().clear();
    frames(10);
    EXPECT_EQ(countOf("A:update"), 0);
    EXPECT_EQ(countOf("A:ping"), 1);
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndReferencesThenReadEmpty) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    GameObject* b = world.find("B");
    Ref<GameObject> ref(b);
    // One handle to the object and one to its component: both have to turn empty when the object
    // goes, and neither keeps it alive.
    Ref<Probe> probe(b->getComponent<Probe>());
    destroy(b);
    EXPECT_TRUE(ref);  // still there until the frame ends
    events().clear();
    // This single frame both updates B for the last time and removes it, hence exactly one update
    // and one destroy below.
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_EQ(world.find("B"), nullptr);
    EXPECT_EQ(countOf("B:destroy"), 1);
    EXPECT_EQ(countOf("B:update"), 1);  // it lives through the frame in which it was destroyed
}

TEST_F(Lifecycle, TimeScaleZeroFreezesGameTimeButNotRealTime) {
    // No scene is loaded here, since only the clock is read. Thirty frozen frames leave game time
    // at exactly zero while real time reaches 30/60 = 0.5 s.
    Time::setTimeScale(0);
    frames(30);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_NEAR(Time::unscaledDeltaTime(), kDt, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 30 * kDt, 1e-4);
    Time::setTimeScale(1);
    world.frame(1.0f);  // a long frame is capped at a third of a second
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 3.0f, 1e-6);
}

TEST_F(Lifecycle, TimedCallsRunOnTheGameClockInDueThenCallOrder) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    auto* a = world.find("A")->getComponent<Probe>();
    // Pong is asked for before the ping that shares its 0.5 s delay, and the 0.2 s ping is asked
    // for last. Sorting by due time, then by call order, gives ping, pong, ping.
    a->invoke("pong", 0.5f);
    a->invoke("ping", 0.5f);
    a->invoke("ping", 0.2f);
    Time::setTimeScale(0);
    // A full real second, longer than each of the delays, yet no call may run because game time
    // does not move.
    frames(60);
    EXPECT_EQ(countOf("A:ping"), 0);  // frozen
    Time::setTimeScale(1);
    events().clear();
    // Twelve frames reach 0.2 s, enough for the short call alone. The next 18 bring the total to
    // 30 frames, or 0.5 s, where the other two fall due together.
    frames(12);
    EXPECT_EQ(only(":ping").size(), 1u);
    frames(18);
    std::vector<std::string> calls;
    // Collected by hand because two kinds of event must be kept in their order relative to each
    // other.
    for (auto& e : events()) {
        if (e == "A:ping" || e == "A:pong") calls.push_back(e);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"A:ping", "A:pong", "A:ping"}));
}

TEST_F(Lifecycle, TimedCallsAndRoutinesAreDroppedWhenTheSceneChanges) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    auto* a = world.find("A")->getComponent<Probe>();
    a->invoke("ping", 0.1f);
    bool resumed = false;
    // The flag is passed as a parameter and not captured. Captures live in the lambda object, a
    // temporary that is gone before the coroutine resumes, while parameters are kept in the
    // coroutine's own frame.
    a->startRoutine([](bool& flag) -> Routine {
        co_await Seconds{0.1f};
        flag = true;
    }(resumed));
    SceneManager::load("Other");
    // The requested load is carried out in this frame and takes A with it, so the pointer a must
    // not be used from here on.
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Other");
    events().clear();
    // Half a second of game time, well past the 0.1 s at which both the call and the routine would
    // have continued.
    frames(30);
    EXPECT_EQ(countOf("A:ping"), 0);
    EXPECT_FALSE(resumed);
}

// Has no end of its own: it counts once per resume until whatever runs it stops it. The counter is
// held by reference and must outlive the routine.
Routine countFrames(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame{};
    }
}

// Waits on the game clock between its two entries, so a caller awaiting it is held for about 30
// frames at normal time scale.
Routine nested(std::vector<std::string>& log) {
    log.push_back("inner-begin");
    co_await Seconds{0.5f};
    log.push_back("inner-end");
}

// Awaiting another routine runs it at once up to its first wait and continues here only when it
// has finished. The log therefore reads outer-begin, inner-begin, inner-end, outer-after-inner,
// outer-end.
Routine outer(std::vector<std::string>& log) {
    log.push_back("outer-begin");
    co_await nested(log);
    log.push_back("outer-after-inner");
    co_await Seconds{1.0f};
    log.push_back("outer-end");
}

TEST_F(Lifecycle, ATimedCallOfAComponentDestroyedEarlierInTheFrameIsDropped) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    // Both due in the same frame; A's runs first and destroys B with its scene.
    world.find("A")->getComponent<Probe>()->invoke("leave", 0.1f);
    // The delay equals A's, so only the order of the two invoke calls puts A first. Swapped, B's
    // ping would run before the scene change and nothing would be dropped.
    world.find("B")->getComponent<Probe>()->invoke("ping", 0.1f);
    events().clear();
    frames(12);
    EXPECT_EQ(SceneManager::activeSceneName(), "Other");
    EXPECT_EQ(countOf("A:leave"), 1);
    EXPECT_EQ(countOf("B:destroy"), 1);
    EXPECT_EQ(countOf("B:ping"), 0);
}

TEST_F(Lifecycle, RoutinesWaitForFramesAndGameSecondsAndStopWhenTheirObjectIsDeactivated) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    frames(1);
    auto* a = world.find("A")->getComponent<Probe>();
    int n = 0;
    a->startRoutine(countFrames(n));
    EXPECT_EQ(n, 1);  // runs at once up to its first wait
    frames(3);
    // One step at the start plus one for each of three frames.
    EXPECT_EQ(n, 4);

    std::vector<std::string> log;
    world.find("B")->getComponent<Probe>()->startRoutine(outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer-begin", "inner-begin"}));
    Time::setTimeScale(0);
    // Two real seconds with game time frozen, longer than both waits together, so the log must
    // stay at its first two entries.
    frames(120);
    EXPECT_EQ(log.size(), 2u);
    Time::setTimeScale(1);
    // One frame more than the 30 that make 0.5 s, so that rounding in the summed steps cannot
    // decide the result. The 61 frames below do the same for the 1 s wait.
    frames(31);
    EXPECT_EQ(log.back(), "outer-after-inner");
    frames(61);
    EXPECT_EQ(log.back(), "outer-end");

    // Taken after all the frames above, because the counting routine on A has been running through
    // them too.
    const int before = n;
    world.find("A")->setActive(false);
    frames(3);
    EXPECT_EQ(n, before);
    world.find("A")->setActive(true);
    frames(3);
    EXPECT_EQ(n, before);  // a stopped routine stays stopped
}

TEST_F(Lifecycle, SurvivorsOutliveLoadsAndADuplicateCanRemoveItself) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    GameObject* a = world.find("A");
    dontDestroyOnLoad(a);
    // Loads the same scene again on purpose, so that a second A is created beside the one kept.
    SceneManager::load("Lifecycle");
    frames(1);
    // The new scene has its own A; the survivor is found among the surviving objects.
    auto all = world.findObjectsOfType<Probe>();
    long aCount = std::count_if(all.begin(), all.end(), [](Probe* p) { return p->label == "A"; });
    EXPECT_EQ(aCount, 2);
    // Only A was kept, so the persistent scene has a single root; the rest of the first scene is
    // gone.
    EXPECT_EQ(world.persistentScene().rootCount(), 1u);
    // The usual pattern: the newcomer sees an older one and destroys itself.
    destroy(world.activeScene().findRoot("A"));
    frames(1);
    // Asked for afresh, since the earlier result still holds a pointer to the Probe that was just
    // destroyed.
    all = world.findObjectsOfType<Probe>();
    aCount = std::count_if(all.begin(), all.end(), [](Probe* p) { return p->label == "A"; });
    EXPECT_EQ(aCount, 1);
    EXPECT_EQ(world.find("A"), a);
}

TEST_F(Lifecycle, AsyncLoadReadsExactlyPointNineUntilTheGateOpens) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    auto op = SceneManager::loadAsync("Other");
    // Set before the first frame runs, so the load has no chance to complete with the gate open.
    op->allowSceneActivation = false;
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
        frames(1);
        seen.push_back(op->progress());
    }
    EXPECT_LT(seen[0], 0.9f);
    // Equal neighbours count as sorted, so progress may rest at 0.9 for several frames but may not
    // fall back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::activeSceneName(), "Lifecycle");
    op->allowSceneActivation = true;
    // One frame after the gate opens is enough to switch scenes, and done, progress and scene name
    // must all change together.
    frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::activeSceneName(), "Other");
}

TEST_F(Lifecycle, AnUnknownSceneNameLogsAndTheCurrentSceneGoesOn) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    SceneManager::load("NoSuchScene");
    // The first frame meets the failed request. The second shows that the old scene keeps running
    // afterwards.
    frames(2);
    EXPECT_EQ(SceneManager::activeSceneName(), "Lifecycle");
    EXPECT_TRUE(Log::contains("unknown scene 'NoSuchScene'"));
    EXPECT_NE(world.find("A"), nullptr);
}

TEST_F(Lifecycle, AnEmptyReferenceLogsOneLineNamingComponentAndField) {
    ASSERT_EQ(SceneManager::loadNow("Lifecycle"), "");
    auto* b = world.find("B")->getComponent<Probe>();
    // B's reference is left unset in the scene, unlike A's, which points to C.
    EXPECT_FALSE(b->other);
    b->logUnset("other");
    EXPECT_EQ(Log::lines().back().text, "Probe.other is not set");
}

// Two component types the registry has never heard of share its stand-in description, so
// what one of them is must not be taken for the other.
struct Wheel : Component {};
// Both types are empty, so nothing but the C++ type itself tells a Horn from a Wheel.
struct Horn : Component {};

TEST_F(Lifecycle, ComponentsOfUnregisteredTypesAreStillFoundByTheirOwnType) {
    GameObject* car = world.createObject("Car");
    Wheel& wheel = car->addComponent<Wheel>();
    Horn& horn = car->addComponent<Horn>();
    for (int round = 0; round < 2; ++round) {  // the second round asks again
        EXPECT_EQ(car->getComponent<Wheel>(), &wheel);
        EXPECT_EQ(car->getComponent<Horn>(), &horn);
        // Asking for the base type must give both, even though neither type is registered.
        EXPECT_EQ(car->getComponents<Component>().size(), 2u);
    }
    EXPECT_EQ(world.findObjectsOfType<Horn>(), std::vector<Horn*>{&horn});
}

TEST_F(Lifecycle, SearchesSeeOnlyObjectsActiveInTheHierarchy) {
    GameObject* level = world.createObject("Level");
    GameObject* off = world.createObject("Off", level);
    GameObject* sign = world.createObject("Sign", off);
    // The tag and the Probe sit on the grandchild, whose own flag stays on throughout. Only its
    // parent is switched, so a search that looked at the object's own flag alone would wrongly
    // find it.
    sign->setTag("Finish");
    sign->addComponent<Probe>();
    off->setActive(false);
    EXPECT_EQ(world.findWithTag("Finish"), nullptr);
    EXPECT_TRUE(world.findObjectsOfType<Probe>().empty());
    off->setActive(true);
    EXPECT_EQ(world.findWithTag("Finish"), sign);
    EXPECT_EQ(world.findObjectsOfType<Probe>().size(), 1u);
}

// Finding by type reads lists kept per type, not the scene tree, so after every kind of
// change it must still give what the walk over the tree gives, in the same order.
TEST_F(Lifecycle, FindingByTypeAnswersAsTheTreeWalkDoesThroughEveryChange) {
    // The reference answer, gathered anew from the tree at each step. It filters by active objects
    // and not by enabled components, so a disabled Probe on an active object is included.
    auto walked = [&] {
        std::vector<Probe*> out;
        world.forEachActiveObject([&](GameObject& o) {
            for (Probe* p : o.getComponents<Probe>()) out.push_back(p);
        });
        return out;
    };
    GameObject* a = world.createObject("A");
    GameObject* b = world.createObject("B");
    GameObject* c = world.createObject("C");
    // Added in the order c, b, a while the tree runs a, b, c, so a list left in order of addition
    // would give the wrong answer.
    c->addComponent<Probe>();
    b->addComponent<Probe>();
    a->addComponent<EarlyProbe>();  // a derived type is found as its base
    GameObject* late = nullptr;
    GameObject* survivor = nullptr;
    std::vector<GameObject*> crowd;
    // A change, and the number of Probes expected after it. Steps build on one another, so moving
    // or removing one alters the counts of those that follow.
    struct Step {
        const char* what;
        std::function<void()> change;
        size_t found;
    };
    // The counts can be followed by hand: switching b off hides its two Probes and the one on its
    // child c, taking 5 to 2. Destroying a later removes its Probe and that of its child Late,
    // taking 6 to 4.
    const std::vector<Step> steps = {
        {"created in reverse of tree order", [] {}, 3},
        {"a child made last under the first root",
         [&] { (late = world.createObject("Late", a))->addComponent<Probe>(); }, 4},
        {"a second one on an object", [&] { b->addComponent<Probe>(); }, 5},
        {"a root moved under the one before it", [&] { c->setParent(b); }, 5},
        {"a subtree switched off", [&] { b->setActive(false); }, 2},
        {"and on again", [&] { b->setActive(true); }, 5},
        {"a disabled component is still found",
         [&] { late->getComponent<Probe>()->setEnabled(false); }, 5},
        {"a survivor comes after the scene's objects",
         [&] {
             (survivor = world.createObject("Survivor"))->addComponent<Probe>();
             // Survivor is created before After but must be listed behind it, because it has left
             // the active scene.
             dontDestroyOnLoad(survivor);
             world.createObject("After")->addComponent<Probe>();
         },
         7},
        {"a component destroyed",
         [&] {
             // b has two Probes, so one remains. Destruction is deferred, which is why a frame
             // must run before the two answers are compared.
             destroy(b->getComponent<Probe>());
             frames(1);
         },
         6},
        {"an object destroyed",
         [&] {
             destroy(a);
             frames(1);
         },
         4},
        {"more than are ordered one by one",
         [&] {
             // Odd numbers go under b and even ones become roots, so the new entries belong at two
             // places in the tree order and not simply at the end.
             for (int i = 0; i < 40; ++i) {
                 GameObject* o =
                     world.createObject("Crowd" + std::to_string(i), i % 2 ? b : nullptr);
                 o->addComponent<Probe>();
                 crowd.push_back(o);
             }
         },
         44},
        {"and back to a few",
         [&] {
             for (GameObject* o : crowd) destroy(o);
             frames(1);
         },
         4},
    };
    for (const Step& step : steps) {
        step.change();
        const std::vector<Probe*> expected = walked();
        // The walk is itself checked against a hand count; otherwise two answers wrong in the same
        // way, such as both empty, would pass.
        EXPECT_EQ(expected.size(), step.found) << step.what;
        EXPECT_EQ(world.findObjectsOfType<Probe>(), expected) << step.what;
        EXPECT_EQ(world.findObjectOfType<Probe>(), expected.empty() ? nullptr : expected.front())
            << step.what;
    }
}

TEST_F(Lifecycle, AFlatWalkOverComponentsSeesInactiveOnesButNotDestroyedOnes) {
    GameObject* on = world.createObject("On");
    GameObject* off = world.createObject("Off");
    GameObject* gone = world.createObject("Gone");
    Probe& a = on->addComponent<Probe>();
    Probe& b = off->addComponent<Probe>();
    gone->addComponent<Probe>();
    off->setActive(false);
    destroy(gone);
    // Lets the deferred destruction happen. Without this frame the Probe on gone would still exist
    // during the walk.
    frames(1);
    std::vector<Probe*> seen;
    world.forEachComponent([&](Component& c) {
        if (auto* p = asComponent<Probe>(&c)) seen.push_back(p);
    });
    EXPECT_EQ(seen, (std::vector<Probe*>{&a, &b}));
}

// Objects switched off and on between frames, a few at a time (patched into the update lists)
// or many at once (the lists rebuilt), come back at their place in creation order.
TEST_F(Lifecycle, ObjectsSwitchedOffAndOnUpdateInCreationOrder) {
    constexpr int kObjects = 200;
    std::vector<GameObject*> objects;
    for (int i = 0; i < kObjects; ++i) {
        GameObject* o = world.createObject("P" + std::to_string(i));
        o->addComponent<Probe>().label = std::to_string(i);
        objects.push_back(o);
    }
    // Gets the first frame, with its starts, out of the way before updates are compared.
    frames(1);
    auto updated = [&] {
        events().clear();
        frames(1);
        return only(":update");
    };
    auto labels = [](std::vector<int> ids) {
        std::vector<std::string> out;
        // Sorted as numbers before they become text, since as strings "10" would come before "7".
        std::sort(ids.begin(), ids.end());
        for (int i : ids) out.push_back(std::to_string(i) + ":update");
        return out;
    };
    std::vector<int> on(kObjects);
    for (int i = 0; i < kObjects; ++i) on[i] = i;
    struct Case {
        const char* what;
        std::vector<int> toggled;  // switched, in this order, then the frame runs
    };
    std::vector<int> many;
    // Even indices from 150 down to 10, 71 objects in all, switched in descending order so that
    // the order of switching differs from creation order.
    for (int i = 150; i >= 10; i -= 2) many.push_back(i);
    const Case cases[] = {
        {"a few off", {7, 3, 120}},
        {"the same back on, in another order", {120, 7, 3}},
        {"first and last off", {0, kObjects - 1}},
        {"first and last back on", {kObjects - 1, 0}},
        {"many off at once", many},
        {"many back on at once", many},
        {"off and on in the same frame", {42, 42}},
    };
    for (const Case& c : cases) {
        // Each entry flips the current state, and states carry over from case to case, so every
        // "off" case is undone by the one after it. In the last case 42 is flipped twice and ends
        // up on.
        for (int i : c.toggled) {
            GameObject* o = objects[static_cast<size_t>(i)];
            o->setActive(!o->activeSelf());
        }
        std::vector<int> expected;
        for (int i : on) {
            if (objects[static_cast<size_t>(i)]->activeSelf()) expected.push_back(i);
        }
        EXPECT_EQ(updated(), labels(expected)) << c.what;
        size_t live = 0;
        // Counts the Probes in the live list, so an entry left behind or listed twice shows up
        // even if the updates looked right.
        for (Component* comp : world.liveComponents()) live += asComponent<Probe>(comp) != nullptr;
        EXPECT_EQ(live, expected.size()) << c.what;
    }
}

}  // namespace
}  // namespace mud::test
