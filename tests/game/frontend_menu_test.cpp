/*
 * Runs the main menu from its first start through consent, banner, exit dialog, links and the
 * music that lives on across scenes. At each start the menu reads the stored consent and the count
 * of level endings, and from these decides whether ads start and whether the consent panel shows.
 * G::policyPanelOn carries the outcome to the back key, which stays dead while it is false. Ad
 * requests are counted rather than seen, and delays are crossed by running frames. Several tests
 * loop over cases and reset the ads for each one, since counts and the initialized state would
 * otherwise carry over.
 */
#include "frontend_fixture.h"
#include "game/frontend/bg_sound_controller.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/privacy_policy.h"

namespace mud::game::test {
namespace {

using G = GameConstants;

class MainMenuTest : public FrontendTest {};

TEST_F(MainMenuTest, FreshInstallGetsItsKeysOnTheFirstStartOnly) {
    open("MainMenu");
    EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 1);
    EXPECT_EQ(Prefs::getFloat("currency", -1), 500.0f);
    // These keys are absent until something sets them, so other code has to cope with a missing
    // key rather than expect a stored 0.
    for (const char* key : {"privacy", "car2", "car3", "car4", "rateUs"}) {
        EXPECT_FALSE(Prefs::hasKey(key)) << key;
    }
    EXPECT_FALSE(onDisk("unlockedLevels")) << "written, not saved";
    EXPECT_FALSE(onDisk("currency"));

    // Values that differ from the defaults 1 and 500, so a second start that wrote the defaults
    // again would be noticed.
    Prefs::setInt("unlockedLevels", 7);
    Prefs::setFloat("currency", 12.5f);
    open("MainMenu");
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 7);
    EXPECT_EQ(Prefs::getFloat("currency"), 12.5f);
}

TEST_F(MainMenuTest, StoredConsentIsAppliedAgainAtEveryStart) {
    Prefs::setInt("privacy", 1);  // unsaved, so the disk shows whether the start saves
    // loadNow instead of open, because open would run the first frame and the state before the
    // menu's start could not be checked.
    ASSERT_EQ(SceneManager::loadNow("MainMenu"), "");
    EXPECT_TRUE(shown("Canvas/Privacy")) << "as loaded";
    frames();
    EXPECT_FALSE(shown("Canvas/Privacy"));
    EXPECT_TRUE(G::policyPanelOn);
    EXPECT_TRUE(AdSdk::initialized());
    EXPECT_TRUE(AdSdk::consent());
    EXPECT_TRUE(onDisk("privacy"));
    EXPECT_EQ(requests(AdOp::ShowBanner), 0u);
    // With the frame above this makes 85 frames, about 1.42 s, and the banner must still be
    // missing. Twelve more make 97 frames, about 1.62 s, by which time it must have been
    // requested, so its delay may not move out of that window.
    seconds(1.4f);
    EXPECT_EQ(requests(AdOp::ShowBanner), 0u);
    seconds(0.2f);
    EXPECT_EQ(requests(AdOp::ShowBanner, VaroAdHandler::kBannerPlacement), 1u);
    EXPECT_FALSE(VaroAdHandler::cab.empty());
}

// Not accepted: the panel's fate depends on how many levels have ended since it was offered.
TEST_F(MainMenuTest, UnansweredConsentIsOfferedAgainAfterThreeLevelEndings) {
    struct Case {
        int storedPrivacy;  // -1: absent
        int levelEndings;
        bool panelShown;
        int countAfter;
    };
    // The limit is three endings: at 2 nothing happens, at 3 or more the panel shows and the count
    // returns to 0. Below the limit the start leaves the panel as it finds it, which is why the
    // first case stays hidden.
    const Case cases[] = {
        {-1, 2, false, 2}, {-1, 3, true, 0},
        {-1, 7, true, 0},  {2, 3, true, 0},  // only 1 means accepted
        {1, 5, false, 5},  // accepted: never offered again, and the count is left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "privacy " << c.storedPrivacy << ", endings " << c.levelEndings);
        // Whether the ads were initialized is checked in each case, so the state from the case
        // before has to go.
        AdSdk::reset();
        ASSERT_TRUE(AdSdk::configureFromText(kFrontendAds));
        Prefs::deleteKey("privacy");
        if (c.storedPrivacy >= 0) Prefs::setInt("privacy", c.storedPrivacy);
        G::privacyCount = c.levelEndings;
        // Starts as true so that it can be seen to fall when the panel is offered.
        G::policyPanelOn = true;
        ASSERT_EQ(SceneManager::loadNow("MainMenu"), "");
        object("Canvas/Privacy").setActive(false);  // so that showing it can be seen
        frames();
        EXPECT_EQ(shown("Canvas/Privacy"), c.panelShown);
        EXPECT_EQ(G::privacyCount, c.countAfter);
        // True does not mean the panel is visible. The flag falls when the panel is offered and
        // holds otherwise: privacy 2 with 3 endings gives false, no answer with 2 endings leaves
        // it true.
        EXPECT_EQ(G::policyPanelOn, c.storedPrivacy == 1 || !c.panelShown);
        EXPECT_EQ(AdSdk::initialized(), c.storedPrivacy == 1);
    }
}

TEST_F(MainMenuTest, DeclineStoresNothingAndKeepsTheBackKeyInactive) {
    open("MainMenu");
    click("Canvas/Privacy/Decline");
    EXPECT_FALSE(shown("Canvas/Privacy"));
    // Declining still starts the ads, only without consent, so the banner comes after its usual
    // delay.
    EXPECT_TRUE(AdSdk::initialized());
    EXPECT_FALSE(AdSdk::consent());
    seconds(1.5f);
    EXPECT_EQ(requests(AdOp::ShowBanner), 1u);
    EXPECT_FALSE(Prefs::hasKey("privacy"));
    EXPECT_FALSE(onDisk("privacy"));
    EXPECT_FALSE(G::policyPanelOn);

    // The flag is still false after declining, so the key brings neither an ad nor the exit
    // dialog.
    tap(Key::Escape);
    EXPECT_EQ(requests(AdOp::ShowInterstitial), 0u);
    EXPECT_FALSE(shown("Canvas/Exit"));

    // Nothing was stored, so the new start finds no consent and leaves the panel on, as the scene
    // loads it.
    open("MainMenu");
    EXPECT_TRUE(shown("Canvas/Privacy")) << "a declined answer is asked again";
}

TEST_F(MainMenuTest, AcceptingStoresConsentAndFreesTheBackKey) {
    open("MainMenu");
    click("Canvas/Privacy/Website");
    ASSERT_EQ(Application::openedURLs().size(), 1u);
    EXPECT_EQ(Application::openedURLs()[0], "https://mudlark.example/privacy");

    click("Canvas/Privacy/Accept");
    EXPECT_FALSE(shown("Canvas/Privacy"));
    EXPECT_TRUE(G::policyPanelOn);
    EXPECT_TRUE(AdSdk::consent());
    // Accepting saves at once, unlike the first-start keys, which are written but not saved.
    EXPECT_TRUE(onDisk("privacy"));
    EXPECT_EQ(Prefs::getInt("privacy"), 1);
}

TEST_F(MainMenuTest, TheBannerIsDroppedWhenTheMenuIsLeftWithinItsDelay) {
    open("MainMenu");
    click("Canvas/Privacy/Accept");
    seconds(1.0f);
    // Leaves after 1 s, before the banner is due. The 2 s that follow run well past the delay, so
    // a timer that outlived the menu would be caught.
    open("LevelSelection");
    seconds(2.0f);
    EXPECT_EQ(requests(AdOp::ShowBanner), 0u);
}

TEST_F(MainMenuTest, EachBackKeyReleaseRequestsTheExitInterstitial) {
    // A fresh store holds no consent, and without this flag the back key would be ignored.
    G::policyPanelOn = true;
    open("MainMenu");
    Input::keyEvent(Key::Escape, true);
    frames();
    EXPECT_EQ(requests(AdOp::ShowInterstitial), 0u) << "the release counts, not the press";
    Input::keyEvent(Key::Escape, false);
    frames();
    EXPECT_EQ(requests(AdOp::ShowInterstitial, VaroAdHandler::kExitInterstitialPlacement), 1u);
    EXPECT_TRUE(shown("Canvas/Exit"));

    // The dialog is already open, yet another release asks for another interstitial: requests
    // count releases, not openings.
    tap(Key::Escape);
    EXPECT_EQ(requests(AdOp::ShowInterstitial, VaroAdHandler::kExitInterstitialPlacement), 2u);
    EXPECT_TRUE(shown("Canvas/Exit"));

    click("Canvas/Exit/No");
    EXPECT_FALSE(shown("Canvas/Exit"));
    EXPECT_FALSE(Application::quitRequested());
    // Set again so that the next tap does not depend on what the No button did to the flag.
    G::policyPanelOn = true;
    tap(Key::Escape);
    click("Canvas/Exit/Yes");
    EXPECT_TRUE(Application::quitRequested());
}

TEST_F(MainMenuTest, MenuButtonsPlayTheInterstitialThenLeaveOrOpenTheirLink) {
    struct Case {
        void (MainMenu::*op)();
        const char* scene;  // nullptr: stays, opens `link`
        std::string link;
    };
    const Case cases[] = {
        {&MainMenu::toCharacterSelection, "CharacterSelection", {}},
        {&MainMenu::toLevelSelection, "LevelSelection", {}},
        {&MainMenu::toVehicleSelection, "VehicleSelection", {}},
        {&MainMenu::RateUs, nullptr, G::rateUsLink},
        {&MainMenu::Marketing, nullptr, G::marketingLink},
        {&MainMenu::MoreApps, nullptr, std::string(G::moreAppsLink)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene ? c.scene : c.link);
        // Ad counts and opened links are checked as exact numbers, so each case starts both from
        // nothing.
        AdSdk::reset();
        ASSERT_TRUE(AdSdk::configureFromText(kFrontendAds));
        AdSdk::initialize(true);
        Application::reset();
        open("MainMenu");
        (get<MainMenu>("Menu").*c.op)();
        EXPECT_TRUE(get<AudioSource>("Click").isPlaying());
        // The scene change takes effect in the next frame, not inside the button's method.
        frames();
        if (c.scene) {
            EXPECT_EQ(
                requests(AdOp::ShowInterstitial, VaroAdHandler::kPlayButtonInterstitialPlacement),
                1u);
            EXPECT_EQ(SceneManager::activeSceneName(), c.scene);
        } else {
            // The link buttons show no ad and keep the menu open; only the three scene buttons ask
            // for the interstitial.
            EXPECT_EQ(requests(AdOp::ShowInterstitial), 0u);
            EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
            ASSERT_EQ(Application::openedURLs().size(), 1u);
            EXPECT_EQ(Application::openedURLs()[0], c.link);
        }
    }
    EXPECT_EQ(G::rateUsLink,
              "https://play.google.com/store/apps/details?id=" + std::string(G::packageName));
}

// Music sits first in the scene: the objects after it must wake although it moves out of the
// scene's roots while waking.
TEST_F(MainMenuTest, MusicSurvivesSceneLoadsAndNeverDoubles) {
    open("MainMenu");
    // Held by reference over all the loads below, so that comparing addresses proves it is the
    // same object and not an equal new one.
    GameObject& music = object("Music");
    AudioSource& source = *music.getComponent<AudioSource>();
    EXPECT_EQ(music.scene(), &World::get().persistentScene());
    EXPECT_EQ(BgSoundController::Instance(), music.getComponent<BgSoundController>());
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(object("Click").activeInHierarchy()) << "the root right after the music woke";
    EXPECT_TRUE(Prefs::hasKey("currency")) << "and so did the menu";

    // MainMenu comes up twice more because that scene brings a music object of its own; the
    // newcomer has to go and the first one stay.
    for (const char* next : {"LevelSelection", "MainMenu", "CharacterSelection", "MainMenu"}) {
        SCOPED_TRACE(next);
        const float before = source.playbackTime();
        open(next);
        frames(5);
        const auto tagged = World::get().findAllWithTag("Music");
        ASSERT_EQ(tagged.size(), 1u);
        EXPECT_EQ(tagged[0], &music);
        EXPECT_TRUE(source.isPlaying());
        EXPECT_GT(source.playbackTime(), before) << "not restarted";
        int playing = 0;
        for (AudioSource* s : World::get().findObjectsOfType<AudioSource>()) {
            // Counts by clip over all sources, so a second copy of the loop would be found even
            // without the Music tag.
            playing += s->clip == "music_loop" && s->isPlaying();
        }
        EXPECT_EQ(playing, 1);
    }
}

// The key rides on the music that survives every load, so it works in every scene, once.
TEST_F(MainMenuTest, F5SwitchesToFullScreenAtTheDisplaySizeAndBackInEveryScene) {
    // Differs from the 1280x720 window in both directions, so a switch that kept the window size
    // would fail.
    Screen::setDisplaySize(2560, 1440);
    open("MainMenu");
    // Returning to MainMenu matters: if the scene's second music object also listened for the key,
    // one press would toggle twice and the screen would stay windowed.
    for (const char* scene : {"MainMenu", "LevelSelection", "MainMenu", "CharacterSelection"}) {
        SCOPED_TRACE(scene);
        open(scene);
        // Holds on each pass because the pass before ended with a second F5 press.
        ASSERT_FALSE(Screen::fullScreen());
        tap(Key::F5);
        EXPECT_TRUE(Screen::fullScreen());
        EXPECT_EQ(Screen::width(), 2560);
        EXPECT_EQ(Screen::height(), 1440);
        tap(Key::F5);
        EXPECT_FALSE(Screen::fullScreen());
        EXPECT_EQ(Screen::width(), 1280);
        EXPECT_EQ(Screen::height(), 720);
    }
}

}  // namespace
}  // namespace mud::game::test
