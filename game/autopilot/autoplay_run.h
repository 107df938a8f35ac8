#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/autoplay.h"
#include "engine/core/ref.h"

namespace mud {
class GameObject;
}

namespace mud::game {

class GamePlayManager;

// The autoplay demo: plays the real game from the main menu the way a player would, by
// pressing the menus' buttons (consent, showroom, level selection) and letting the Autopilot
// drive each level. It prints one line per event on standard output (scene changes, the
// briefing, checkpoints, released hazards, fires put out, the finish with its coins and
// unlock, a failure) and a table of the levels at the end. The exit code is 0 when every
// level asked for was completed.
class AutoplayRun {
public:
    static int run(const AutoplayRequest& request);

private:
    struct LevelResult {
        int level = 0;
        std::string vehicle;
        bool completed = false;
        float seconds = 0;
        float coins = 0;
        int tries = 0;
    };

    explicit AutoplayRun(const AutoplayRequest& request) : request_(request) {}
    int play();
    bool step();
    bool stepUntil(std::string_view what, float seconds, const std::function<bool()>& done);
    bool waitForScene(std::string_view scene, float seconds = 30);
    bool press(std::string_view path);
    void say(const std::string& line) const;
    bool throughMenus(int firstLevel);
    bool playLevel(LevelResult& result);
    void printTable() const;

    AutoplayRequest request_;
    std::vector<LevelResult> results_;
    Ref<GamePlayManager> lastController_;  // empty once its scene has been reloaded
};

}  // namespace mud::game
