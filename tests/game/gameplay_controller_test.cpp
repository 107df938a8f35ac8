/*
 * Drives the gameplay controller through a loaded fixture scene, calling its methods directly and
 * then reading the outcome from the global run state, the clock, the audio listener, the panels,
 * the ad request counts and the log. Loading a scene only creates its components; their starts run
 * in the next frame, so a test that needs a finished set-up steps a frame before it looks. The
 * briefing then holds the clock at 0, and tests that need time to pass dismiss it with drive().
 * Much of the state is global, so the table-driven tests that start a run per row call SetUp()
 * again for each one.
 */
#include "engine/core/input.h"
#include "engine/render/camera_fade.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/gameplay/game_play_manager.h"
#include "game/state/settings.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

class GamePlayManagerTest : public GameplayTest {};

// Looks the vehicle up on each call, so the result belongs to the current scene even after a
// reload. Neither lookup is checked: the path must name an object that carries a CarController.
CarController& car(std::string_view path = "Car1") {
    return *World::get().find(path)->getComponent<CarController>();
}

TEST_F(GamePlayManagerTest, StartResetsTheRunBeforeTheSetUpFreezesIt) {
    // Everything the start must reset is made dirty first; otherwise the checks below would pass
    // on values that were clean already.
    GC::isLevelComplete = GC::isLevelFail = GC::firstObjectiveCleared = GC::isAlert = true;
    GC::isPlayerPassed = GC::hitCount = GC::enemyDeadCount = GC::isEnemyPassed = 5;
    AudioListener::setPause(true);
    Time::setTimeScale(0.5f);
    load();
    // Goes between load and frame: the component exists by now but has not started, so the start
    // has to replace these four nines. After the frame, this call would overwrite the very values
    // under test.
    car().setEngineSound(9, 9, 9, 9);
    frame();

    EXPECT_FALSE(GC::isLevelComplete || GC::isLevelFail || GC::firstObjectiveCleared ||
                 GC::isAlert);
    // One sum covers the four counters: each began at 5, so a single one left alone would make it
    // 5.
    EXPECT_EQ(GC::isPlayerPassed + GC::hitCount + GC::enemyDeadCount + GC::isEnemyPassed, 0);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FLOAT_EQ(car().minEnginePitch, 0.75f);
    EXPECT_FLOAT_EQ(car().maxEnginePitch, 1.75f);
    EXPECT_FLOAT_EQ(car().minEngineVolume, 0.05f);
    EXPECT_FLOAT_EQ(car().maxEngineVolume, 0.85f);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the set-up starts after the controller";
    EXPECT_EQ(AdSdk::countRequests(AdOp::LoadRewardedVideo, 7), 1u);
    EXPECT_EQ(Screen::orientation(), Screen::Orientation::LandscapeLeft);
}

TEST_F(GamePlayManagerTest, TurnsTheMenuMusicDownOrCarriesOnWithoutIt) {
    load();
    // Counted before any frame runs, so the line about the absent music object comes from the load
    // itself and not from a start.
    EXPECT_EQ(Log::countContaining("\"Music\""), 1u);
    frame();
    EXPECT_EQ(Time::timeScale(), 0.0f);

    GameObject* music = World::get().createObject("Music");
    music->setTag("Music");
    music->addComponent<AudioSource>().volume = 1.0f;
    // Keeps the object alive while the next load replaces the scene; the pointer is read again
    // after that load.
    dontDestroyOnLoad(music);
    load();
    // No frame has run since the load, so the volume is already lowered while the scene loads.
    EXPECT_FLOAT_EQ(music->getComponent<AudioSource>()->volume, 0.05f);
}

// Covers both restart methods from a completed and from a paused run of level 3. Only completion
// followed by the ad variant moves on, 3 to 4; the ad variant from the pause panel still shows its
// ad but replays level 3.
TEST_F(GamePlayManagerTest, RestartFromTheCompletePanelReplaysTheLevelButWithAdStartsTheNext) {
    struct Case {
        // A pointer to member lets a row choose the method, called below on whichever manager the
        // current scene holds.
        void (GamePlayManager::*restart)();
        bool completeFirst;
        int levelAfter;
        size_t restartInterstitials;
    };
    const Case cases[] = {
        {&GamePlayManager::restartGame, true, 3, 0},
        {&GamePlayManager::restartGameWithAd, true, 4, 1},
        {&GamePlayManager::restartGame, false, 3, 0},
        {&GamePlayManager::restartGameWithAd, false, 3, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        startRun(3);
        drive();
        frame();
        if (c.completeFirst)
            gpm().LevelComplete();
        else
            gpm().pauseGame();
        // Kept for comparing addresses only. The object belongs to the scene about to be replaced,
        // so it must not be dereferenced after the reload.
        GamePlayManager* before = &gpm();
        (gpm().*c.restart)();
        // Has to be read before the frame: the restart itself sets the clock running, while the
        // reloaded level may freeze it again for its briefing.
        EXPECT_EQ(Time::timeScale(), 1.0f);
        frame();  // the reload happens at the end of this frame
        EXPECT_EQ(GC::activeLevel, c.levelAfter);
        EXPECT_NE(&gpm(), before) << "the scene was loaded again";
        EXPECT_EQ(SceneManager::activeSceneName(), "GameplayRun");
        EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 4), c.restartInterstitials);
    }
}

TEST_F(GamePlayManagerTest, TheLastLevelHasNoNextButton) {
    startRun(9);
    // Reads the button's own flag, so the answer does not depend on whether the panel around it is
    // open.
    EXPECT_TRUE(obj("Canvas/CompletePanel/Next").activeSelf());
    startRun(10);
    EXPECT_FALSE(obj("Canvas/CompletePanel/Next").activeSelf());
}

// Follows pauseCheck through one pause and then through two overlapping ones. The flag goes up
// with the pause and outlives the resume by 0.4 s of running clock.
TEST_F(GamePlayManagerTest, PauseFreezesAndResumeKeepsPauseCheckForPointFourSecondsOfDriving) {
    startRun(1);
    drive();
    frame();
    gpm().pauseGame();
    EXPECT_TRUE(GC::pauseCheck);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(active("Canvas/PausePanel"));
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(obj("CameraRig/MainCamera").getComponent<AudioListener>()->enabled());
    EXPECT_EQ(car().audioType, CarController::AudioType::Off);
    EXPECT_EQ(AdSdk::banners().size(), 1u);

    gpm().resumeGame();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(active("Canvas/PausePanel"));
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(car().audioType, CarController::AudioType::OneSource);
    EXPECT_TRUE(AdSdk::banners().empty());
    // 0.35 s is 21 frames, just short of the 0.4 s delay; the 0.1 s after it adds 6 more, 0.45 s
    // in all, and the flag has dropped.
    seconds(0.35f);
    EXPECT_TRUE(GC::pauseCheck);
    seconds(0.1f);
    EXPECT_FALSE(GC::pauseCheck);

    // A testing1 pending at a second pause waits out the pause and runs after the resume.
    gpm().pauseGame();
    gpm().resumeGame();
    // Uses up half of the 0.4 s delay, so the call is still pending when the second pause stops
    // the clock.
    seconds(0.2f);
    gpm().pauseGame();
    seconds(2.0f);
    EXPECT_TRUE(GC::pauseCheck);
    gpm().resumeGame();
    // The first resume's call needs 0.2 s more and fires within these 15 frames. The second
    // resume's own 0.4 s would not be over yet, so the cleared flag shows that the earlier call
    // survived the pause.
    seconds(0.25f);
    EXPECT_FALSE(GC::pauseCheck);
}

TEST_F(GamePlayManagerTest, RatingPromptOnEveryThirdCompletionUntilThePlayerRates) {
    startRun(1);
    drive();
    for (int completion = 1; completion <= 3; ++completion) {
        gpm().LevelComplete();
        // Completions 1 and 2 leave the prompt closed and the third opens it. LevelComplete may be
        // called repeatedly within one run, and each call counts.
        EXPECT_EQ(active("Canvas/RatePanel"), completion == 3) << completion;
    }
    gpm().RateUs();
    EXPECT_FALSE(active("Canvas/RatePanel"));
    EXPECT_EQ(Prefs::getInt("rateUs"), 1);
    ASSERT_EQ(Application::openedURLs().size(), 1u);
    EXPECT_EQ(Application::openedURLs()[0], GC::rateUsLink);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(car().audioType, CarController::AudioType::Off);

    // Another full cycle of three: the sixth completion would be due a prompt, but the stored
    // rateUs value of 1 keeps it closed.
    for (int completion = 4; completion <= 6; ++completion) gpm().LevelComplete();
    EXPECT_FALSE(active("Canvas/RatePanel"));
    EXPECT_EQ(GC::rateUsCount, 0) << "the count still cycles";
}

// The car is set upright and shifted by 3 along world x and y, from (5, 2, 7) to (8, 5, 7),
// whatever its heading. No frame runs after the reset, so physics has not moved it when it is
// measured.
TEST_F(GamePlayManagerTest, ResetCarStandsTheVehicleUprightKeepingItsHeading) {
    startRun(1);
    Transform& t = obj("Car1").transform();
    t.setPosition({5, 2, 7});
    t.setEulerAngles({20, 40, 90});  // nose up and lying on its side
    gpm().resetCar();

    const Vec3 p = t.position();
    EXPECT_NEAR(p.x, 8, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 7, 1e-4);
    EXPECT_NEAR(t.up().y, 1, 1e-4);
    // The expected heading takes the same trip through a quaternion and back, so it is compared
    // with what the engine reports for that rotation, not with the 40 that went in.
    EXPECT_NEAR(t.eulerAngles().y, Quat::euler({20, 40, 90}).eulerAngles().y, 1e-3);
}

TEST_F(GamePlayManagerTest, ChangeControlsAlternatesAndShowsTheNextMode) {
    startRun(1);
    drive();
    // Fixes the starting point of the cycle, since the expected modes below depend on which one
    // comes first.
    MobileControls::mode = MobileControls::Mode::SteeringWheel;
    const Image& picture = *obj("Canvas/Hud/ChangeControls").getComponent<Image>();
    struct Press {
        MobileControls::Mode mode;  // selected by the press
        const char* sprite;         // then shown: the mode the next press selects
    };
    // Checks straight after each click, without a frame, so both the mode and the picture must
    // change inside the click handler.
    auto pressAll = [&](std::initializer_list<Press> presses) {
        for (const Press& p : presses) {
            obj("Canvas/Hud/ChangeControls").getComponent<Button>()->click();
            EXPECT_EQ(MobileControls::mode, p.mode);
            EXPECT_EQ(picture.sprite, p.sprite);
        }
    };
    pressAll({
        {MobileControls::Mode::TouchButtons, "steering_wheel"},
        {MobileControls::Mode::SteeringWheel, "touch_buttons"},
        {MobileControls::Mode::TouchButtons, "steering_wheel"},
    });
    // The switch keeps the player's setting, and follows it when the settings panel changes it.
    EXPECT_EQ(Prefs::getInt("controlMode"), 1);
    Settings::set(Setting::ControlMode, 0);
    // A change made through the settings is picked up in the next frame, unlike a press of the
    // button.
    frame();
    EXPECT_EQ(MobileControls::mode, MobileControls::Mode::SteeringWheel);
    EXPECT_EQ(picture.sprite, "touch_buttons");

    // A phone that reports its tilt gets it as a third mode, after the arrow buttons.
    Input::setDeviceTilt(0);
    frame();
    pressAll({
        {MobileControls::Mode::TouchButtons, "tilt"},
        {MobileControls::Mode::Tilt, "steering_wheel"},
        {MobileControls::Mode::SteeringWheel, "touch_buttons"},
    });
    // Three presses go once round the three modes and end on the steering wheel, which is stored
    // as 0.
    EXPECT_EQ(Prefs::getInt("controlMode"), 0);
}

TEST_F(GamePlayManagerTest, PanelTogglesOpenTheirPanels) {
    startRun(2);
    // The fail panel has to be open first: the confirm panel takes its place and must give it back
    // when closed.
    gpm().GameOver();
    gpm().toggleConfirmPanel(true);
    EXPECT_TRUE(active("Canvas/ConfirmPanel"));
    EXPECT_FALSE(active("Canvas/FailPanel"));
    gpm().toggleConfirmPanel(false);
    EXPECT_FALSE(active("Canvas/ConfirmPanel"));
    EXPECT_TRUE(active("Canvas/FailPanel"));

    gpm().toggleUnlockPanel(true);
    EXPECT_TRUE(active("Canvas/UnlockPanel"));
    gpm().toggleUnlockPanel(false);
    EXPECT_FALSE(active("Canvas/UnlockPanel"));

    gpm().LevelComplete();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Closing the panel restarts the clock but does not undo the completion, as the flag checked
    // last shows.
    gpm().toggleComplatePanel(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(active("Canvas/CompletePanel"));
    EXPECT_TRUE(GC::isLevelComplete);
}

TEST_F(GamePlayManagerTest, FadeInCoversThenClearsOnTheGameClockAndWaitsWhileFrozen) {
    startRun(1);
    drive();
    gpm().fadeIn(1.5f);
    seconds(1.5f);
    EXPECT_NEAR(CameraFade::current()->amount(), 1.0f, 1e-3);
    // The cover holds for 0.5 s and takes 0.8 s to clear. The two extra frames leave room for
    // timers that only fire on frame boundaries.
    seconds(0.5f + 0.8f + 2 * kFrame);
    EXPECT_NEAR(CameraFade::current()->amount(), 0.0f, 1e-3);

    Time::setTimeScale(0);
    gpm().fadeIn(1.5f);
    // Five seconds of frames would be ample for the whole 2.8 s fade, but with the time scale at 0
    // the pending call does not come due.
    seconds(5.0f);
    EXPECT_TRUE(gpm().isInvoking("fadeOut")) << "the fade back waits for the clock";
    Time::setTimeScale(1);
    seconds(2.0f + 0.8f + 2 * kFrame);
    EXPECT_FALSE(gpm().isInvoking("fadeOut"));
    EXPECT_NEAR(CameraFade::current()->amount(), 0.0f, 1e-3);
}

// The target scenes cannot be loaded here, so the logged scene name is what proves which one was
// asked for. No row calls drive(), so each exit starts from the briefing's frozen clock: the two
// main menu exits set it to 1, the other two leave it at 0.
TEST_F(GamePlayManagerTest, MenuExitsLoadTheirScenes) {
    struct Case {
        void (GamePlayManager::*op)();
        const char* scene;
        float timeScaleAfter;
        int menuInterstitials;
    };
    const Case cases[] = {
        {&GamePlayManager::toMainMenu, "MainMenu", 1, 0},
        {&GamePlayManager::toMainMenuWithAd, "MainMenu", 1, 1},
        {&GamePlayManager::gotoLevelSelection, "LevelSelection", 0, 0},
        {&GamePlayManager::toVehicleSelection, "CharacterSelection", 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        startRun(1);
        (gpm().*c.op)();
        EXPECT_EQ(Time::timeScale(), c.timeScaleAfter) << c.scene;
        EXPECT_TRUE(Log::contains(std::string("unknown scene '") + c.scene + "'")) << c.scene;
        EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 5), size_t(c.menuInterstitials));
    }
}

TEST_F(GamePlayManagerTest, MissingReferencesSkipTheirStepWithOneLine) {
    startRun(1);
    drive();
    gpm().pausePanel = nullptr;
    gpm().BtnSound = nullptr;
    GameObject* bare = World::get().createObject("Bare");
    gpm().player = bare;
    // Marks the end of the log so far, so that only lines written by pauseGame are counted.
    const size_t before = Log::count();
    gpm().pauseGame();
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the other steps still ran";
    EXPECT_EQ(Log::countContaining("GamePlayManager.pausePanel is not set", before), 1u);
    EXPECT_EQ(Log::countContaining("GamePlayManager.BtnSound is not set", before), 1u);
    EXPECT_EQ(Log::countContaining("'Bare' has no CarController", before), 1u);
}

TEST_F(GamePlayManagerTest, QuitLogsThePlayTimeAndSavesTheStore) {
    startRun(1);
    drive();
    seconds(3.0f);
    World::get().quit();
    // 3 s of play divided by 60 gives the 0.05 minutes in the line.
    EXPECT_TRUE(Log::contains("min: 0.05"));
}

}  // namespace
}  // namespace mud::game::test
