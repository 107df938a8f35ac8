#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "e2e/driver_session.h"

// The real menu scenes played through `mudlark --headless --drive`, as a player would:
// clicks on the shipped buttons, keys, ads made ready and finished, and the store on disk.
namespace mud::test {
namespace {

class FrontendDrive : public ::testing::Test {
protected:
    // The exit interstitial owns the pointer until it closes by itself (content/ads.json).
    static constexpr double kExitAdSeconds = 5.1;

    void SetUp() override { start(); }

    // The built-in content, from the main menu, with this test's own data directory.
    void start() {
        // A second call reuses the same directory, which is how a test plays the next run. The
        // running process must have been finished first, so that its saved preferences are on
        // disk.
        game = std::make_unique<MudlarkProcess>(
            MudlarkProcess::Options{{"--headless", "--drive", "--data-dir", data.path()}});
        frames(1);  // every start has run
    }

    json ok(const json& command) {
        const std::string answer = game->exchange(command.dump());
        json a = json::parse(answer, nullptr, false);
        // The discarded check comes first because value() throws on a result that did not parse.
        EXPECT_TRUE(!a.is_discarded() && a.value("ok", false))
            << command.dump() << " -> " << answer << "\nstderr:\n"
            << game->err();
        return a.is_discarded() ? json::object() : a;
    }
    std::string refused(const json& command) {
        json a = json::parse(game->exchange(command.dump()), nullptr, false);
        EXPECT_EQ(a.value("ok", true), false) << command.dump();
        return a.value("error", "");
    }
    json frames(long n) { return ok({{"cmd", "frames"}, {"n", n}}); }
    void seconds(double s) { ok({{"cmd", "seconds"}, {"s", s}}); }
    void click(const std::string& path) { ok({{"cmd", "click"}, {"path", path}}); }
    // A button that changes the scene: the new one loads at the end of the next frame and
    // starts in the frame after.
    void go(const std::string& path) {
        click(path);
        frames(2);
    }
    void tapBack() {
        ok({{"cmd", "press"}, {"key", "Escape"}, {"action", "tap"}});
        frames(2);
    }
    std::string scene() { return ok({{"cmd", "scene"}})["scene"]; }
    // Through a loading screen, which runs on the real clock.
    void waitForScene(const std::string& name) {
        // Gives up after 60 steps of 0.5, or 30 seconds, without failing, so callers assert the
        // scene themselves.
        for (int i = 0; i < 60 && scene() != name; ++i) seconds(0.5);
    }
    bool shown(const std::string& path) {
        // Reads the object's own flag, not its parents', so a panel left on inside a hidden parent
        // still counts as shown.
        return ok({{"cmd", "object"}, {"path", path}}).value("activeSelf", false);
    }
    std::string text(const std::string& path) {
        return ok({{"cmd", "get"}, {"path", path}, {"component", "Text"}, {"field", "text"}})
            .value("value", "");
    }
    // disk() reads what has been saved and memory() what the running game holds; the two differ
    // until the game saves.
    json disk() { return ok({{"cmd", "prefsDisk"}})["values"]; }
    json memory() { return ok({{"cmd", "prefs"}})["values"]; }

    // Requests of one kind made since the last call.
    long adRequests(const std::string& op, int placement = -1) {
        json a = ok({{"cmd", "ads"}, {"since", adsSeen_}});
        // The position moves past requests of other kinds too, so a later call cannot count them.
        adsSeen_ = a.value("next", adsSeen_);
        long n = 0;
        for (const json& r : a["requests"]) {
            // A match adds 1. A negative placement accepts any, and then the key is not read at
            // all, as a request may come without one.
            n += r["op"] == op && (placement < 0 || r["placement"] == placement);
        }
        return n;
    }

    ScratchDir data;
    std::unique_ptr<MudlarkProcess> game;

private:
    size_t adsSeen_ = 0;
};

// Declining hides the panel and still lets the banner through, but Back stays blocked until
// togglePrivacyPanel(false) is called.
TEST_F(FrontendDrive, AFreshInstallAsksForConsentBeforeTheBackKeyWorks) {
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_TRUE(shown("Canvas/PrivacyPanel"));
    EXPECT_EQ(memory()["unlockedLevels"]["value"], 1);
    EXPECT_EQ(memory()["currency"]["value"], 500.0);
    EXPECT_FALSE(disk().contains("currency")) << "written, not saved";

    tapBack();
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
    // Besides finding none, this moves the ad position past startup, so the later counts start
    // from here.
    EXPECT_EQ(adRequests("showInterstitial"), 0);

    click("Canvas/PrivacyPanel/Card/Decline");
    EXPECT_FALSE(shown("Canvas/PrivacyPanel"));
    seconds(1.6);
    EXPECT_EQ(adRequests("showBanner", 0), 1);
    EXPECT_FALSE(disk().contains("privacy"));
    tapBack();
    EXPECT_FALSE(shown("Canvas/ExitPanel")) << "declining does not free the Back key";

    // The panel is already hidden, so what this call changes is whether Escape is heeded: the next
    // tap opens the exit panel.
    ok({{"cmd", "call"},
        {"path", "Menu"},
        {"component", "PrivacyPolicy"},
        {"method", "togglePrivacyPanel"},
        {"arg", false}});
    tapBack();
    EXPECT_TRUE(shown("Canvas/ExitPanel"));
    EXPECT_EQ(adRequests("showInterstitial", 6), 1);
    // Without this wait the interstitial would still own the pointer and the click on No would not
    // reach the button.
    seconds(kExitAdSeconds);
    click("Canvas/ExitPanel/Card/No");
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
}

// Two processes run on one data directory: the first saves the consent, the second must find it
// and skip the panel.
TEST_F(FrontendDrive, AcceptedConsentIsAppliedAgainOnTheNextRun) {
    click("Canvas/PrivacyPanel/Card/Accept");
    EXPECT_EQ(disk()["privacy"]["value"], 1);
    EXPECT_TRUE(ok({{"cmd", "quit"}}).value("saved", false));
    game->finish();

    start();
    EXPECT_FALSE(shown("Canvas/PrivacyPanel"));
    // No ads were counted before the restart, so the position is still 0 and covers the new
    // process from its first request.
    EXPECT_EQ(adRequests("initialize"), 1);
    seconds(1.6);
    EXPECT_EQ(adRequests("showBanner", 0), 1);

    tapBack();
    seconds(kExitAdSeconds);
    click("Canvas/ExitPanel/Card/Yes");
    // The click asks for the end and the next frame carries it out, so the quit and saved flags
    // arrive in that frame's answer.
    json last = frames(1);
    EXPECT_TRUE(last.value("quit", false));
    EXPECT_TRUE(last.value("saved", false));
    EXPECT_EQ(game->finish().exitCode, 0);
}

// A fresh install has unlockedLevels at 1, so level 1 is open and level 2 refuses the click. Play
// appears once a level is picked.
TEST_F(FrontendDrive, PlayLeadsToLevelSelectionWithOnlyTheReachedLevelsOpen) {
    click("Canvas/PrivacyPanel/Card/Accept");
    go("Canvas/Play");
    EXPECT_EQ(scene(), "LevelSelection");
    EXPECT_EQ(adRequests("showInterstitial", 1), 1);
    // Comparing the whole array also proves that the scene change left a single music object, not
    // a second copy.
    EXPECT_EQ(ok({{"cmd", "find"}, {"tag", "Music"}})["paths"], json::array({"Music"}));

    EXPECT_FALSE(shown("Canvas/Level1/Lock"));
    EXPECT_TRUE(shown("Canvas/Level2/Lock"));
    EXPECT_NE(refused({{"cmd", "click"}, {"path", "Canvas/Level2"}}).find("not interactable"),
              std::string::npos);
    EXPECT_FALSE(shown("Canvas/Play"));
    click("Canvas/Level1");
    EXPECT_TRUE(shown("Canvas/Play"));
}

TEST_F(FrontendDrive, TheSettingsPanelKeepsEachChoiceAndTheMenusShowTheRecords) {
    click("Canvas/PrivacyPanel/Card/Accept");
    const std::string card = "Canvas/Settings/Panel/Card/";
    EXPECT_FALSE(shown("Canvas/Settings/Panel"));
    click("Canvas/SettingsButton");
    EXPECT_TRUE(shown("Canvas/Settings/Panel"));
    EXPECT_EQ(text(card + "Layout/Label"), "Pedals right");
    EXPECT_EQ(text(card + "MusicValue"), "100 %");

    EXPECT_EQ(text(card + "Quality/Label"), "Auto");
    click(card + "Layout");
    click(card + "Quality");  // high: a fixed full scale
    click(card + "Quality");  // medium
    click(card + "AutoThrottle");
    // The music slider dragged to 30 %: it spans x 450 to 880 at y 189 on a 1280 x 720 screen.
    ok({{"cmd", "pointer"}, {"x", 450 + 0.3 * 430}, {"y", 189}, {"action", "down"}});
    frames(1);
    ok({{"cmd", "pointer"}, {"x", 450 + 0.3 * 430}, {"y", 189}, {"action", "up"}});
    frames(1);
    EXPECT_EQ(text(card + "Layout/Label"), "Pedals left");
    EXPECT_EQ(text(card + "Quality/Label"), "Medium");
    EXPECT_EQ(text(card + "AutoThrottle/Label"), "On");
    EXPECT_EQ(text(card + "MusicValue"), "30 %");
    EXPECT_EQ(disk().count("controlsMirrored"), 0u) << "saved when the panel closes";
    // The Back key closes the settings (and saves them), not the game.
    ok({{"cmd", "press"}, {"key", "Escape"}, {"action", "tap"}});
    frames(2);
    EXPECT_FALSE(shown("Canvas/Settings/Panel"));
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
    const json saved = disk();
    EXPECT_EQ(saved["controlsMirrored"]["value"], 1);
    EXPECT_EQ(saved["graphicsQuality"]["value"], 1);
    EXPECT_EQ(saved["renderScale"]["value"], "0.85");
    EXPECT_EQ(saved["autoThrottle"]["value"], 1);
    EXPECT_EQ(saved["musicVolume"]["value"], 30);

    // Records written from outside show in level selection and in the menu's total.
    ok({{"cmd", "setPref"}, {"key", "bestTime1"}, {"float", 57.1}});
    ok({{"cmd", "setPref"}, {"key", "stars1"}, {"int", 2}});
    go("Canvas/Play");
    EXPECT_EQ(text("Canvas/Level1/Record/Best"), "57.1 s");
    EXPECT_FALSE(shown("Canvas/Level2/Record"));  // locked: no record shown
    go("Canvas/Back");
    EXPECT_EQ(text("Canvas/StarTotal/Count"), "2 / 30");
}

TEST_F(FrontendDrive, TheShowroomSellsAVehicleAndPaysForAVideo) {
    click("Canvas/PrivacyPanel/Card/Accept");
    // Set before the showroom opens, so that its wallet starts from this amount. The purchase
    // takes all of it: 1500 becomes 0, and the video later makes it 200.
    ok({{"cmd", "setPref"}, {"key", "currency"}, {"float", 1500.0}});
    go("Canvas/Showroom");
    EXPECT_EQ(scene(), "CharacterSelection");
    EXPECT_EQ(text("Canvas/Wallet/Count"), "1500");

    click("Canvas/Next");
    EXPECT_TRUE(shown("Cars/Vehicle2"));
    EXPECT_TRUE(shown("Canvas/Hint2"));
    click("Canvas/Unlock");
    EXPECT_TRUE(shown("Canvas/Congratulations"));
    // Read without quitting, so the purchase must have been saved at once.
    EXPECT_EQ(disk()["car2"]["value"], 1);
    EXPECT_EQ(disk()["currency"]["value"], 0.0);
    EXPECT_EQ(text("Canvas/Wallet/Count"), "0");
    click("Canvas/Congratulations/Card/Great");
    EXPECT_TRUE(shown("Canvas/Select"));

    // The ad has to be ready before the coins button is clicked; adFinish below then reports it as
    // watched to the end.
    ok({{"cmd", "adReady"}, {"placement", 7}, {"ready", true}});
    click("Canvas/FreeCoins");
    EXPECT_EQ(text("Canvas/StoreDialog/Card/Message"),
              "Are you sure you want to watch Video AD to get 200 Coins !!");
    click("Canvas/StoreDialog/Card/Watch");
    ok({{"cmd", "adFinish"}, {"completed", true}});
    frames(2);
    EXPECT_EQ(disk()["currency"]["value"], 200.0);
    EXPECT_EQ(text("Canvas/Wallet/Count"), "200");
    EXPECT_FALSE(shown("Canvas/StoreDialog"));

    // The bought vehicle goes with the player; the quick pick shows what that choice is.
    go("Canvas/Select/ChooseLevel");
    EXPECT_EQ(scene(), "LevelSelection");
    go("Canvas/QuickPick");
    EXPECT_EQ(scene(), "VehicleSelection");
    EXPECT_EQ(text("Canvas/CarName"), "HunchBack Coupe");
}

// The shortest way in never passes the showroom: the level must still have a vehicle to drive.
TEST_F(FrontendDrive, PlayingStraightFromTheMenuDrivesTheVehicleEveryoneOwns) {
    click("Canvas/PrivacyPanel/Card/Accept");
    go("Canvas/Play");
    click("Canvas/Level1");
    click("Canvas/Play");
    waitForScene("GamePlay");
    ASSERT_EQ(scene(), "GamePlay");
    frames(2);
    // This asks for activeInHierarchy, so a hidden parent would fail it as well.
    ASSERT_TRUE(
        ok({{"cmd", "object"}, {"path", "Vehicles/Car1"}}).value("activeInHierarchy", false));
    const json before = ok({{"cmd", "object"}, {"path", "Vehicles/Car1"}})["position"];
    // The briefing holds the time scale at 0, so the vehicle could not move until it is closed.
    click("Briefing/Box/Ok");
    ok({{"cmd", "press"}, {"key", "Up"}, {"action", "down"}});
    seconds(3);
    const json after = ok({{"cmd", "object"}, {"path", "Vehicles/Car1"}})["position"];
    const double dx = after[0].get<double>() - before[0].get<double>();
    const double dz = after[2].get<double>() - before[2].get<double>();
    // Height is left out, so falling does not count as driving. Moving 3 along x and 4 along z
    // gives exactly 5 and would still fail.
    EXPECT_GT(std::hypot(dx, dz), 5.0) << before.dump() << " -> " << after.dump();
}

// Gameplay turns the music down to a murmur; each menu it leads back to must bring it up again.
TEST_F(FrontendDrive, TheMusicComesBackUpInEveryMenuAfterARun) {
    const auto musicVolume = [&] {
        return ok({{"cmd", "get"},
                   {"path", "Music"},
                   {"component", "AudioSource"},
                   {"field", "volume"}})
            .value("value", -1.0);
    };
    click("Canvas/PrivacyPanel/Card/Accept");
    // Gameplay is loaded again on each pass; otherwise the second menu would start with the volume
    // the first had already restored.
    for (const char* menu : {"MainMenu", "CharacterSelection"}) {
        SCOPED_TRACE(menu);
        ok({{"cmd", "load"}, {"scene", "GamePlay"}});
        frames(1);
        EXPECT_LT(musicVolume(), 0.1);
        ok({{"cmd", "load"}, {"scene", menu}});
        frames(1);
        EXPECT_EQ(musicVolume(), 1.0);
        EXPECT_EQ(ok({{"cmd", "find"}, {"tag", "Music"}})["paths"], json::array({"Music"}));
    }
}

// The starting 500 coins do not cover the second vehicle, which takes 1500 in the showroom test.
// The refusal must neither unlock it nor touch the coins.
TEST_F(FrontendDrive, ALockedVehicleStaysLockedWhenTheCoinsFallShort) {
    click("Canvas/PrivacyPanel/Card/Accept");
    go("Canvas/Showroom");
    EXPECT_FALSE(shown("Canvas/Lock"));
    EXPECT_TRUE(shown("Canvas/Select"));
    EXPECT_FALSE(shown("Canvas/Unlock"));

    click("Canvas/Next");
    EXPECT_TRUE(shown("Canvas/Lock"));
    EXPECT_TRUE(shown("Canvas/Unlock"));
    EXPECT_FALSE(shown("Canvas/Select")) << "a locked vehicle cannot be driven";
    click("Canvas/Unlock");
    EXPECT_TRUE(shown("Canvas/StoreDialog"));
    // The vehicles are hidden while the dialog is open and return when it closes.
    EXPECT_FALSE(shown("Cars"));
    EXPECT_EQ(text("Canvas/StoreDialog/Card/Message"),
              "You don't have enough Coins !! \nWatch ADs to earn 200 Coins !!!!");
    EXPECT_FALSE(disk().contains("car2"));
    EXPECT_EQ(memory()["currency"]["value"], 500.0);
    click("Canvas/StoreDialog/Card/Close");
    EXPECT_FALSE(shown("Canvas/StoreDialog"));
    EXPECT_TRUE(shown("Cars"));

    // Each locked vehicle shows its own hint; the free one none.
    click("Canvas/Next");
    EXPECT_TRUE(shown("Canvas/Hint3"));
    EXPECT_FALSE(shown("Canvas/Hint2"));
    // Two steps back from the third vehicle lead to the free first one.
    click("Canvas/Previous");
    click("Canvas/Previous");
    EXPECT_FALSE(shown("Canvas/Lock"));
    EXPECT_FALSE(shown("Canvas/Hint2") || shown("Canvas/Hint3") || shown("Canvas/Hint4"));
    EXPECT_TRUE(shown("Canvas/Select"));
}

// The first half goes through the level selection, the second through the showroom, and both must
// end in gameplay with activeLevel 3.
TEST_F(FrontendDrive, BothLoadingScreensOpenThePickedLevel) {
    click("Canvas/PrivacyPanel/Card/Accept");
    ok({{"cmd", "setPref"}, {"key", "unlockedLevels"}, {"int", 3}});
    go("Canvas/Play");
    EXPECT_FALSE(shown("Canvas/Level3/Lock"));
    EXPECT_TRUE(shown("Canvas/Level4/Lock"));
    click("Canvas/Level3");
    click("Canvas/Play");
    frames(1);
    EXPECT_TRUE(shown("Canvas/Loading"));
    // The slider follows the load until the gameplay scene replaces the menu.
    std::vector<double> progress;
    // The scene is checked before the slider is read, because the slider goes away with the menu
    // and ok() would then fail.
    for (int frame = 0; frame < 50 && scene() == "LevelSelection"; ++frame) {
        progress.push_back(ok({{"cmd", "get"},
                               {"path", "Canvas/Loading/Progress"},
                               {"component", "Slider"},
                               {"field", "value"}})
                               .value("value", -1.0));
        frames(1);
    }
    ASSERT_EQ(scene(), "GamePlay");
    ASSERT_GE(progress.size(), 2u);
    // Sorted allows equal neighbours, such as 0, 0, 0.5, so the next check asks for a real rise
    // from first to last.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.back(), progress.front());
    EXPECT_EQ(ok({{"cmd", "state"}})["fields"]["activeLevel"], 3);

    // The showroom's quick start waits for its native ad, then loads the same level.
    ok({{"cmd", "load"}, {"scene", "CharacterSelection"}});
    frames(2);
    // Called to move the ad position, with the count ignored: native ads shown earlier must not be
    // mixed with the one DriveNow requests.
    adRequests("showNativeAd");
    click("Canvas/Select/DriveNow");
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_FALSE(shown("Cars"));
    EXPECT_EQ(adRequests("showNativeAd", 8), 1);
    // After 2.9 seconds the showroom must still be there. The next 0.2 takes the wait past three
    // seconds, and the loop then gives the load up to 50 frames.
    seconds(2.9);
    EXPECT_EQ(scene(), "CharacterSelection");
    seconds(0.2);
    for (int frame = 0; frame < 50 && scene() == "CharacterSelection"; ++frame) frames(1);
    EXPECT_EQ(scene(), "GamePlay");
    EXPECT_EQ(ok({{"cmd", "state"}})["fields"]["activeLevel"], 3);
}

// The coins help panel shares its shade with the coins dialog: once closed, or left for the
// video, it must not come back behind the next dialog.
TEST_F(FrontendDrive, TheCoinsHelpDoesNotComeBackBehindTheNextDialog) {
    click("Canvas/PrivacyPanel/Card/Accept");
    go("Canvas/Showroom");
    click("Canvas/EarnCoins");
    EXPECT_TRUE(shown("Canvas/Shade/StorePanel"));
    click("Canvas/Shade/StorePanel/Card/Close");
    // Closing must clear the shade itself; the checks after the next dialogs look at the panel
    // inside it, which could otherwise reappear with the shade.
    EXPECT_FALSE(shown("Canvas/Shade"));
    EXPECT_TRUE(shown("Cars"));

    click("Canvas/FreeCoins");
    EXPECT_TRUE(shown("Canvas/StoreDialog"));
    EXPECT_FALSE(shown("Canvas/Shade/StorePanel"));
    click("Canvas/StoreDialog/Card/Close");

    click("Canvas/EarnCoins");
    // Leaving through Watch is the second way out of the help, and it must hide the panel just as
    // Close does.
    click("Canvas/Shade/StorePanel/Card/Watch");
    EXPECT_TRUE(shown("Canvas/StoreDialog"));
    EXPECT_FALSE(shown("Canvas/Shade/StorePanel"));
    EXPECT_EQ(text("Canvas/StoreDialog/Card/Message"),
              "Are you sure you want to watch Video AD to get 200 Coins !!");
}

// Finishing level 10 moves the game on to a level 11 that does not exist; the showroom's quick
// start must still open a level that can be driven, not an empty world the vehicle falls through.
TEST_F(FrontendDrive, DriveNowAfterTheLastLevelDrivesTheLastLevelAgain) {
    click("Canvas/PrivacyPanel/Card/Accept");
    ok({{"cmd", "setPref"}, {"key", "unlockedLevels"}, {"int", 11}});
    // Both values are set to 11 to match the state after level 10: the saved unlock and the level
    // picked in memory.
    ok({{"cmd", "setState"}, {"field", "activeLevel"}, {"value", 11}});
    go("Canvas/Showroom");
    click("Canvas/Select/DriveNow");
    waitForScene("GamePlay");
    ASSERT_EQ(scene(), "GamePlay");
    frames(2);
    // The level is brought back from 11 to 10, and the briefing with time stopped shows that it
    // began in the usual way.
    EXPECT_EQ(ok({{"cmd", "state"}})["fields"]["activeLevel"], 10);
    EXPECT_TRUE(shown("Briefing/Box"));
    EXPECT_TRUE(shown("Levels/Level10"));
    EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 0.0);
}

// The click follows the load command directly, with no frame between; go() then runs the two
// frames that the change to the level selection needs.
TEST_F(FrontendDrive, TheModeSelectionLeadsToTheCareer) {
    ok({{"cmd", "load"}, {"scene", "ModeSelection"}});
    go("Canvas/Career");
    EXPECT_EQ(scene(), "LevelSelection");
}

// Needs no driver session: the program checks the scenes and exits by itself, and its output is
// printed if the exit code is not 0.
TEST(FrontendContent, TheShippedScenesPassTheSceneCheck) {
    const MudlarkProcess::Result r = MudlarkProcess::run({{"--check-scenes"}});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace
}  // namespace mud::test
