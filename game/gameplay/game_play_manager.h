#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/gameplay/fail_reason.h"

namespace mud {
class CarController;
}

namespace mud::game {

class DialogScript;
class LevelManager;
class LevelRecords;
class Timer;

// The controller of the gameplay scene: it prepares each run, holds the scene's references
// for the other gameplay components, serves the HUD and panel buttons, and ends the run
// through LevelComplete or GameOver.
class GamePlayManager : public Component {
public:
    static void describe(Schema<GamePlayManager>& s);

    Ref<GameObject> player;
    Ref<GameObject> mainCam;
    Ref<GameObject> mainCanvas;
    Ref<GameObject> pausePanel;
    Ref<GameObject> levelFailPanel;
    Ref<GameObject> levelCompletePanel;
    std::string skyboxNight = "sky_night";
    std::string skyboxDay = "sky_day";
    std::string skyboxEvening = "sky_evening";
    Ref<GameObject> cameraPivot;
    Ref<GameObject> levelCompletePlatform;
    Ref<GameObject> dayNightController;
    Ref<GameObject> confirmPanel;
    Ref<GameObject> rateUsPanel;
    Ref<GameObject> unlockPanel;
    Ref<Timer> time;
    Ref<LevelManager> lm;
    Ref<Text> currencyText;
    Ref<DialogScript> dialogScript;
    Ref<Text> rewardText;
    Ref<GameObject> nextBtn;
    Ref<GameObject> changeControlsBtn;
    std::string steeringBtn;
    std::string ButtonBtn;
    std::string tiltBtn = "tilt";  // the switch's picture for tilt steering
    Ref<AudioSource> BtnSound;
    Ref<AudioListener> listener;
    Ref<GameObject> enviCity;
    Ref<GameObject> enviTrack;
    Ref<GameObject> nativeAd;
    Ref<LevelRecords> records;  // best times and stars
    Ref<Text> failReasonText;  // on the failed panel: what happened
    Ref<Text> failTipText;     // under it: how to do better
    // The first failure of the run decides what the panel says.
    FailReason failReason = FailReason::None;

    // HUD and panel buttons.
    void pauseGame();
    void resumeGame();
    void restartGame();
    void restartGameWithAd();
    void toMainMenu();
    void toMainMenuWithAd();
    void gotoLevelSelection();
    void toVehicleSelection();
    void resetCar();
    void changeControls();
    void toggleRatePanel(bool val);
    void RateUs();
    void toggleConfirmPanel(bool val);
    void toggleUnlockPanel(bool val);
    void toggleComplatePanel(bool val);
    void fadeIn(float seconds);
    void fadeOut();
    void testing1();
    void logGameTime();

    // The end of a run, the next-level rule and the rewarded-video skip.
    void LevelComplete();
    void GameOver();
    void GameOver(FailReason reason);
    // GameOver for a reason given by name (scene bindings, the driver).
    void failLevel(std::string reason);
    void nextLevel();
    void loadRewardedVideo();
    void loadRewardListener();
    void testReward();
    void showRewardedAd();

    void awake() override;
    void start() override;
    void update() override;
    void onApplicationQuit() override;

private:
    struct EngineSound {
        float minPitch, maxPitch, minVolume, maxVolume;
    };
    static constexpr EngineSound kNormalSound{0.75f, 1.75f, 0.05f, 0.85f};
    static constexpr EngineSound kSilentSound{0.0f, 0.0f, 0.0f, 0.0f};

    CarController* playerCar();  // logs a line when there is none
    void applyEngineSound(const EngineSound& sound);
    void setCarAudio(bool on);
    void setListener(bool enabled);
    void playClick();
    void setActive(const Ref<GameObject>& object, const char* field, bool active);
    void showNativeAd();
    void showControlsPicture(const std::string& picture);
    void followControlMode();
    // nextLevel's rule without the save; true when it unlocked a level.
    bool advanceLevel();
    void showFailReason();

    bool gameOverOneTime = false;
    bool steeringCheck = false;
    MobileControls::Mode switchSelects_ = MobileControls::Mode::TouchButtons;
};

}  // namespace mud::game
