#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/app/autoplay.h"
#include "engine/core/schema.h"
#include "game/autoplay/autoplay_report.h"

namespace mud {
class Button;
}

namespace mud::game {

class RunWatch;

// One autoplay run: plays the game from the main menu as a player would, pressing the
// buttons on show, and hands the vehicle to the autopilot for each level. Every wait has a
// budget of frames, so a stuck game ends the run instead of hanging it.
class AutoplaySession {
public:
    explicit AutoplaySession(const AutoplayRequest& request);
    // The process exit code: 0 when every level was completed.
    int run();

private:
    // Frames.
    bool frame();
    bool waitUntil(const std::function<bool()>& done, double seconds, std::string_view what);
    bool waitForScene(std::string_view scene);
    bool idle(double seconds);
    void stop(std::string why);

    // Pressing what is on show.
    bool press(Button* button, std::string_view what);
    bool press(std::string_view component, std::string_view method, const Arg& arg = {});
    bool pressToScene(std::string_view component, std::string_view method, std::string_view scene);

    // The menus.
    void giveConsent();
    void pickVehicle();
    bool buyNextVehicle();
    bool pageTo(int vehicle);
    bool buyShown(std::string_view key, float price);
    int shownPosition() const;
    std::string shownVehicle() const;
    bool reachLevelSelection();
    bool openLevel(int level, LevelResult& result);

    // A level.
    LevelResult playLevel(int level);
    void drive(RunWatch& watch, LevelResult& result);
    void handToAutopilot(GameObject& vehicle);
    void moveOn(const LevelResult& result);
    bool skipFailedLevel(int level);
    bool startsFreshRunOf(int level) const;

    // What the player notices between frames.
    void noticeScene();
    void noticeAds();
    void closeInterstitial();

    AutoplayRequest request_;
    AutoplayReport report_;
    bool ended_ = false;    // no more frames: the frame limit, or the game quit
    bool stopped_ = false;  // no more levels
    std::string stopWhy_;
    std::string sceneSeen_;
    Ref<GameObject> sceneMarker_;
    size_t adsSeen_ = 0;
};

}  // namespace mud::game
