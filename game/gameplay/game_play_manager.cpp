/*
 * Runs one level from scene start to its end, with pause, control switch, panels, reward, saved
 * progress and ads. start clears the run state in GameConstants, which is static and so outlives a
 * scene load. The run ends in LevelComplete, which pays coins and advances activeLevel, or in
 * GameOver, which keeps the first reason given; both silence the car, open a panel and set the
 * time scale to 0. Along the way an unset scene reference is logged by its field name and the
 * remaining steps still run.
 */
#include "game/gameplay/game_play_manager.h"

#include <cmath>
#include <string>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/native_ad_view.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera_fade.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/ads/varo_ad_handler.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/level_manager.h"
#include "game/gameplay/level_records.h"
#include "game/gameplay/timer.h"
#include "game/state/catalogue.h"
#include "game/state/coin_balance.h"
#include "game/state/game_constants.h"
#include "game/state/settings.h"

namespace mud::game {
namespace {

constexpr float kMusicVolumeInGame = 0.05f;
// pauseCheck stays true for this long after resumeGame, until testing1 clears it.
constexpr float kPauseCheckHold = 0.4f;
constexpr float kFadeBackDelay = 2.0f;
constexpr float kFadeBackSeconds = 0.8f;
constexpr float kRewardListenerDelay = 2.0f;
// The reward is this plus the seconds left on the timer: 37.25 s left pays 437.25 coins.
constexpr float kRewardBase = 400.0f;
constexpr float kResetLift = 3.0f;
constexpr float kResetShift = 3.0f;
constexpr int kLastLevel = kLevelCount;
constexpr const char* kNoReward = "No Reward At the Moment";

using GC = GameConstants;

}  // namespace

// The strings are the names by which scene content and invoke refer to these members, so renaming
// "testing1", "fadeOut" or "loadRewardListener" here means changing the invoke calls below too.
void GamePlayManager::describe(Schema<GamePlayManager>& s) {
    s.field("player", &GamePlayManager::player);
    s.field("mainCam", &GamePlayManager::mainCam);
    s.field("mainCanvas", &GamePlayManager::mainCanvas);
    s.field("pausePanel", &GamePlayManager::pausePanel);
    s.field("levelFailPanel", &GamePlayManager::levelFailPanel);
    s.field("levelCompletePanel", &GamePlayManager::levelCompletePanel);
    s.field("skyboxNight", &GamePlayManager::skyboxNight);
    s.field("skyboxDay", &GamePlayManager::skyboxDay);
    s.field("skyboxEvening", &GamePlayManager::skyboxEvening);
    s.field("cameraPivot", &GamePlayManager::cameraPivot);
    s.field("levelCompletePlatform", &GamePlayManager::levelCompletePlatform);
    s.field("dayNightController", &GamePlayManager::dayNightController);
    s.field("confirmPanel", &GamePlayManager::confirmPanel);
    s.field("rateUsPanel", &GamePlayManager::rateUsPanel);
    s.field("unlockPanel", &GamePlayManager::unlockPanel);
    s.field("time", &GamePlayManager::time);
    s.field("lm", &GamePlayManager::lm);
    s.field("currencyText", &GamePlayManager::currencyText);
    s.field("dialogScript", &GamePlayManager::dialogScript);
    s.field("rewardText", &GamePlayManager::rewardText);
    s.field("nextBtn", &GamePlayManager::nextBtn);
    s.field("changeControlsBtn", &GamePlayManager::changeControlsBtn);
    s.field("steeringBtn", &GamePlayManager::steeringBtn);
    s.field("ButtonBtn", &GamePlayManager::ButtonBtn);
    s.field("tiltBtn", &GamePlayManager::tiltBtn);
    s.field("BtnSound", &GamePlayManager::BtnSound);
    s.field("listener", &GamePlayManager::listener);
    s.field("enviCity", &GamePlayManager::enviCity);
    s.field("enviTrack", &GamePlayManager::enviTrack);
    s.field("nativeAd", &GamePlayManager::nativeAd);
    s.field("records", &GamePlayManager::records);
    s.field("failReasonText", &GamePlayManager::failReasonText);
    s.field("failTipText", &GamePlayManager::failTipText);
    s.field("failReason", &GamePlayManager::failReason, failReasonNames());

    s.method("pauseGame", &GamePlayManager::pauseGame);
    s.method("resumeGame", &GamePlayManager::resumeGame);
    s.method("restartGame", &GamePlayManager::restartGame);
    s.method("restartGameWithAd", &GamePlayManager::restartGameWithAd);
    s.method("toMainMenu", &GamePlayManager::toMainMenu);
    s.method("toMainMenuWithAd", &GamePlayManager::toMainMenuWithAd);
    s.method("gotoLevelSelection", &GamePlayManager::gotoLevelSelection);
    s.method("toVehicleSelection", &GamePlayManager::toVehicleSelection);
    s.method("resetCar", &GamePlayManager::resetCar);
    s.method("changeControls", &GamePlayManager::changeControls);
    s.method("toggleRatePanel", &GamePlayManager::toggleRatePanel);
    s.method("RateUs", &GamePlayManager::RateUs);
    s.method("toggleConfirmPanel", &GamePlayManager::toggleConfirmPanel);
    s.method("toggleUnlockPanel", &GamePlayManager::toggleUnlockPanel);
    s.method("toggleComplatePanel", &GamePlayManager::toggleComplatePanel);
    s.method("fadeIn", &GamePlayManager::fadeIn);
    s.method("fadeOut", &GamePlayManager::fadeOut);
    s.method("testing1", &GamePlayManager::testing1);
    s.method("logGameTime", &GamePlayManager::logGameTime);
    s.method("LevelComplete", &GamePlayManager::LevelComplete);
    // GameOver is overloaded, so the cast is needed to pick the form without arguments; a reason
    // by name goes through failLevel instead.
    s.method("GameOver", static_cast<void (GamePlayManager::*)()>(&GamePlayManager::GameOver));
    s.method("failLevel", &GamePlayManager::failLevel);
    s.method("nextLevel", &GamePlayManager::nextLevel);
    s.method("loadRewardedVideo", &GamePlayManager::loadRewardedVideo);
    s.method("loadRewardListener", &GamePlayManager::loadRewardListener);
    s.method("testReward", &GamePlayManager::testReward);
    s.method("showRewardedAd", &GamePlayManager::showRewardedAd);
}

// --- Helpers -------------------------------------------------------------------------------

CarController* GamePlayManager::playerCar() {
    // Both ways to fail log their own message and return null, so callers need no more than a null
    // check.
    if (!player) {
        logUnset("player");
        return nullptr;
    }
    auto* car = player->getComponent<CarController>();
    if (!car) Log::error("GamePlayManager.player '" + player->name() + "' has no CarController");
    return car;
}

void GamePlayManager::applyEngineSound(const EngineSound& sound) {
    if (CarController* car = playerCar()) {
        car->setEngineSound(sound.minPitch, sound.maxPitch, sound.minVolume, sound.maxVolume);
    }
}

void GamePlayManager::setCarAudio(bool on) {
    if (CarController* car = playerCar()) {
        car->setAudioType(on ? CarController::AudioType::OneSource : CarController::AudioType::Off);
    }
}

void GamePlayManager::setListener(bool enabled) {
    if (listener) {
        listener->setEnabled(enabled);
    } else {
        logUnset("listener");
    }
}

void GamePlayManager::playClick() {
    if (BtnSound) {
        BtnSound->play();
    } else {
        logUnset("BtnSound");
    }
}

// The field name is passed in because an empty reference cannot tell which field it came from.
void GamePlayManager::setActive(const Ref<GameObject>& object, const char* field, bool active) {
    if (object) {
        object->setActive(active);
    } else {
        logUnset(field);
    }
}

void GamePlayManager::showNativeAd() {
    if (!nativeAd) {
        logUnset("nativeAd");
        return;
    }
    // A missing view is logged, but the ad request below is still made with the object.
    if (auto* view = nativeAd->getComponent<NativeAdView>()) {
        view->setEnabled(true);
    } else {
        Log::error("GamePlayManager.nativeAd '" + nativeAd->name() + "' has no NativeAdView");
    }
    AdSdk::showNativeAd(VaroAdHandler::kNativeAdPlacement, *nativeAd);
}

// --- Lifecycle -----------------------------------------------------------------------------

void GamePlayManager::awake() {
    GameObject* music = World::get().findWithTag("Music");
    AudioSource* source = music ? music->getComponent<AudioSource>() : nullptr;
    // A scene without music still plays: a missing object and a missing AudioSource both end in
    // the same warning.
    if (source) {
        source->volume = kMusicVolumeInGame;
    } else {
        Log::warning("GamePlayManager: no \"Music\" object with an AudioSource to turn down");
    }
}

void GamePlayManager::start() {
    // The previous run may have ended with the silent engine sound and a paused listener, as
    // LevelComplete and GameOver leave them, so both are put back first.
    applyEngineSound(kNormalSound);
    AudioListener::setPause(false);

    GC::isLevelComplete = false;
    GC::isLevelFail = false;
    GC::isLapsActive = false;
    GC::firstObjectiveCleared = false;
    GC::secondObjectiveCleared = false;
    GC::thirdObjectiveCleared = false;
    GC::fourthObjectiveCleared = false;
    GC::fifthObjectiveCleared = false;
    GC::isAlert = false;
    GC::lastEnemyCheck = false;
    GC::isEnemyPassed = 0;
    // Checkpoints choose what they release by this count, so a run has to begin at 0 for its first
    // checkpoint to be number 1.
    GC::isPlayerPassed = 0;
    GC::enemyDeadCount = 0;
    GC::hitCount = 0;
    // Must be None before play, because GameOver takes a new reason only while this one is None.
    failReason = FailReason::None;

    // After the last level there is nothing to go on to, so the button is hidden from the start of
    // that run.
    if (GC::activeLevel == kLastLevel) setActive(nextBtn, "nextBtn", false);
    // A run that starts on another mode than the wheel shows what the switch selects next.
    if (MobileControls::mode != MobileControls::Mode::SteeringWheel) followControlMode();
    // Pausing, completing and failing all set the scale to 0, so a new run cannot rely on the
    // value it inherits.
    Time::setTimeScale(1);
    loadRewardedVideo();
}

void GamePlayManager::update() {
    Screen::setOrientation(Screen::Orientation::LandscapeLeft);
    // The settings panel may have switched the mode, or the device begun to report its tilt:
    // the switch's picture follows.
    if (MobileControls::next(MobileControls::mode) != switchSelects_) followControlMode();
}

void GamePlayManager::onApplicationQuit() {
    logGameTime();
    Prefs::save();
}

void GamePlayManager::logGameTime() {
    Log::info("min: " + std::to_string(Time::time() / 60.0));
}

// --- Pause and resume ----------------------------------------------------------------------

void GamePlayManager::pauseGame() {
    // Pausing silences the car as well as the listener and stops time; resumeGame undoes each of
    // these, so a step added here needs its counterpart there.
    GC::pauseCheck = true;
    setListener(false);
    AudioListener::setPause(true);
    setCarAudio(false);
    playClick();
    Time::setTimeScale(0);
    setActive(pausePanel, "pausePanel", true);
    VaroAdHandler::showBanner();
}

void GamePlayManager::resumeGame() {
    // pauseCheck is not cleared at once: testing1 does it 0.4 s later, so code that reads the flag
    // still sees a pause just after the button is pressed.
    invoke("testing1", kPauseCheckHold);
    setListener(true);
    setCarAudio(true);
    AudioListener::setPause(false);
    applyEngineSound(kNormalSound);
    playClick();
    Time::setTimeScale(1);
    setActive(pausePanel, "pausePanel", false);
    VaroAdHandler::hideBanner();
}

void GamePlayManager::testing1() {
    GC::pauseCheck = false;
}

// --- Leaving the run -----------------------------------------------------------------------

void GamePlayManager::restartGame() {
    playClick();
    Time::setTimeScale(1);
    // Completion has already moved on to the next level: this replays the one just finished.
    if (GC::isLevelComplete) GC::activeLevel -= 1;
    SceneManager::load(SceneManager::activeSceneName());
}

// Unlike restartGame this leaves activeLevel as it is, so it replays the current level only while
// the run has not been completed.
void GamePlayManager::restartGameWithAd() {
    playClick();
    Time::setTimeScale(1);
    VaroAdHandler::showPauseRestartInterstitial();
    SceneManager::load(SceneManager::activeSceneName());
}

void GamePlayManager::toMainMenu() {
    playClick();
    Time::setTimeScale(1);
    SceneManager::load("MainMenu");
}

void GamePlayManager::toMainMenuWithAd() {
    playClick();
    VaroAdHandler::showPauseMenuInterstitial();
    Time::setTimeScale(1);
    SceneManager::load("MainMenu");
}

void GamePlayManager::gotoLevelSelection() {
    playClick();
    SceneManager::load("LevelSelection");
}

void GamePlayManager::toVehicleSelection() {
    SceneManager::load("CharacterSelection");
}

// --- Driving aids --------------------------------------------------------------------------

void GamePlayManager::resetCar() {
    if (!player) {
        logUnset("player");
        return;
    }
    Transform& t = player->transform();
    // Keeps the heading and drops pitch and roll, which puts an overturned car back on its wheels.
    t.setEulerAngles({0, t.eulerAngles().y, 0});
    // The shift is along the world axes, not the car's: from (10, 1, 5) the car goes to (13, 4,
    // 5), whichever way it faces.
    t.setPosition(t.position() + Vec3{kResetShift, kResetLift, 0});
}

// Wheel, then arrow buttons, then tilt where the device reports it. The mode is the player's
// setting, so the switch follows it and keeps what it chose.
void GamePlayManager::changeControls() {
    // The setting is written first because followControlMode works out the picture from
    // MobileControls::mode.
    Settings::set(Setting::ControlMode,
                  Settings::controlModeNumber(MobileControls::next(MobileControls::mode)));
    followControlMode();
}

// The switch's picture shows the mode that its next press selects.
void GamePlayManager::followControlMode() {
    // switchSelects_ holds the mode after the current one. steeringCheck follows it, so it is true
    // when the next press would bring the wheel, not while the wheel is in use.
    switchSelects_ = MobileControls::next(MobileControls::mode);
    steeringCheck = switchSelects_ == MobileControls::Mode::SteeringWheel;
    switch (switchSelects_) {
        case MobileControls::Mode::SteeringWheel:
            showControlsPicture(steeringBtn);
            break;
        case MobileControls::Mode::TouchButtons:
            showControlsPicture(ButtonBtn);
            break;
        case MobileControls::Mode::Tilt:
            showControlsPicture(tiltBtn);
            break;
    }
}

void GamePlayManager::showControlsPicture(const std::string& picture) {
    // An unset button and a button without an Image both give null here and are logged under the
    // same field name.
    Image* image = changeControlsBtn ? changeControlsBtn->getComponent<Image>() : nullptr;
    if (image) {
        image->sprite = picture;
    } else {
        logUnset("changeControlsBtn");
    }
}

// --- Panels --------------------------------------------------------------------------------

void GamePlayManager::toggleRatePanel(bool val) {
    if (!val) {
        setActive(rateUsPanel, "rateUsPanel", false);
        return;
    }
    // Counts the calls with true: from 0, the first two only raise the counter and the third shows
    // the panel and starts again. A stored rating of 1 keeps the panel shut, but the counter still
    // returns to 0.
    if (GC::rateUsCount == 2) {
        if (Prefs::getInt(GC::rateUs, 0) != 1) setActive(rateUsPanel, "rateUsPanel", true);
        GC::rateUsCount = 0;
    } else {
        GC::rateUsCount += 1;
    }
}

void GamePlayManager::RateUs() {
    playClick();
    setCarAudio(false);
    applyEngineSound(kSilentSound);
    AudioListener::setPause(true);
    Application::openURL(GC::rateUsLink);
    // This mark is what toggleRatePanel looks for, and it is saved at once so that the panel stays
    // away in later sessions.
    Prefs::setInt(GC::rateUs, 1);
    Prefs::save();
    toggleRatePanel(false);
}

void GamePlayManager::toggleConfirmPanel(bool val) {
    // The two panels take turns: asking for confirmation hides the failed panel, and declining
    // brings it back.
    setActive(levelFailPanel, "levelFailPanel", !val);
    setActive(confirmPanel, "confirmPanel", val);
}

void GamePlayManager::toggleUnlockPanel(bool val) {
    setActive(unlockPanel, "unlockPanel", val);
}

void GamePlayManager::toggleComplatePanel(bool val) {
    // LevelComplete stops time, so closing its panel has to start it again. Opening the panel
    // leaves the scale alone.
    if (!val) Time::setTimeScale(1);
    setActive(levelCompletePanel, "levelCompletePanel", val);
}

// --- Fades ---------------------------------------------------------------------------------

void GamePlayManager::fadeIn(float seconds) {
    CameraFade::overlay().fade(1.0f, seconds);
    // The delay runs from this call, not from the end of the fade: with seconds = 0.5 the overlay
    // stays full for about 1.5 s before fadeOut clears it.
    invoke("fadeOut", kFadeBackDelay);
}

void GamePlayManager::fadeOut() {
    CameraFade::overlay().fade(0.0f, kFadeBackSeconds);
}

// --- Completion and failure ----------------------------------------------------------------

void GamePlayManager::LevelComplete() {
    VaroAdHandler::showSuccessInterstitial();
    AudioListener::setPause(true);

    float timeLeft = 0;
    // Without a timer the time left counts as 0, and the run still pays the base reward.
    if (time) {
        timeLeft = time->timeLeft;
    } else {
        logUnset("time");
    }
    // A damaged balance counts as 0 here too: the reward must not vanish into a stored NaN.
    Prefs::setFloat(GC::currency, coinBalance() + kRewardBase + timeLeft);
    // Has to come before advanceLevel, which raises activeLevel; afterwards the time would be
    // recorded for the next level.
    if (records) {
        records->recordRun(GC::activeLevel, timeLeft);
    } else {
        logUnset("records");
    }
    // The text shows the rounded reward while the balance keeps the fraction: with 12.5 s left,
    // 412.5 is stored and 412 is shown.
    if (currencyText) {
        // Halves to the even neighbour, as the coin balance is shown everywhere.
        const long shown = std::lrint(timeLeft + kRewardBase);
        currencyText->text = "Reward Coins :" + std::to_string(shown);
    } else {
        logUnset("currencyText");
    }

    setListener(false);
    setCarAudio(false);
    applyEngineSound(kSilentSound);
    setActive(levelCompletePanel, "levelCompletePanel", true);
    // Tells restartGame that activeLevel has moved on, so it belongs together with the
    // advanceLevel call below.
    GC::isLevelComplete = true;
    Log::info("activeLevel : " + std::to_string(GC::activeLevel));
    Log::info("activeCharacter : " + std::to_string(GC::activeCharacter));
    advanceLevel();
    toggleRatePanel(true);
    // One save for the whole completion: the coins and the unlock reach the disk together.
    Prefs::save();
    GC::privacyCount += 1;
    showNativeAd();
    Time::setTimeScale(0);
}

// For use outside LevelComplete, such as testReward: it saves by itself, and only when a new level
// was unlocked.
void GamePlayManager::nextLevel() {
    if (advanceLevel()) Prefs::save();
}

// Moves to the next level and returns true if that raised the stored unlock; saving is left to the
// caller. With 3 unlocked, finishing level 3 makes activeLevel 4, and as 3 is not below 3 it
// stores 4. Replaying level 1 gives 2, and as 1 is below 3 the stored value stays.
bool GamePlayManager::advanceLevel() {
    const int unlocked = Prefs::getInt(GC::unlockedLevels, 0);
    GC::activeLevel += 1;
    if (GC::activeLevel - 1 < unlocked) return false;
    Log::info("activeLevelAfterIncrement : " + std::to_string(GC::activeLevel));
    Prefs::setInt(GC::unlockedLevels, GC::activeLevel);
    return true;
}

void GamePlayManager::GameOver() {
    GameOver(FailReason::None);
}

void GamePlayManager::failLevel(std::string reason) {
    FailReason r = FailReason::None;
    // An unknown word is logged, but the level still fails, with r left at None and so the general
    // text.
    if (!failReasonFromName(reason, r)) {
        Log::error("GamePlayManager.failLevel: '" + reason + "' is no failure reason");
    }
    GameOver(r);
}

void GamePlayManager::GameOver(FailReason reason) {
    // The first real reason wins: after Rock, a later OffRoad changes nothing, while a None can
    // still be replaced by a later reason.
    if (failReason == FailReason::None) failReason = reason;
    Log::info("level failed: " + std::string(failReasonInfo(failReason).name));
    // Reads the failReason member, so it must follow the line that settles it.
    showFailReason();
    setListener(false);
    setCarAudio(false);
    VaroAdHandler::showFailureInterstitial();
    applyEngineSound(kSilentSound);
    AudioListener::setPause(true);
    setListener(false);
    setActive(levelFailPanel, "levelFailPanel", true);
    // GameOver can be called again in the same run; this keeps privacyCount to one step per run,
    // while the panel and ad calls are repeated.
    if (!gameOverOneTime) {
        GC::privacyCount += 1;
        gameOverOneTime = true;
    }
    showNativeAd();
    Time::setTimeScale(0);
}

void GamePlayManager::showFailReason() {
    const FailReasonInfo& info = failReasonInfo(failReason);
    if (failReasonText) {
        failReasonText->text = std::string(info.what);
    } else {
        logUnset("failReasonText");
    }
    if (failTipText) {
        failTipText->text = std::string(info.tip);
    } else {
        logUnset("failTipText");
    }
}

// --- Rewarded video ------------------------------------------------------------------------

void GamePlayManager::loadRewardedVideo() {
    VaroAdHandler::preloadRewardedVideo();
    VaroAdHandler::hideBanner();
    // The subscription is made 2 s later, by loadRewardListener. Both start and showRewardedAd
    // come through here, so it is renewed after each request to show a video.
    invoke("loadRewardListener", kRewardListenerDelay);
}

void GamePlayManager::loadRewardListener() {
    // The SDK keeps one subscription per component and method and drops it with this
    // component, so a video rewards once, and only the controller of the scene on screen.
    AdSdk::subscribeRewardedVideoCompleted(*this, "testReward");
}

void GamePlayManager::testReward() {
    // The reward is progress, not coins: the next level becomes active, and is unlocked and saved
    // if it was not already, before the level list opens.
    nextLevel();
    gotoLevelSelection();
    AdSdk::unsubscribeRewardedVideoCompleted(*this, "testReward");
}

void GamePlayManager::showRewardedAd() {
    if (VaroAdHandler::isRewardedAvailable()) {
        VaroAdHandler::showRewardedVideo();
    } else if (rewardText) {
        rewardText->text = kNoReward;
    } else {
        logUnset("rewardText");
    }
    // Runs whether or not a video was available, so a press that found none also asks for one to
    // be loaded for the next try.
    loadRewardedVideo();
}

}  // namespace mud::game
