// A whole run of the fixture gameplay scene through `mudlark --headless --drive`: the test
// steers the vehicle into the finish the way a player would, with keys and the steering axis.
#include <cmath>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

class GameplayDrive : public DriverSession {
protected:
    void SetUp() override {
        game = std::make_unique<MudlarkProcess>(MudlarkProcess::Options{
            {"--headless", "--drive", "--content", MUD_FIXTURES_DIR "/content", "--scene",
             "GameplayRun", "--data-dir", data.path()}});
    }
    json state() { return ok({{"cmd", "state"}})["fields"]; }
    static const json* pref(const json& values, const std::string& key) {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }
};

TEST_F(GameplayDrive, DrivingIntoTheFinishCompletesTheLevelAndSavesCoinsAndUnlock) {
    ok({{"cmd", "setState"}, {"field", "ActiveCar1"}, {"value", true}});
    ok({{"cmd", "load"}, {"scene", "GameplayRun"}});
    EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 0.0);  // the briefing is up
    ok({{"cmd", "call"}, {"path", "Canvas/Dialog"}, {"component", "DialogScript"}, {"method", "hideObjBox"}});
    ok({{"cmd", "press"}, {"key", "Up"}, {"action", "down"}});

    // Steer towards the finish at (0, 100) until the level completes.
    bool complete = false;
    for (int step = 0; step < 300 && !complete; ++step) {
        json car = ok({{"cmd", "object"}, {"path", "Car1"}});
        const double x = car["position"][0], z = car["position"][2];
        const double heading = car["euler"][1];
        double wanted = std::atan2(0.0 - x, 100.0 - z) * 180.0 / M_PI;
        double error = std::remainder(wanted - heading, 360.0);
        ok({{"cmd", "axis"}, {"name", "Horizontal"}, {"value", std::clamp(error / 15.0, -1.0, 1.0)}});
        frames(10);
        complete = state()["isLevelComplete"] == true;
    }
    ASSERT_TRUE(complete) << "the vehicle never completed the level";

    json fields = state();
    EXPECT_EQ(fields["activeLevel"], 2);
    EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 0.0);
    EXPECT_TRUE(ok({{"cmd", "object"}, {"path", "Canvas/CompletePanel"}})["activeInHierarchy"]);

    // Coins and the unlock are on disk, not only in memory.
    json disk = ok({{"cmd", "prefsDisk"}})["values"];
    const json* unlocked = pref(disk, "unlockedLevels");
    const json* coins = pref(disk, "currency");
    ASSERT_TRUE(unlocked && coins) << disk.dump();
    EXPECT_EQ((*unlocked)["value"], 2);
    EXPECT_GT((*coins)["value"].get<double>(), 400.0);  // 400 plus the seconds left

    bool success = false, native = false;
    const json requests = ok({{"cmd", "ads"}})["requests"];
    for (const json& r : requests) {
        success |= r["op"] == "showInterstitial" && r["placement"] == 2;
        native |= r["op"] == "showNativeAd" && r["placement"] == 8;
    }
    EXPECT_TRUE(success);
    EXPECT_TRUE(native);
}

}  // namespace
}  // namespace mud::test
