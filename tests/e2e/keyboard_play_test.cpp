// Level 1 of the shipped game, played with the free Jeep on the arrow keys alone, the way a
// person at a keyboard drives: Up held, Left or Right held while the road ahead bends away,
// Down to slow for a tight bend or a sheep in the way. The tuning of a vehicle must keep it
// drivable like this, not only by the autopilot's fine steering.
#include <cmath>
#include <set>
#include <vector>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLookFrames = 6;  // a person looks and reacts ten times a second

class KeyboardPlay : public DriverSession {
protected:
    void SetUp() override {
        game = std::make_unique<MudlarkProcess>(
            MudlarkProcess::Options{{"--headless", "--drive", "--data-dir", data.path()}});
    }

    // Holds a key down or lets it go, as a finger on it would.
    void hold(const char* key, bool down) {
        if (down == (held_.count(key) > 0)) return;
        ok({{"cmd", "press"}, {"key", key}, {"action", down ? "down" : "up"}});
        if (down) {
            held_.insert(key);
        } else {
            held_.erase(key);
        }
    }

    // 2: a sheep in the vehicle's way, stop; 1: sheep about, creep; 0: the road is clear.
    int sheep(double x, double z, double heading) {
        int seen = 0;
        const json walkers = ok({{"cmd", "find"}, {"component", "MyWayPoint"}})["paths"];
        for (const json& path : walkers) {
            const json p = ok({{"cmd", "object"}, {"path", path}})["position"];
            const double dx = p[0].get<double>() - x, dz = p[2].get<double>() - z;
            if (std::hypot(dx, dz) > 30) continue;
            const double ahead = dx * std::sin(heading) + dz * std::cos(heading);
            const double side = std::fabs(dx * std::cos(heading) - dz * std::sin(heading));
            if (ahead > -1 && ahead < 12 && side < 3.5) return 2;
            if (ahead > -3 && side < 10) seen = 1;
        }
        return seen;
    }

    void click(const std::string& path) { ok({{"cmd", "click"}, {"path", path}}); }

    std::set<std::string> held_;
};

TEST_F(KeyboardPlay, TheJeepFinishesLevelOneOnTheArrowKeysAlone) {
    click("Canvas/PrivacyPanel/Card/Accept");
    frames(10);
    click("Canvas/Play");
    ok({{"cmd", "seconds"}, {"s", 8}});
    click("Canvas/Level1");
    frames(10);
    click("Canvas/Play");
    ok({{"cmd", "seconds"}, {"s", 10}});
    click("Briefing/Box/Ok");
    ok({{"cmd", "seconds"}, {"s", 4}});  // the start countdown

    const std::string route = ok({{"cmd", "find"}, {"name", "Route"}})["paths"][0];
    std::vector<json> points;
    const json names = ok({{"cmd", "children"}, {"path", route}})["names"];
    for (const json& name : names) {
        points.push_back(
            ok({{"cmd", "object"}, {"path", route + "/" + name.get<std::string>()}})["position"]);
    }
    ASSERT_GE(points.size(), 2u);
    const std::string car = ok({{"cmd", "find"}, {"tag", "Player"}})["paths"][0];

    size_t next = 0;
    json last;
    bool complete = false, failed = false;
    for (int look = 0; look < 4000 && !complete && !failed; ++look) {
        const json o = ok({{"cmd", "object"}, {"path", car}});
        const double x = o["position"][0], z = o["position"][2];
        const double heading = o["euler"][1].get<double>() * kPi / 180;
        const double speed =
            last.is_null() ? 0
                           : std::hypot(x - last[0].get<double>(), z - last[2].get<double>()) *
                                 60.0 / kLookFrames;
        last = o["position"];
        // Eyes on the road some way ahead, further the faster the vehicle goes.
        while (next + 1 < points.size() &&
               std::hypot(points[next][0].get<double>() - x, points[next][2].get<double>() - z) <
                   18 + speed * 0.6) {
            ++next;
        }
        const double wanted =
            std::atan2(points[next][0].get<double>() - x, points[next][2].get<double>() - z);
        const double error = std::remainder((wanted - heading) * 180 / kPi, 360.0);
        hold("Right", error > 4);
        hold("Left", error < -4);
        const int animals = sheep(x, z, heading);
        const bool tooFast = speed > (animals ? 3 : std::fabs(error) < 15 ? 15 : 8);
        hold("Up", animals < 2 && !tooFast);
        hold("Down", animals == 2 || (speed > 11 && std::fabs(error) > 25));
        frames(kLookFrames);
        complete = ok({{"cmd", "state"}})["fields"]["isLevelComplete"] == true;
        failed = ok({{"cmd", "object"}, {"path", "Panels/LevelFailPanel"}})["activeInHierarchy"];
    }
    EXPECT_FALSE(failed) << "the run failed on the keyboard, at route point " << next;
    EXPECT_TRUE(complete) << "the Jeep did not reach the finish on the keyboard";
}

}  // namespace
}  // namespace mud::test
