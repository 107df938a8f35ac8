// The workshop yard through `mudlark --headless --drive`, entered from the mode selection as a
// player enters it: the machines, props, walkers, traffic, cameras and the combat kit really
// run there, and nothing on the way logs an error.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

constexpr long kPerSecond = 60;  // headless frames per second of game time

struct Vec {
    double x = 0, y = 0, z = 0;
};

double distance(const Vec& a, const Vec& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Degrees from a to b the short way round.
double angleBetween(double a, double b) {
    return std::fabs(std::remainder(a - b, 360.0));
}

class Workshop : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<MudlarkProcess>(MudlarkProcess::Options{
            {"--headless", "--drive", "--scene", "ModeSelection", "--data-dir", data.path()}});
        frames(1);
    }
    // Every scenario ends with a clean log: a warning may say what the scene lacks when it is
    // entered straight from the mode selection (the menu music), an error never.
    void TearDown() override {
        const json log = ok({{"cmd", "log"}});
        for (const json& line : log["lines"]) {
            EXPECT_NE(line.get<std::string>().rfind("error: ", 0), 0u) << line;
        }
    }

    json ok(const json& command) {
        const std::string answer = game->exchange(command.dump());
        json a = json::parse(answer, nullptr, false);
        EXPECT_TRUE(!a.is_discarded() && a.value("ok", false))
            << command.dump() << " -> " << answer << "\nstderr:\n"
            << game->err();
        return a.is_discarded() ? json::object() : a;
    }
    void frames(long n) { ok({{"cmd", "frames"}, {"n", n}}); }
    void seconds(double s) { frames(std::lround(s * kPerSecond)); }
    void click(const std::string& path) { ok({{"cmd", "click"}, {"path", path}}); }
    void key(const std::string& name, const std::string& action) {
        ok({{"cmd", "press"}, {"key", name}, {"action", action}});
    }
    void pointer(double x, double y, const std::string& action) {
        ok({{"cmd", "pointer"}, {"x", x}, {"y", y}, {"action", action}});
    }
    std::string scene() { return ok({{"cmd", "scene"}})["scene"]; }
    json object(const std::string& path) { return ok({{"cmd", "object"}, {"path", path}}); }
    static Vec vec(const json& a) { return {a[0], a[1], a[2]}; }
    Vec position(const std::string& path) { return vec(object(path)["position"]); }
    Vec euler(const std::string& path) { return vec(object(path)["euler"]); }
    bool shown(const std::string& path) { return object(path).value("activeSelf", false); }
    json field(const std::string& path, const std::string& component, const std::string& name) {
        return ok(
            {{"cmd", "get"}, {"path", path}, {"component", component}, {"field", name}})["value"];
    }
    json state(const std::string& name) { return ok({{"cmd", "state"}})["fields"][name]; }
    void setState(const std::string& name, const json& value) {
        ok({{"cmd", "setState"}, {"field", name}, {"value", value}});
    }
    bool logged(const std::string& text) {
        const json log = ok({{"cmd", "log"}});
        for (const json& line : log["lines"]) {
            if (line.get<std::string>().find(text) != std::string::npos) return true;
        }
        return false;
    }
    // The scene changes at the end of the frame after the click and starts in the next.
    void enter() {
        click("Canvas/Workshop");
        frames(2);
        ASSERT_EQ(scene(), "Workshop");
    }

    ScratchDir data;
    std::unique_ptr<MudlarkProcess> game;
};

constexpr const char* kRifle =
    "Range/Rifleman/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand/Rifle";

TEST_F(Workshop, TheModeSelectionLeadsInAndTheBackButtonLeadsOut) {
    enter();
    seconds(2);
    click("Canvas/Back");
    frames(2);
    EXPECT_EQ(scene(), "ModeSelection");
}

TEST_F(Workshop, BlinkersSirenAndArrowsRunTheirCycles) {
    enter();
    const std::string lane = "GateLane/";
    std::vector<std::string> siren, arrows;  // each pattern as it changes
    std::set<bool> leftLit;
    for (int sample = 0; sample < 60; ++sample) {  // 2.4 s in steps of 0.04 s
        frames(2);
        const bool left = shown(lane + "Barrier/BlinkL"), right = shown(lane + "Barrier/BlinkR");
        EXPECT_NE(left, right) << "one blinker at a time, sample " << sample;
        leftLit.insert(left);
        std::string s, a;
        for (int i = 1; i <= 4; ++i)
            s += shown(lane + "PoliceCar/Siren" + std::to_string(i)) ? '1' : '0';
        for (int i = 1; i <= 3; ++i)
            a += shown(lane + "ArrowSign/Arrow" + std::to_string(i)) ? '1' : '0';
        if (siren.empty() || siren.back() != s) siren.push_back(s);
        if (arrows.empty() || arrows.back() != a) arrows.push_back(a);
    }
    EXPECT_EQ(leftLit.size(), 2u) << "the blinkers never swapped";

    // The siren's four steps, in order, over and over.
    const std::vector<std::string> steps = {"1000", "1100", "0010", "0011"};
    ASSERT_GE(siren.size(), 8u);
    for (size_t i = 0; i + 1 < siren.size(); ++i) {
        auto at = std::find(steps.begin(), steps.end(), siren[i]);
        ASSERT_NE(at, steps.end()) << siren[i];
        EXPECT_EQ(siren[i + 1], steps[(at - steps.begin() + 1) % steps.size()]);
    }
    // One arrow lit at a time, running 1, 2, 3 and round again.
    const std::vector<std::string> lit = {"100", "010", "001"};
    ASSERT_GE(arrows.size(), 3u);
    for (size_t i = 0; i + 1 < arrows.size(); ++i) {
        auto at = std::find(lit.begin(), lit.end(), arrows[i]);
        ASSERT_NE(at, lit.end()) << arrows[i];
        EXPECT_EQ(arrows[i + 1], lit[(at - lit.begin() + 1) % lit.size()]);
    }
}

TEST_F(Workshop, WalkersTrafficTheTramAndThePropsKeepMoving) {
    enter();
    const Vec walkerB = position("Plaza/WalkerB"), walkerC = position("Plaza/WalkerC");
    const Vec car = position("Traffic/CarA"), tram = position("Traffic/Tram");
    const double rotor = euler("Plaza/Windmill/Rotor").z;
    seconds(3);
    EXPECT_GT(distance(position("Plaza/WalkerB"), walkerB), 3.0);
    EXPECT_GT(distance(position("Plaza/WalkerC"), walkerC), 1.0);
    EXPECT_GT(distance(position("Traffic/CarA"), car), 15.0);

    // The tram runs along its line on its one heading; the car stays upright.
    const Vec tramNow = position("Traffic/Tram");
    EXPECT_GT(tramNow.x - tram.x, 15.0);
    EXPECT_NEAR(tramNow.z, -36.0, 1e-3);
    const Vec tramTurn = euler("Traffic/Tram"), carTurn = euler("Traffic/CarA");
    EXPECT_LT(angleBetween(tramTurn.y, 90), 1e-3);
    EXPECT_LT(angleBetween(tramTurn.x, 0) + angleBetween(tramTurn.z, 0), 1e-3);
    EXPECT_LT(angleBetween(carTurn.x, 0) + angleBetween(carTurn.z, 0), 1e-3);

    // The windmill turns at 90 degrees a second; the drone circles its mast 4 units out.
    EXPECT_NEAR(angleBetween(euler("Plaza/Windmill/Rotor").z, rotor), 90.0, 1.0);
    const Vec hub = position("Plaza/DroneMast/Beacon"), drone = position("Plaza/Drone");
    EXPECT_NEAR(std::hypot(drone.x - hub.x, drone.z - hub.z), 4.0, 0.05);

    // The security camera faces the jeep; the searchlight is held 10 degrees up.
    const Vec head = position("Plaza/Camera/Head"), jeep = position("Jeep");
    const double towards = std::atan2(jeep.x - head.x, jeep.z - head.z) * 180 / M_PI;
    EXPECT_LT(angleBetween(euler("Plaza/Camera/Head").y, towards), 0.5);
    EXPECT_LT(angleBetween(euler("Plaza/Searchlight/Head").x, -10), 0.01);

    // The forward walker ends its walk at its last waypoint and says so once.
    EXPECT_EQ(state("checkGT"), false);
    seconds(30);
    EXPECT_EQ(state("checkGT"), true);
    EXPECT_TRUE(logged("inside else"));
    const Vec end = position("Plaza/WalkerA");
    EXPECT_LT(distance(end, position("Plaza/PathA/P3")), 0.3);
    seconds(2);
    EXPECT_LT(distance(position("Plaza/WalkerA"), end), 1e-4);
}

TEST_F(Workshop, TheLimiterHoldsTheChosenMachineUntilTheForkSliderIsLetGo) {
    setState("activeCharacter", 3);  // the excavator
    enter();
    struct Range {
        double low = 1e9, high = -1e9;
        void add(double v) { low = std::min(low, v), high = std::max(high, v); }
    };
    auto watch = [&](double secondsLong, Range& excavator, Range& cutter) {
        for (long f = 0; f < std::lround(secondsLong * kPerSecond); f += 3) {
            frames(3);
            excavator.add(euler("Machines/Excavator/MainBody").z);
            cutter.add(euler("Machines/Cutter/MainBody").z);
        }
    };
    Range held, free;
    watch(9.5, held, free);
    EXPECT_GE(held.low, 2 - 1e-3);  // the rocker works it from 0 to 140
    EXPECT_LE(held.high, 130 + 1e-3);
    EXPECT_GT(held.high, 129);
    EXPECT_GT(free.high, 105);  // the cutter is not the chosen machine

    // The fork slider, bottom right: hold it, slide right, let go.
    const std::string lift = "Machines/Forklift/Lift";
    const Vec before = euler(lift);
    pointer(1070, 612, "down");
    frames(1);
    pointer(1200, 612, "move");
    frames(30);
    EXPECT_GT(field(lift, "ForkLifterController", "liftValue").get<double>(), 0.5);
    EXPECT_EQ(state("entryCheck"), false);
    const Vec turned = euler(lift);
    EXPECT_GT(distance(turned, before), 20);
    EXPECT_EQ(field("Canvas/LimiterState", "Text", "text"), "Limiter holds the EXCAVATOR");
    pointer(1200, 612, "up");
    frames(1);
    EXPECT_EQ(field("Canvas/ForkSlider", "Slider", "value"), 0.0);
    EXPECT_EQ(state("entryCheck"), true);
    frames(1);
    EXPECT_EQ(field("Canvas/LimiterState", "Text", "text"),
              "Limiter resting: hold the fork slider to wake it")
        << "the rule stays, and says so";
    const Vec stopped = euler(lift);
    frames(30);
    EXPECT_LT(distance(euler(lift), stopped), 1e-3);

    // Let go, the limiter rests: the excavator's boom goes as far as it is worked.
    Range loose, unused;
    watch(9.5, loose, unused);
    EXPECT_GT(loose.high, 135);

    // The limit button steps through the machines.
    for (const char* machine : {"BASKET", "CUTTER", "HAMMER", "EXCAVATOR"}) {
        click("Canvas/Limit");
        frames(1);
        EXPECT_EQ(field("Canvas/Limit/Label", "Text", "text"), std::string("LIMIT: ") + machine);
    }

    click("Canvas/DrillOn");
    EXPECT_EQ(state("drillerCheck"), true);
    const std::string bit = "Machines/DrillRig/Drill/Head/Bit";
    const double spun = euler(bit).y;
    frames(10);
    EXPECT_GT(angleBetween(euler(bit).y, spun), 45);  // 540 degrees a second
    click("Canvas/DrillOff");
    frames(2);
    EXPECT_EQ(state("drillerCheck"), false);
    const double still = euler(bit).y;
    frames(10);
    EXPECT_LT(angleBetween(euler(bit).y, still), 1e-3);

    // The limiter's choice is the vehicle's number: leaving the workshop gives it back.
    click("Canvas/Limit");
    EXPECT_EQ(state("activeCharacter"), 4);
    click("Canvas/Back");
    frames(2);
    EXPECT_EQ(state("activeCharacter"), 3);
}

TEST_F(Workshop, DrivingUpTheGateLaneRaisesTheBarrierAndBreaksTheChain) {
    enter();
    EXPECT_LT(angleBetween(euler("GateLane/Barrier/Arm").z, 0), 1e-3);
    EXPECT_EQ(field("Canvas/SensorLabel", "Text", "text"), "SENSOR: clear");
    key("Up", "down");
    bool broke = false, sensed = false;
    for (int step = 0; step < 60 && !broke; ++step) {
        frames(10);
        broke = state("isLevelFail") == true;
        // The sensor beside the lane lights up as the jeep passes it.
        if (shown("GateLane/Sensor/Eye/Alarm")) {
            sensed = true;
            EXPECT_EQ(field("Canvas/SensorLabel", "Text", "text")
                          .get<std::string>()
                          .rfind("SENSOR: vehicle in range", 0),
                      0u);
        }
    }
    EXPECT_TRUE(sensed) << "the sensor never showed the jeep";
    ASSERT_TRUE(broke) << "the jeep reached " << position("Jeep").z << " with the chain whole";
    EXPECT_TRUE(logged("chain broke: "));
    EXPECT_TRUE(logged("Jeep"));  // the barrier names what drove in
    EXPECT_GT(euler("GateLane/Barrier/Arm").z, 75);
    // A broken chain is news, not the end of anything.
    EXPECT_EQ(state("isLevelComplete"), false);
    EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 1.0);
}

TEST_F(Workshop, TheCameraKeyStepsDriveOrbitAndFreeLookAndFreeLookParksTheJeep) {
    enter();
    const std::vector<std::string> views = {"Views/DriveCam", "Views/OrbitCam", "Views/FreeCam"};
    auto onShow = [&] {
        std::string on;
        for (size_t i = 0; i < views.size(); ++i) on += shown(views[i]) ? '1' : '0';
        return on;
    };
    EXPECT_EQ(onShow(), "100");
    key("C", "tap");
    frames(2);
    EXPECT_EQ(onShow(), "010");
    EXPECT_NEAR(distance(position("Views/OrbitCam"), position("Jeep")), 11, 1e-2);
    // A sideways drag in the middle of the screen swings the orbit round the jeep.
    const double yaw = euler("Views/OrbitCam").y;
    pointer(640, 330, "down");
    for (int x = 660; x <= 760; x += 20) {
        pointer(x, 330, "move");
        frames(1);
    }
    pointer(760, 330, "up");
    frames(30);
    EXPECT_GT(angleBetween(euler("Views/OrbitCam").y, yaw), 20);
    EXPECT_NEAR(distance(position("Views/OrbitCam"), position("Jeep")), 11, 1e-2);
    // A brisk 200-pixel drag over 20 frames turns it at a rate a player can follow.
    const double before = euler("Views/OrbitCam").y;
    pointer(500, 330, "down");
    for (int x = 510; x <= 700; x += 10) {
        pointer(x, 330, "move");
        frames(1);
    }
    const double turned = angleBetween(euler("Views/OrbitCam").y, before);
    pointer(700, 330, "up");
    frames(60);
    EXPECT_LT(turned * 3, 400) << "degrees a second during the drag";
    EXPECT_GT(turned, 10);

    key("C", "tap");
    frames(2);
    EXPECT_EQ(onShow(), "001");
    EXPECT_EQ(field("Jeep", "CarController", "inputSource"), "Code");
    // In free look the arrows fly the camera along the world axes and the jeep stays put.
    const Vec camera = position("Views/FreeCam"), jeep = position("Jeep");
    key("Up", "down");
    seconds(1);
    key("Up", "up");
    frames(1);
    EXPECT_NEAR(position("Views/FreeCam").z - camera.z, 2.0, 0.1);
    const Vec parked = position("Jeep");
    EXPECT_LT(std::hypot(parked.x - jeep.x, parked.z - jeep.z), 0.01);

    click("Canvas/Camera");
    frames(1);
    EXPECT_EQ(onShow(), "100");
    EXPECT_EQ(field("Jeep", "CarController", "inputSource"), "Player");
    EXPECT_TRUE(logged("Screen Disabled"));
}

TEST_F(Workshop, TheRiflemanPushesCratesAndTheGrenadeGoesOffAndComesBack) {
    enter();
    const std::string crate = "Range/CrateRow/CrateRow/Crate1";
    const std::string pile = "Range/CratePile/CratePile/Top";
    const std::string grenade = "Range/GrenadeSpot/Grenade";
    const Vec crateAt = position(crate), pileAt = position(pile);
    std::set<bool> flash;
    for (int i = 0; i < 20; ++i) {  // 3 s
        frames(9);
        flash.insert(shown(std::string(kRifle) + "/Flash"));
    }
    EXPECT_EQ(flash.size(), 2u) << "the muzzle flash never blinked";
    EXPECT_GT(position(crate).x - crateAt.x, 0.3) << "the shots did not push the first crate";
    ASSERT_TRUE(shown(grenade));

    seconds(1.5);  // past the four-second fuse
    json children = ok({{"cmd", "children"}, {"path", "Range/GrenadeSpot"}})["names"];
    EXPECT_TRUE(children.empty()) << children;
    EXPECT_GT(distance(position(pile), pileAt), 0.5) << "the blast did not shift the pile";
    seconds(4);
    EXPECT_TRUE(shown(grenade)) << "no new grenade";
}

TEST_F(Workshop, TheHealthIconsHideOneByOneByTheHitCount) {
    enter();
    const std::string bar = "Canvas/Health";
    for (int hits = 1; hits <= 5; ++hits) {
        setState("hitCount", hits);
        ok({{"cmd", "call"},
            {"path", bar},
            {"component", "UserHealth"},
            {"method", "changeHealth"}});
        std::string icons;
        for (int i = 1; i <= 5; ++i)
            icons += shown(bar + "/Health" + std::to_string(i)) ? '1' : '0';
        EXPECT_EQ(icons, std::string(5 - hits, '1') + std::string(hits, '0')) << hits << " hits";
    }
}

}  // namespace
}  // namespace mud::test
