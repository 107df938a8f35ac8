/*
 * Uses the vehicle showroom as a player would: paging through four vehicles, buying locked ones,
 * earning coins from a rewarded video and leaving for another scene. Two pieces of global state
 * run through the tests: the ActiveCar flags follow the vehicle on show, while G::activeCharacter
 * holds the choice, and the two differ while a locked vehicle is up. Coins and ownership live in
 * Prefs, which tests fill before they open the scene. The fixture's helpers reduce panels, models
 * and flags to single values that can be compared.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ads/native_ad_view.h"
#include "frontend_fixture.h"
#include "game/frontend/character_selection.h"

namespace mud::game::test {
namespace {

using G = GameConstants;

class ShowroomTest : public FrontendTest {
protected:
    static CharacterSelection& showroom() { return get<CharacterSelection>("Showroom"); }
    static std::string coins() { return get<Text>("Canvas/Coins").text; }
    static std::string dialogText() { return get<Text>("Canvas/Dialog/Text").text; }

    // Which vehicle model is shown, and which flag is up (0: none or several).
    static int shownModel() {
        int shown = 0;
        for (int i = 1; i <= 4; ++i) {
            // With models 2 and 3 both visible the result goes 0, 2, -1. A further one keeps it at
            // -1, which also counts as true, so a wrong set cannot pass for a single vehicle.
            if (object("Cars/Car" + std::to_string(i)).activeSelf()) shown = shown ? -1 : i;
        }
        return shown;
    }
    static int flag() {
        const bool flags[] = {G::ActiveCar1, G::ActiveCar2, G::ActiveCar3, G::ActiveCar4};
        int up = 0;
        for (int i = 0; i < 4; ++i) {
            // The array counts from 0 and vehicles from 1: ActiveCar3 alone is flags[2] and gives
            // 3.
            if (flags[i]) up = up ? -1 : i + 1;
        }
        return up;
    }
    static int hintShown() {
        int shown = 0;
        // Starts at 2 because hints belong to the vehicles that are bought; 0 means that no hint
        // is up.
        for (int i = 2; i <= 4; ++i) {
            if (object("Canvas/Hint" + std::to_string(i)).activeSelf()) shown = shown ? -1 : i;
        }
        return shown;
    }
    // Select stands against Unlock and Lock. All three are checked, so a half-changed set of
    // controls fails.
    static void expectOwnedControls(bool owned) {
        EXPECT_EQ(shown("Canvas/Select"), owned);
        EXPECT_EQ(shown("Canvas/Unlock"), !owned);
        EXPECT_EQ(shown("Canvas/Lock"), !owned);
    }
    // Pages forward only, so a position the carousel cannot reach would loop without end. The
    // vehicles passed on the way matter too: an owned one becomes G::activeCharacter.
    static void pageTo(int position) {
        while (flag() != position) showroom().nextCar();
    }
};

TEST_F(ShowroomTest, OpensOnVehicleOneReadyToSelect) {
    // A choice left from before must not carry over: the showroom opens on vehicle 1 and, as it is
    // owned, makes it the choice.
    G::activeCharacter = 3;
    Prefs::setFloat("currency", 1234.0f);
    open("CharacterSelection");
    EXPECT_EQ(shownModel(), 1);
    EXPECT_EQ(flag(), 1);
    EXPECT_EQ(G::activeCharacter, 1);
    expectOwnedControls(true);
    EXPECT_EQ(hintShown(), 0);
    EXPECT_EQ(coins(), "1234");
    EXPECT_TRUE(get<AudioSource>("Click").isPlaying());
    EXPECT_TRUE(Log::contains("characterSelectionStart"));
    EXPECT_TRUE(Log::contains("next 1"));
    EXPECT_EQ(requests(AdOp::LoadRewardedVideo, VaroAdHandler::kRewardedVideoPlacement), 1u);
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 1u);
}

// The logged number is not always the vehicle's: stepping back from 1 to 4 logs 3, while stepping
// on from 1 to 2 logs 2.
TEST_F(ShowroomTest, CarouselWrapsBothWays) {
    open("CharacterSelection");
    showroom().prevCar();
    EXPECT_EQ(shownModel(), 4);
    EXPECT_EQ(flag(), 4);
    EXPECT_EQ(Log::lines().back().text, "next 3");
    showroom().nextCar();
    EXPECT_EQ(shownModel(), 1);
    EXPECT_EQ(flag(), 1);
    showroom().nextCar();
    EXPECT_EQ(shownModel(), 2);
    EXPECT_EQ(Log::lines().back().text, "next 2");
}

// "car3" holds 2, which is not 1: vehicle 3 stays locked.
TEST_F(ShowroomTest, HintsAndControlsFollowTheVehicleOnShow) {
    Prefs::setInt("car3", 2);
    Prefs::setInt("car4", 1);
    open("CharacterSelection");
    pageTo(3);
    expectOwnedControls(false);
    EXPECT_EQ(hintShown(), 3);
    EXPECT_EQ(G::activeCharacter, 1) << "only owned vehicles become the choice";

    // Paging onto an owned vehicle makes it the choice at once; Select is not pressed.
    showroom().nextCar();
    expectOwnedControls(true);
    EXPECT_EQ(hintShown(), 0);
    EXPECT_EQ(flag(), 4);
    EXPECT_EQ(G::activeCharacter, 4);
}

TEST_F(ShowroomTest, BuysAtExactlyThePriceAndNotHalfACoinBelow) {
    struct Case {
        int position;
        float balance;
        bool buys;
    };
    // Prices are 1500, 3000 and 5000, each tried exactly and half a coin short. Rounded for
    // display, 1499.5 reads 1500, so the purchase has to compare the stored balance and not the
    // number on screen.
    const Case cases[] = {
        {2, 1500.0f, true},  {2, 1499.5f, false}, {3, 3000.0f, true},
        {3, 2999.5f, false}, {4, 5000.0f, true},  {4, 4999.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vehicle " << c.position << " with " << c.balance);
        // A key bought in an earlier row would make its vehicle owned, so the keys go first, and
        // the save takes them off the disk too.
        for (const char* key : {"car2", "car3", "car4"}) Prefs::deleteKey(key);
        Prefs::setFloat("currency", c.balance);
        Prefs::save();
        open("CharacterSelection");
        pageTo(c.position);
        const size_t logFrom = Log::count();
        showroom().UnlockCars();

        const std::string key = "car" + std::to_string(c.position);
        // Vehicle 2 logs this on both outcomes; for 3 and 4 it must be absent. Counting from
        // logFrom leaves out whatever opening and paging wrote.
        EXPECT_EQ(Log::contains("2Car", logFrom), c.position == 2);
        // The models are hidden behind the congratulations and the dialog alike, so this holds for
        // both outcomes.
        EXPECT_EQ(shown("Cars"), false);
        if (c.buys) {
            EXPECT_EQ(Prefs::getFloat("currency"), 0.0f);
            EXPECT_EQ(coins(), "0");
            EXPECT_EQ(Prefs::getInt(key), 1);
            EXPECT_TRUE(onDisk(key));
            EXPECT_TRUE(shown("Canvas/Congrats"));
            expectOwnedControls(true);
            EXPECT_EQ(hintShown(), 0);
            EXPECT_EQ(flag(), c.position);
            EXPECT_FALSE(shown("Canvas/Dialog"));
        } else {
            EXPECT_EQ(Prefs::getFloat("currency"), c.balance);
            EXPECT_FALSE(Prefs::hasKey(key));
            EXPECT_EQ(Log::contains("2Car1", logFrom), c.position == 2);
            EXPECT_TRUE(shown("Canvas/Dialog"));
            EXPECT_EQ(dialogText(),
                      "You don't have enough Coins !! \nWatch ADs to earn 200 Coins !!!!");
            EXPECT_FALSE(shown("Canvas/BG"));
            EXPECT_TRUE(shown("Canvas/BG1"));
            EXPECT_FALSE(shown("Canvas/Congrats"));
            expectOwnedControls(false);
        }
    }
}

TEST_F(ShowroomTest, UnlockOnVehicleOneDoesNothing) {
    // Enough for the dearest vehicle at 5000, so a lack of coins cannot be the reason that nothing
    // is bought.
    Prefs::setFloat("currency", 10000.0f);
    open("CharacterSelection");
    const size_t logFrom = Log::count();
    showroom().UnlockCars();
    EXPECT_EQ(Log::count(), logFrom);
    EXPECT_EQ(Prefs::getFloat("currency"), 10000.0f);
    EXPECT_FALSE(shown("Canvas/Dialog"));
    EXPECT_FALSE(shown("Canvas/Congrats"));
    EXPECT_TRUE(shown("Cars"));
    for (const char* key : {"car2", "car3", "car4"}) EXPECT_FALSE(Prefs::hasKey(key)) << key;
}

TEST_F(ShowroomTest, ABoughtVehicleBecomesTheChoiceWhenThePlayerLeaves) {
    Prefs::setFloat("currency", 3000.0f);
    open("CharacterSelection");
    pageTo(3);  // past a locked vehicle 2
    showroom().UnlockCars();
    // Buying leaves the flag at 3 and the choice at 1. Only leaving the showroom turns the flagged
    // vehicle, now owned, into the choice.
    EXPECT_TRUE(G::ActiveCar3);
    EXPECT_EQ(G::activeCharacter, 1);
    showroom().toggleCongrats(false);
    EXPECT_TRUE(shown("Cars"));

    showroom().toLevelSelection();
    EXPECT_EQ(G::activeCharacter, 3);
    frames();
    EXPECT_EQ(SceneManager::activeSceneName(), "LevelSelection");
    EXPECT_EQ(flag(), 3);
}

// Gameplay drives the flagged vehicle: leaving must never hand it a locked one.
TEST_F(ShowroomTest, LeavingWithALockedVehicleOnShowKeepsTheLastOwnedOne) {
    Prefs::setInt("car2", 1);
    for (auto leave : {&CharacterSelection::toMainMenu, &CharacterSelection::toLevelSelection}) {
        open("CharacterSelection");
        // Stopping at owned vehicle 2 makes it the choice; locked vehicle 3 then moves the flag
        // alone. Both exits must bring the flag back to 2.
        pageTo(2);
        pageTo(3);
        ASSERT_EQ(flag(), 3);
        (showroom().*leave)();
        frames();
        EXPECT_EQ(flag(), 2);
        EXPECT_EQ(G::activeCharacter, 2);
    }
}

TEST_F(ShowroomTest, AWatchedVideoPays200AndAsksForTheNext) {
    AdSdk::initialize(true);
    Prefs::setFloat("currency", 40.0f);
    open("CharacterSelection");
    showroom().freeCoins();
    EXPECT_EQ(dialogText(), "Are you sure you want to watch Video AD to get 200 Coins !!");
    EXPECT_TRUE(shown("Canvas/Dialog"));
    EXPECT_FALSE(shown("Cars"));

    // No video is ready yet, so the press changes the dialog's text and sends no show request.
    showroom().showRewardedAd();
    EXPECT_EQ(dialogText(), "No Reward At the Moment");
    EXPECT_EQ(requests(AdOp::ShowRewardedVideo), 0u);

    AdSdk::setRewardedReady(VaroAdHandler::kRewardedVideoPlacement, true);
    showroom().showRewardedAd();
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    AdSdk::finishVideo();
    // Gives the completion listener time to pay before the balance is read.
    frames(2);
    EXPECT_EQ(Prefs::getFloat("currency"), 240.0f);
    EXPECT_TRUE(onDisk("currency"));
    EXPECT_EQ(coins(), "240");
    EXPECT_FALSE(shown("Canvas/Dialog"));
    EXPECT_TRUE(shown("Cars"));
    EXPECT_TRUE(shown("Canvas/BG"));
    EXPECT_FALSE(shown("Canvas/BG1"));
    EXPECT_TRUE(Log::contains("The ad was successfully shown."));
    EXPECT_TRUE(Log::contains("onSuccessCS: SS"));
    // Opening the scene accounts for one load, so the refused press and the paid video together
    // add just one.
    EXPECT_EQ(requests(AdOp::LoadRewardedVideo, VaroAdHandler::kRewardedVideoPlacement), 2u);
}

TEST_F(ShowroomTest, EachVideoPaysOnceHoweverOftenTheShowroomWasVisited) {
    AdSdk::initialize(true);
    Prefs::setFloat("currency", 0.0f);
    // Three visits would leave three listeners if leaving did not unsubscribe, and one video would
    // then pay 600.
    for (const char* scene : {"CharacterSelection", "MainMenu", "CharacterSelection", "MainMenu",
                              "CharacterSelection"}) {
        open(scene);
    }
    AdSdk::setRewardedReady(VaroAdHandler::kRewardedVideoPlacement, true);
    showroom().showRewardedAd();
    AdSdk::finishVideo();
    frames(2);
    EXPECT_EQ(Prefs::getFloat("currency"), 200.0f);

    // A video still running when the player leaves pays nobody.
    AdSdk::setRewardedReady(VaroAdHandler::kRewardedVideoPlacement, true);
    showroom().showRewardedAd();
    showroom().toMainMenu();
    frames();
    AdSdk::finishVideo();
    frames(2);
    EXPECT_EQ(Prefs::getFloat("currency"), 200.0f);
}

TEST_F(ShowroomTest, BalanceShowsRoundedHalfToEvenAndSurvivesDamage) {
    struct Case {
        float stored;
        const char* shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Halves go to the even neighbour, so 2.5 shows 2 and 3.5 shows 4. A balance of -0.4 must lose
    // its minus sign. Floats of this size are 8 apart, so 99999999 is already stored as 100000000.
    // Values that are not finite show 0.
    const Case cases[] = {
        {2.5f, "2"},       {3.5f, "4"},  {700.5f, "700"},
        {1499.5f, "1500"}, {-0.4f, "0"}, {99999999.0f, "100000000"},
        {nan, "0"},        {inf, "0"},   {-inf, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Prefs::setFloat("currency", c.stored);
        open("CharacterSelection");
        EXPECT_EQ(coins(), c.shown);
    }
    // Damaged: infinitely many coins buy nothing; a reward starts again from 0.
    pageTo(2);
    showroom().UnlockCars();
    EXPECT_FALSE(Prefs::hasKey("car2"));
    // The loop's last row left minus infinity in the store. Adding 200 to that would stay
    // infinite, so reaching 200 takes a fresh start from 0.
    showroom().onRewardedVideoCompleted();
    EXPECT_EQ(Prefs::getFloat("currency"), 200.0f);

    // Text under a key that is read as a number has to show as 0 and still let the scene open.
    Prefs::setString("currency", "lots");
    open("CharacterSelection");
    EXPECT_EQ(coins(), "0");
}

TEST_F(ShowroomTest, LoadingScreenShowsANativeAdThenLoadsGameplay) {
    AdSdk::initialize(true);
    G::activeLevel = 6;
    open("CharacterSelection");
    showroom().LoadScreen();
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_FALSE(shown("Cars"));
    auto& view = get<NativeAdView>("Canvas/Loading/NativeAd");
    EXPECT_TRUE(view.enabled());
    EXPECT_TRUE(view.hasAd());
    EXPECT_EQ(view.placement(), VaroAdHandler::kNativeAdPlacement);

    seconds(2.9f);
    EXPECT_EQ(showroom().async, nullptr) << "the load waits for the native ad's 3 seconds";
    auto& slider = get<Slider>("Canvas/Loading/Slider");
    // Steps frame by frame to the moment the load begins; the limit of 3.2 s ends the test if it
    // never does.
    while (!showroom().async) {
        frames();
        ASSERT_LT(Time::timef(), 3.2f);
    }
    std::vector<float> seen;
    // The slider is read before each frame, because the frame that changes the scene takes the
    // slider with it. The frame limit stops a load that never finishes.
    while (SceneManager::activeSceneName() == "CharacterSelection") {
        seen.push_back(slider.value());
        frames();
        ASSERT_LT(Time::frameCount(), 1000);
    }
    // Progress may stand still between frames but must not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(sliderLines(), kLoadingLines);
    EXPECT_EQ(SceneManager::activeSceneName(), "GamePlay");
    EXPECT_EQ(G::activeLevel, 6);
    EXPECT_EQ(flag(), 1);
}

}  // namespace
}  // namespace mud::game::test
