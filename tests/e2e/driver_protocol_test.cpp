/*
 * Drives a separately running game process through JSON commands, one per line, and checks each
 * answer along with the process's exit code, stdout and stderr. The fixture's helpers split the
 * work: ok() expects a command to succeed and yields its answer, refused() expects a refusal and
 * yields the error text, while probe() and callProbe() reach the DriverProbe component in the
 * scene. Commands act on a game that stands still between them, so most tests queue something, run
 * a stated number of frames and then read the result. Counts and frame numbers carry over from
 * step to step within a test, so inserting or reordering a command shifts the numbers expected
 * further down.
 */
#include <climits>
#include <string>
#include <vector>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

using Driver = DriverSession;

// Time here is simulated: every frame adds 1/60 s to both clocks however long the test really
// takes, which is why exact frame numbers can be expected.
TEST_F(Driver, LoadFramesAndSecondsAdvanceTheGameOnlyWhenTold) {
    EXPECT_EQ(ok({{"cmd", "scene"}})["scene"], "DriverMain");
    // Asking for the scene or the time runs no frame, so the counter is still 0 after both
    // questions.
    json t = ok({{"cmd", "time"}});
    EXPECT_EQ(t["frame"], 0);
    EXPECT_EQ(t["timeScale"], 1.0);
    EXPECT_EQ(t["audioPaused"], false);

    json f = ok({{"cmd", "frames"}, {"n", 3}});
    EXPECT_EQ(f["frame"], 3);
    // Three frames give 3/60 = 0.05 s. The tolerance absorbs the rounding of 1/60, which has no
    // exact binary form.
    EXPECT_NEAR(f["time"].get<double>(), 3.0 / 60, 1e-6);
    EXPECT_NEAR(f["realtime"].get<double>(), 3.0 / 60, 1e-6);

    // ceil(s / dt) frames, without a spurious extra frame from the rounding of 1/60.
    struct Case {
        double s;
        long frames;
    };
    // The frame count rounds up: 0.01 s is 0.6 of a frame and runs 1, 0.5 s is exactly 30, and 0 s
    // runs none. The 1.0 case would give 61 if the division's rounding error were rounded up too.
    for (Case c : {Case{1.0, 60}, Case{0.01, 1}, Case{0.0, 0}, Case{0.5, 30}}) {
        const long before = ok({{"cmd", "time"}})["frame"];
        EXPECT_EQ(ok({{"cmd", "seconds"}, {"s", c.s}})["frame"], before + c.frames) << c.s << " s";
    }

    // Game time follows the time scale; frames and real time do not.
    ok({{"cmd", "set"},
        {"path", "Probe"},
        {"component", "DriverProbe"},
        {"field", "count"},
        {"value", 7}});
    const long frame = ok({{"cmd", "time"}})["frame"];
    ok({{"cmd", "load"}, {"scene", "DriverOther"}});
    EXPECT_EQ(ok({{"cmd", "scene"}})["scene"], "DriverOther");
    EXPECT_EQ(ok({{"cmd", "time"}})["frame"], frame + 1);  // a load runs the scene's first frame
    EXPECT_NE(refused({{"cmd", "object"}, {"path", "Probe"}}).find("no object at 'Probe'"),
              std::string::npos);

    EXPECT_NE(refused({{"cmd", "load"}, {"scene", "Nowhere"}}).find("unknown scene 'Nowhere'"),
              std::string::npos);
    // The scene is looked up by its plain name. A relative path is refused even though it ends in
    // the name of a scene that exists.
    EXPECT_NE(refused({{"cmd", "load"}, {"scene", "../scenes/DriverMain"}}).find("unknown scene"),
              std::string::npos);
    EXPECT_EQ(ok({{"cmd", "scene"}})["scene"], "DriverOther");  // a failed load keeps the scene

    ok({{"cmd", "load"}, {"scene", "DriverMain"}});
    // The count was set to 7 before the first load, so 0 shows that loading DriverMain again
    // starts from the scene's own values and not from the state it was left in.
    EXPECT_EQ(probe("count"), 0);  // a fresh copy of the scene

    // A load the scene asked for before the driver's load is abandoned, not run after it.
    callProbe("loadScene", "DriverOther");
    // No frame runs between the probe's request and this load, so the request is still pending
    // here. The frame after it is what would carry out a request that had survived, and the scene
    // name would then be DriverOther.
    ok({{"cmd", "load"}, {"scene", "DriverMain"}});
    frames(1);
    EXPECT_EQ(ok({{"cmd", "scene"}})["scene"], "DriverMain");
}

// A click acts at once, inside the command, unlike the key and pointer input of the next test,
// which waits for a frame.
TEST_F(Driver, ClickPressesOnlyActiveInteractableButtonsAndRunsNoFrame) {
    frames(1);
    ok({{"cmd", "click"}, {"path", "Canvas/Bump"}});
    ok({{"cmd", "click"}, {"path", "Canvas/Bump"}});
    EXPECT_EQ(probe("count"), 2);
    // Still 1, from the single frame at the top: two clicks were counted without the game
    // advancing.
    EXPECT_EQ(ok({{"cmd", "time"}})["frame"], 1);

    struct Case {
        const char* path;
        const char* error;
    };
    // Each case fails for a different reason: inactive, not interactable, no Button on the object,
    // no object at all. The separate messages tell a test author which one applies.
    for (Case c : {Case{"Canvas/Hidden", "button 'Canvas/Hidden' is inactive"},
                   Case{"Canvas/Locked", "button 'Canvas/Locked' is not interactable"},
                   Case{"Canvas/Title", "'Canvas/Title' has no Button"},
                   Case{"Canvas/Nope", "no object at 'Canvas/Nope'"}}) {
        EXPECT_NE(refused({{"cmd", "click"}, {"path", c.path}}).find(c.error), std::string::npos)
            << c.path;
    }
    // The count from the two good clicks is unchanged, so none of the refused ones reached the
    // probe.
    EXPECT_EQ(probe("count"), 2);
}

// Input commands only queue their effect. The count and speed checks therefore come after
// frames(), and the running count goes 1 for the tap, 2 for the held key and 3 for the pointer
// click.
TEST_F(Driver, KeysPointerAndAxesReachTheGameOnTheNextFrame) {
    frames(1);
    // DriverProbe counts Space going down and copies the "Horizontal" axis into speed.
    ok({{"cmd", "press"}, {"key", "Space"}, {"action", "tap"}});
    // The tap has been accepted but no frame has run, so the game has not seen it yet.
    EXPECT_EQ(probe("count"), 0);
    frames(1);
    EXPECT_EQ(probe("count"), 1);
    frames(1);  // the tap was released: no second key-down
    ok({{"cmd", "press"}, {"key", "Space"}, {"action", "down"}});
    // Two frames with the key held add only one to the count, because the probe counts the key
    // going down and not the key being down.
    frames(2);
    ok({{"cmd", "press"}, {"key", "Space"}, {"action", "up"}});
    frames(1);
    EXPECT_EQ(probe("count"), 2);

    ok({{"cmd", "press"}, {"key", "Right"}, {"action", "down"}});
    frames(1);
    EXPECT_EQ(probe("speed"), 1.0);
    // Right is released before the axis is set, so the value read after the next frame comes from
    // the axis command alone. Both commands take effect in that same frame.
    ok({{"cmd", "press"}, {"key", "Right"}, {"action", "up"}});
    ok({{"cmd", "axis"}, {"name", "Horizontal"}, {"value", -0.5}});
    frames(1);
    EXPECT_EQ(probe("speed"), -0.5);
    frames(1);  // the axis holds until changed
    EXPECT_EQ(probe("speed"), -0.5);

    // Canvas/Bump spans x 100..300, y 100..200: a press and release on it clicks it.
    ok({{"cmd", "pointer"}, {"x", 150}, {"y", 150}, {"action", "down"}});
    frames(1);
    // The pointer shifts from x 150 to 160 between press and release. Both points lie inside the
    // button, so it still counts as one click.
    ok({{"cmd", "pointer"}, {"x", 160}, {"y", 150}, {"action", "move"}});
    ok({{"cmd", "pointer"}, {"x", 160}, {"y", 150}, {"action", "up"}});
    frames(1);
    EXPECT_EQ(probe("count"), 3);
    // The point 900, 600 lies outside the button's 100..300 by 100..200, so the whole press and
    // release passes it by.
    ok({{"cmd", "pointer"}, {"x", 900}, {"y", 600}, {"action", "down"}});
    frames(1);
    ok({{"cmd", "pointer"}, {"x", 900}, {"y", 600}, {"action", "up"}});
    frames(1);
    EXPECT_EQ(probe("count"), 3);  // a miss
}

TEST_F(Driver, GetSetAndCallUseTheDescribedFieldsAndMethods) {
    frames(1);
    EXPECT_EQ(probe("label"), "main");
    EXPECT_EQ(probe("target"), "Canvas/Title");  // references read as object paths
    json onClick = ok({{"cmd", "get"},
                       {"path", "Canvas/Bump"},
                       {"component", "Button"},
                       {"field", "onClick"}})["value"];
    EXPECT_EQ(onClick[0]["target"], "Probe");
    EXPECT_EQ(onClick[0]["method"], "bump");

    // Goes through ask(), which hands back the answer whether or not the command succeeded, so the
    // same helper serves the writes that must work and the refused ones in the table below.
    auto set = [&](const char* field, const json& value) {
        return ask({{"cmd", "set"},
                    {"path", "Probe"},
                    {"component", "DriverProbe"},
                    {"field", field},
                    {"value", value}});
    };
    EXPECT_TRUE(set("label", "renamed")["ok"].get<bool>());
    EXPECT_TRUE(set("target", "Canvas/Bump")["ok"].get<bool>());
    EXPECT_EQ(probe("label"), "renamed");
    EXPECT_EQ(probe("target"), "Canvas/Bump");
    // A JSON null clears a reference, and the field then reads back as null and not as an empty
    // path.
    EXPECT_TRUE(set("target", nullptr)["ok"].get<bool>());
    EXPECT_EQ(probe("target"), nullptr);

    auto call = [&](const char* path, const char* component, const char* method,
                    const json& arg = nullptr) {
        json c = {{"cmd", "call"}, {"path", path}, {"component", component}, {"method", method}};
        // A null argument means the "arg" field is left out altogether. That is how the calls to
        // isOn and bump send no argument, and how the table tests add without one.
        if (!arg.is_null()) c["arg"] = arg;
        return ask(c);
    };
    EXPECT_EQ(call("Probe", "DriverProbe", "isOn")["result"], false);
    EXPECT_TRUE(set("on", true)["ok"].get<bool>());
    EXPECT_EQ(call("Probe", "DriverProbe", "isOn")["result"], true);
    EXPECT_FALSE(call("Probe", "DriverProbe", "bump").contains("result"));  // returns nothing
    EXPECT_TRUE(call("Probe", "DriverProbe", "add", 5)["ok"].get<bool>());
    // One from bump plus five from add. The checks after the table rely on this value.
    EXPECT_EQ(probe("count"), 6);
    EXPECT_TRUE(
        call("Canvas/Volume", "Slider", "setValue", 4)["ok"].get<bool>());  // an int serves a float
    EXPECT_EQ(ok({{"cmd", "get"},
                  {"path", "Canvas/Volume"},
                  {"component", "Slider"},
                  {"field", "value"}})["value"],
              4.0);

    struct Case {
        json answer;
        const char* error;
    };
    // The elements are evaluated in order as the array is built, so all the commands have already
    // been sent when the loop starts. The loop only inspects stored answers, and a failed check
    // does not stop later commands.
    const Case cases[] = {
        {set("count", "many"), "DriverProbe.count: expected a whole number"},
        {set("on", 1), "DriverProbe.on: expected true or false"},
        {set("target", "Canvas/Nope"), "DriverProbe.target: no object at 'Canvas/Nope'"},
        {set("speed", 1e300), "within float range"},
        {set("colour", 1), "DriverProbe has no field 'colour'"},
        {call("Probe", "DriverProbe", "add", "five"), "DriverProbe.add takes an int"},
        {call("Probe", "DriverProbe", "add"), "DriverProbe.add takes an int"},
        {call("Probe", "DriverProbe", "add", 1e20), "DriverProbe.add takes an int"},
        {call("Probe", "DriverProbe", "bump", 1), "DriverProbe.bump takes no argument"},
        {call("Probe", "DriverProbe", "fly"), "DriverProbe has no method 'fly'"},
        {call("Probe", "Button", "click"), "'Probe' has no Button"},
        {call("Probe", "Spaceship", "fly"), "unknown component type 'Spaceship'"},
        {call("Nope", "DriverProbe", "bump"), "no object at 'Nope'"},
        {ask({{"cmd", "get"}, {"path", "Probe"}, {"component", "DriverProbe"}, {"field", "nope"}}),
         "DriverProbe has no field 'nope'"},
    };
    for (const Case& c : cases) {
        // The default of true makes an answer without an "ok" field fail the check instead of
        // passing as a refusal.
        EXPECT_EQ(c.answer.value("ok", true), false) << c.error;
        EXPECT_NE(c.answer.value("error", "").find(c.error), std::string::npos) << c.answer.dump();
    }
    EXPECT_EQ(probe("count"), 6);  // refused writes change nothing
    EXPECT_EQ(probe("speed"), 0.0);
}

// Paths name objects from the scene root down, and the three queries differ in reach: object and
// children also show inactive objects, while find by component lists active ones only.
TEST_F(Driver, ObjectFindAndChildrenDescribeTheSceneIncludingSurvivingObjects) {
    frames(1);
    json o = ok({{"cmd", "object"}, {"path", "Probe"}});
    EXPECT_EQ(o["name"], "Probe");
    EXPECT_EQ(o["tag"], "Player");
    EXPECT_EQ(o["activeSelf"], true);
    EXPECT_EQ(o["activeInHierarchy"], true);
    EXPECT_EQ(o["position"], json::array({1.0, 2.0, 3.0}));
    // The angle is compared with a tolerance, whereas the position must match exactly.
    EXPECT_NEAR(o["euler"][1].get<double>(), 90.0, 1e-3);
    EXPECT_EQ(o["components"], json::array({"DriverProbe"}));
    json hidden = ok({{"cmd", "object"}, {"path", "Canvas/Hidden"}});
    EXPECT_EQ(hidden["activeSelf"], false);
    EXPECT_EQ(hidden["activeInHierarchy"], false);
    EXPECT_FALSE(o.contains("rect"));  // not a UI object

    // A UI object's rectangle on screen, in the pointer's pixels: a press at its centre is a
    // press on it, as a test touching a button where a person would relies on.
    json bump = ok({{"cmd", "object"}, {"path", "Canvas/Bump"}});
    EXPECT_EQ(bump["rect"], (json{{"x", 100.0}, {"y", 100.0}, {"w", 200.0}, {"h", 100.0}}));
    // With the rectangle at 100, 100 and 200 by 100 in size, the centre comes to 200, 150.
    // Computing it from the answer keeps the press tied to what the game reports.
    const double cx = bump["rect"]["x"].get<double>() + bump["rect"]["w"].get<double>() / 2;
    const double cy = bump["rect"]["y"].get<double>() + bump["rect"]["h"].get<double>() / 2;
    // Taken as a baseline so that the check below needs only the difference of one click.
    const int before = probe("count");
    ok({{"cmd", "pointer"}, {"x", cx}, {"y", cy}, {"action", "down"}});
    frames(1);
    ok({{"cmd", "pointer"}, {"x", cx}, {"y", cy}, {"action", "up"}});
    frames(1);
    EXPECT_EQ(probe("count"), before + 1);

    // The query is taken by value, so adding "cmd" changes a copy and callers pass only their
    // search terms.
    auto find = [&](json query) {
        query["cmd"] = "find";
        return ok(query)["paths"];
    };
    EXPECT_EQ(find({{"tag", "Label"}}), json::array({"Canvas/Title"}));
    EXPECT_EQ(find({{"name", "Keeper"}}), json::array({"Keeper"}));
    EXPECT_EQ(find({{"component", "Button"}}),
              json::array({"Canvas/Bump", "Canvas/Locked"}));  // active only
    // Several terms narrow the search together: Keeper carries a DriverProbe as well, and the tag
    // leaves only Probe.
    EXPECT_EQ(find({{"component", "DriverProbe"}, {"tag", "Player"}}), json::array({"Probe"}));
    EXPECT_EQ(find({{"tag", "Nobody"}}), json::array());
    EXPECT_NE(refused({{"cmd", "find"}, {"component", "Spaceship"}}).find("unknown component type"),
              std::string::npos);
    EXPECT_NE(refused({{"cmd", "find"}}).find("give a 'tag', a 'name' or a 'component'"),
              std::string::npos);

    // An empty path stands for the scene root, and so does leaving the path out, as the call after
    // the load does.
    EXPECT_EQ(ok({{"cmd", "children"}, {"path", ""}})["names"],
              json::array({"Probe", "Keeper", "Canvas"}));
    // Hidden is listed although it is inactive, unlike in the find by component above.
    EXPECT_EQ(ok({{"cmd", "children"}, {"path", "Canvas"}})["names"],
              json::array({"Bump", "Locked", "Hidden", "Title", "Volume"}));
    EXPECT_EQ(ok({{"cmd", "children"}, {"path", "Canvas/Bump"}})["names"], json::array());
    EXPECT_NE(refused({{"cmd", "children"}, {"path", "Nope"}}).find("no object at 'Nope'"),
              std::string::npos);

    callProbe("keep", nullptr, "Keeper");
    ok({{"cmd", "load"}, {"scene", "DriverOther"}});
    // The newly loaded scene's object comes first and the survivor after it. Probe was not kept,
    // so it is gone.
    EXPECT_EQ(ok({{"cmd", "children"}})["names"], json::array({"Other", "Keeper"}));
    EXPECT_EQ(probe("label", "Keeper"), "keeper");
    EXPECT_EQ(find({{"component", "DriverProbe"}}), json::array({"Keeper"}));
}

// Each state answer is a snapshot, so the fields must be asked for again after a write before the
// new values show.
TEST_F(Driver, GameStateIsReadAndWrittenByFieldName) {
    json fields = ok({{"cmd", "state"}})["fields"];
    EXPECT_EQ(fields["probeLevel"], 1);
    EXPECT_EQ(fields["probeFlag"], false);
    EXPECT_EQ(fields["probeName"], "probe");

    ok({{"cmd", "setState"}, {"field", "probeLevel"}, {"value", 7}});
    ok({{"cmd", "setState"}, {"field", "probeFlag"}, {"value", true}});
    ok({{"cmd", "setState"}, {"field", "probeName"}, {"value", "renamed"}});
    fields = ok({{"cmd", "state"}})["fields"];
    EXPECT_EQ(fields["probeLevel"], 7);
    EXPECT_EQ(fields["probeFlag"], true);
    EXPECT_EQ(fields["probeName"], "renamed");

    EXPECT_NE(refused({{"cmd", "setState"}, {"field", "probeLevel"}, {"value", "seven"}})
                  .find("takes an int"),
              std::string::npos);
    // A fraction is refused and not cut down to 2, so a mistyped value cannot slip through as a
    // nearby whole number.
    EXPECT_NE(refused({{"cmd", "setState"}, {"field", "probeLevel"}, {"value", 2.5}})
                  .find("takes an int"),
              std::string::npos);
    EXPECT_NE(refused({{"cmd", "setState"}, {"field", "nope"}, {"value", 1}})
                  .find("no game-state field 'nope'"),
              std::string::npos);
    // The game counts on from what it is given (the next level, one more failure).
    for (int beyond : {INT_MAX, INT_MIN, 1000001, -1000001}) {
        EXPECT_NE(refused({{"cmd", "setState"}, {"field", "activeLevel"}, {"value", beyond}})
                      .find("takes -1000000 to 1000000"),
                  std::string::npos)
            << beyond;
    }
    EXPECT_EQ(ok({{"cmd", "state"}})["fields"]["probeLevel"], 7);

    // The game's own state is there too; its store settings can be read but not written.
    fields = ok({{"cmd", "state"}})["fields"];
    // Still 1, so the four out-of-range writes above left the field alone.
    EXPECT_EQ(fields["activeLevel"], 1);
    EXPECT_EQ(fields["ActiveCar4"], false);
    ok({{"cmd", "setState"}, {"field", "activeLevel"}, {"value", 5}});
    EXPECT_EQ(ok({{"cmd", "state"}})["fields"]["activeLevel"], 5);
    // Establishes that the field holds a string, so "x" is of the right type and the refusal below
    // can only be about writing. ASSERT ends the test here if that does not hold.
    ASSERT_TRUE(fields["packageName"].is_string());
    EXPECT_NE(
        refused({{"cmd", "setState"}, {"field", "packageName"}, {"value", "x"}}).find("read-only"),
        std::string::npos);
}

TEST_F(Driver, LogAndUrlsReportWhatTheGameDid) {
    frames(1);
    // The log may already hold lines from the first frame, so the test remembers the position and
    // reads from there. This local hides the fixture's start() for the rest of the test.
    const size_t start = ok({{"cmd", "log"}})["next"];
    callProbe("say", "hello");
    callProbe("openLink", "https://example.com/a b?c=1;rm -rf");
    json log = ok({{"cmd", "log"}, {"since", start}});
    // ASSERT and not EXPECT, because the lines are indexed next and must exist.
    ASSERT_EQ(log["lines"].size(), 2u) << log.dump();
    EXPECT_EQ(log["lines"][0], "main: hello");
    EXPECT_EQ(log["next"], start + 2);
    // A position past the end of the log gives an empty list and not an error.
    EXPECT_EQ(ok({{"cmd", "log"}, {"since", 1'000'000}})["lines"], json::array());
    // The address is recorded exactly as the game gave it, with its space and semicolon unescaped.
    EXPECT_EQ(ok({{"cmd", "urls"}})["urls"], json::array({"https://example.com/a b?c=1;rm -rf"}));

    // A refused command is logged as one line.
    refused({{"cmd", "fly"}});
    // Only the refusal shows up, although log and urls commands were answered in between:
    // successful queries add no lines of their own.
    log = ok({{"cmd", "log"}, {"since", start + 2}});
    ASSERT_EQ(log["lines"].size(), 1u);
    EXPECT_NE(log["lines"][0].get<std::string>().find("driver: line"), std::string::npos);
    EXPECT_NE(log["lines"][0].get<std::string>().find("unknown command"), std::string::npos);
}

TEST_F(Driver, PrefsAreWrittenInMemoryAndReachTheDiskOnQuit) {
    // The field that carries the value also decides the stored type, so "float", "int" and
    // "string" are alternatives and exactly one may be given.
    ok({{"cmd", "setPref"}, {"key", "coins"}, {"float", 2.5}});
    ok({{"cmd", "setPref"}, {"key", "level"}, {"int", 3}});
    ok({{"cmd", "setPref"}, {"key", "name"}, {"string", "Mud"}});
    json values = ok({{"cmd", "prefs"}})["values"];
    EXPECT_EQ(values["coins"], (json{{"type", "float"}, {"value", 2.5}}));
    EXPECT_EQ(values["level"], (json{{"type", "int"}, {"value", 3}}));
    EXPECT_EQ(values["name"], (json{{"type", "string"}, {"value", "Mud"}}));
    EXPECT_FALSE(ok({{"cmd", "prefsDisk"}})["values"].contains("level"));  // not saved yet

    EXPECT_NE(
        refused({{"cmd", "setPref"}, {"key", "x"}, {"int", 1}, {"float", 1.0}}).find("exactly one"),
        std::string::npos);
    // 3000000000 is above the int limit of 2147483647. It must be refused and not wrapped to a
    // negative number.
    EXPECT_NE(
        refused({{"cmd", "setPref"}, {"key", "x"}, {"int", 3'000'000'000LL}}).find("whole number"),
        std::string::npos);
    EXPECT_NE(refused({{"cmd", "setPref"}, {"key", "x"}, {"float", "2"}}).find("must be a number"),
              std::string::npos);

    frames(4);
    EXPECT_EQ(ok({{"cmd", "quit"}})["saved"], true);
    // The process has to end before the next start(), since the second run reads what the first
    // one saved on its way out.
    MudlarkProcess::Result r = game->finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");  // nothing after the answer to quit

    // A second process with empty memory of the first, so whatever prefsDisk shows here must have
    // come through the disk. The probeQuit value of 4 matches the four frames run before the quit.
    start();
    values = ok({{"cmd", "prefsDisk"}})["values"];
    EXPECT_EQ(values["level"]["value"], 3);
    EXPECT_EQ(values["name"]["value"], "Mud");
    // The probes heard the quit before the store was saved.
    EXPECT_EQ(values["probeQuit"]["value"], 4);
}

// Covers a video watched to the end, one closed early and one that was not ready. The reward count
// must rise for the first only.
TEST_F(Driver, RewardedVideosAreMadeReadyAndFinishedThroughTheAdCommands) {
    frames(1);  // the probe subscribes to the completion event in its start
    json a = ok({{"cmd", "ads"}});
    EXPECT_EQ(a["requests"], json::array());
    EXPECT_EQ(a["next"], 0);

    EXPECT_NE(
        refused({{"cmd", "adFinish"}, {"completed", true}}).find("no rewarded video is on show"),
        std::string::npos);
    callProbe("initAds", true);
    ok({{"cmd", "adReady"}, {"placement", 1}, {"ready", true}});
    callProbe("showRewarded", 1);
    // Reads from position 1 to skip the entry recorded at position 0 by the steps above, leaving
    // just the show request.
    json log = ok({{"cmd", "ads"}, {"since", 1}});
    ASSERT_EQ(log["requests"].size(), 1u) << log.dump();
    EXPECT_EQ(log["requests"][0]["op"], "showRewardedVideo");
    EXPECT_EQ(log["requests"][0]["placement"], 1);
    EXPECT_EQ(log["requests"][0]["outcome"], "served");
    EXPECT_EQ(log["next"], 2);

    // The video owns the pointer: the game's buttons cannot be clicked under it.
    EXPECT_NE(refused({{"cmd", "click"}, {"path", "Canvas/Bump"}}).find("full-screen ad"),
              std::string::npos);
    ok({{"cmd", "adFinish"}, {"completed", true}});
    // The reward is checked after a frame has run, once the completion has had the chance to reach
    // the probe.
    frames(1);
    EXPECT_EQ(probe("rewards"), 1);

    // Closed early: no reward.
    ok({{"cmd", "adReady"}, {"placement", 1}, {"ready", true}});
    callProbe("showRewarded", 1);
    ok({{"cmd", "adFinish"}, {"completed", false}});
    // One frame more than the completed video was given, so a reward that came late would still be
    // caught.
    frames(2);
    EXPECT_EQ(probe("rewards"), 1);
    // The click that was refused while the video was up is accepted again once it is closed.
    ok({{"cmd", "click"}, {"path", "Canvas/Bump"}});

    ok({{"cmd", "adReady"}, {"placement", 1}, {"ready", false}});
    // Taken after the readiness change, so the only request read below is the show itself. A
    // request that cannot be served is still recorded, with its outcome.
    const size_t next = ok({{"cmd", "ads"}})["next"];
    callProbe("showRewarded", 1);
    log = ok({{"cmd", "ads"}, {"since", next}});
    ASSERT_EQ(log["requests"].size(), 1u) << log.dump();
    EXPECT_EQ(log["requests"][0]["outcome"], "not ready");
}

TEST_F(Driver, TheGameQuittingEndsTheSessionAfterItsAnswer) {
    frames(2);
    callProbe("quitGame");  // takes effect at the end of the next frame
    // Asks for 100 frames but stops at the third, where the quit takes effect. The answer is still
    // sent and carries "quit" and "saved", so the caller learns why fewer frames ran.
    json a = ok({{"cmd", "frames"}, {"n", 100}});
    EXPECT_EQ(a["frame"], 3);
    EXPECT_EQ(a["quit"], true);
    EXPECT_TRUE(a.contains("saved"));
    MudlarkProcess::Result r = game->finish();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    // Both probes report the quit, each under its own label, on stderr so that stdout carries
    // answers only.
    EXPECT_NE(r.err.find("main: quit at frame 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("keeper: quit at frame 3"), std::string::npos) << r.err;
}

TEST_F(Driver, EndOfInputQuitsAsTheApplicationWould) {
    frames(2);
    // No quit command was sent: finishing the session closes the game's input, and the probe still
    // hears the quit and the exit code is still 0.
    MudlarkProcess::Result r = game->finish();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("main: quit at frame 2"), std::string::npos) << r.err;
}

TEST_F(Driver, ScreenshotNeedsAWindow) {
    // Compared whole, where most refusals are searched for a fragment. It shows the form of the
    // message: the command's name, a colon and the reason.
    EXPECT_EQ(refused({{"cmd", "screenshot"}, {"file", "shot.png"}}), "screenshot: no window");
}

// Whatever arrives on stdin gets one error answer, the game keeps its state and the session
// goes on; only answers reach stdout.
TEST_F(Driver, EveryBadLineGetsOneErrorAnswerAndTheSessionGoesOn) {
    frames(1);
    // Well-formed JSON with 40 nested arrays inside the command object, 41 levels in all, so only
    // the limit of 32 can refuse it.
    const std::string deep =
        R"({"cmd":"set","path":"Probe","component":"DriverProbe","field":"label","value":)" +
        std::string(40, '[') + std::string(40, ']') + "}";
    struct Case {
        std::string line;
        const char* error;
    };
    const Case cases[] = {
        {"nope", "malformed JSON at byte"},
        {R"({"cmd":"frames","n":1)", "malformed JSON"},
        {"", "an empty line is not a command"},
        {"   ", "an empty line is not a command"},
        {"[1,2]", "a command is a JSON object"},
        {"{}", "a command needs \"cmd\""},
        {R"({"cmd":5})", "a command needs \"cmd\""},
        {R"({"cmd":"fly"})", "unknown command \"fly\""},
        {R"({"cmd":"frames"})", "frames: missing field 'n'"},
        {R"({"cmd":"frames","n":"5"})", "'n' must be a whole number from 0 to 1000000"},
        {R"({"cmd":"frames","n":-1})", "'n' must be a whole number"},
        {R"({"cmd":"frames","n":2.5})", "'n' must be a whole number"},
        {R"({"cmd":"frames","n":1000001})", "'n' must be a whole number"},
        {R"({"cmd":"frames","n":1e300})", "'n' must be a whole number"},
        {R"({"cmd":"frames","n":123456789012345678901234567890})", "'n' must be a whole number"},
        {R"({"cmd":"frames","n":1,"m":2})", "frames: unknown field 'm'"},
        {R"({"cmd":"seconds","s":1e300})", "'s' must be a number"},
        {R"({"cmd":"seconds","s":-1})", "'s' must be a number"},
        {R"({"cmd":"pointer","x":1e308,"y":0,"action":"down"})", "'x' must be a number"},
        {R"({"cmd":"pointer","x":1,"y":0,"action":"drag"})",
         "'action' must be one of: down up move"},
        {R"({"cmd":"press","key":"Hyper","action":"tap"})", "unknown key \"Hyper\""},
        {R"({"cmd":"press","key":"A","action":"hold"})", "'action' must be one of: down up tap"},
        {R"({"cmd":"axis","name":"","value":1})", "'name' must not be empty"},
        {R"({"cmd":"axis","name":"Horizontal","value":true})", "'value' must be a number"},
        {R"({"cmd":"click","path":""})", "'path' must not be empty"},
        {R"({"cmd":"click","path":7})", "'path' must be a string"},
        {R"({"cmd":"call","path":"Probe","component":"DriverProbe","method":"add","arg":[1]})",
         "'arg' must be"},
        {R"({"cmd":"call","path":"Probe","component":"DriverProbe","method":"add","arg":1e39})",
         "'arg' must be"},
        {R"({"cmd":"set","path":"Probe","component":"DriverProbe","field":"count"})",
         "missing field 'value'"},
        {R"({"cmd":"set","path":"Probe","component":"DriverProbe","field":"count","value":99999999999})",
         "within int range"},
        {R"({"cmd":"log","since":-1})", "'since' must be a whole number"},
        {R"({"cmd":"adReady","placement":1,"ready":"yes"})", "'ready' must be true or false"},
        {R"({"cmd":"adFinish"})", "missing field 'completed'"},
        {R"({"cmd":"load","scene":"\u0000"})", "unknown scene"},
        {"{\"cmd\":\"load\",\"scene\":\"\xff\xfe\"}", "malformed JSON"},
        {"\xff\xfe", "malformed JSON"},
        {deep, "may nest at most 32 levels"},
        {std::string(100'000, '['), "may nest at most 32 levels"},
        {R"({"cmd":"quit","now":true})", "quit: unknown field 'now'"},
    };
    for (const Case& c : cases) {
        // Sends the text as it stands instead of building it from a json value, which could not
        // produce malformed lines.
        const std::string error = refusedLine(c.line);
        EXPECT_NE(error.find(c.error), std::string::npos)
            << c.line.substr(0, 120) << "\n-> " << error;
    }

    // Longer than a line may be: refused, and the next line is read on its own.
    EXPECT_NE(refusedLine(R"({"cmd":"say","pad":")" + std::string(1 << 20, 'x') + "\"}")
                  .find("at most 1048576 bytes"),
              std::string::npos);

    // This is the first command after the oversize line, so its answer also shows that reading
    // resumed at the right place. The frame is still 1 because no refused line ran one.
    EXPECT_EQ(ok({{"cmd", "time"}})["frame"], 1);
    EXPECT_EQ(probe("count"), 0);
    EXPECT_EQ(probe("label"), "main");

    MudlarkProcess::Result r = game->finish();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("driver: line 2: malformed JSON"),
              std::string::npos);  // logged, on stderr
}

}  // namespace
}  // namespace mud::test
