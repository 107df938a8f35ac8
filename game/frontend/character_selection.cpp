#include "game/frontend/character_selection.h"

#include <cmath>
#include <string>
#include <string_view>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/native_ad_view.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/ads/varo_ad_handler.h"
#include "game/frontend/menu_steps.h"
#include "game/state/coin_balance.h"
#include "game/state/game_constants.h"

namespace mud::game {

namespace {

// The showroom's side of each vehicle; its key and price are the catalogue's.
struct VehicleRow {
    Ref<GameObject> CharacterSelection::*hint;  // shown while the vehicle is shown locked
    const char* hintField;
    bool* flag;  // set while the vehicle is on show
    const char* shownLog;
};

constexpr VehicleRow kVehicles[CharacterSelection::kVehicleCount] = {
    {nullptr, nullptr, &GameConstants::ActiveCar1, "next 1"},
    {&CharacterSelection::level4UnlockText, "level4UnlockText", &GameConstants::ActiveCar2,
     "next 2"},
    {&CharacterSelection::level6UnlockText, "level6UnlockText", &GameConstants::ActiveCar3,
     "next 3"},
    {&CharacterSelection::level8UnlockText, "level8UnlockText", &GameConstants::ActiveCar4,
     "next 3"},
};

bool validPosition(int p) {
    return p >= 1 && p <= CharacterSelection::kVehicleCount;
}

// Flag keys count only when they hold exactly 1.
bool isOwned(int p) {
    if (!validPosition(p)) return false;
    const VehicleOffer& offer = kVehicleOffers[p - 1];
    return offer.ownedKey.empty() || Prefs::getInt(offer.ownedKey) == 1;
}

void flagOnly(int p) {
    for (int i = 0; i < CharacterSelection::kVehicleCount; ++i) *kVehicles[i].flag = i == p - 1;
}

// A damaged balance (not a number, infinite) counts as no coins rather than buying everything
// or sticking at "nan"; the stored value is only replaced by the next purchase or reward.
float balance() {
    return coinBalance();
}

}  // namespace

void CharacterSelection::describe(Schema<CharacterSelection>& s) {
    s.field("btnSound", &CharacterSelection::btnSound);
    s.field("characters", &CharacterSelection::characters);
    s.field("cars", &CharacterSelection::cars);
    s.field("lockImg", &CharacterSelection::lockImg);
    s.field("selectBtn", &CharacterSelection::selectBtn);
    s.field("unlockBtn", &CharacterSelection::unlockBtn);
    s.field("level4UnlockText", &CharacterSelection::level4UnlockText);
    s.field("level6UnlockText", &CharacterSelection::level6UnlockText);
    s.field("level8UnlockText", &CharacterSelection::level8UnlockText);
    s.field("currencyCount", &CharacterSelection::currencyCount);
    s.field("storeDialog", &CharacterSelection::storeDialog);
    s.field("dialogTxt", &CharacterSelection::dialogTxt);
    s.field("storePanel", &CharacterSelection::storePanel);
    s.field("BG", &CharacterSelection::BG);
    s.field("BG1", &CharacterSelection::BG1);
    s.field("CongratulationsPanel", &CharacterSelection::CongratulationsPanel);
    s.field("loading", &CharacterSelection::loading);
    s.field("loadslider", &CharacterSelection::loadslider);
    s.field("nativeAd", &CharacterSelection::nativeAd);
    s.method("nextCar", &CharacterSelection::nextCar);
    s.method("prevCar", &CharacterSelection::prevCar);
    s.method("UnlockCars", &CharacterSelection::UnlockCars);
    s.method("freeCoins", &CharacterSelection::freeCoins);
    s.method("showRewardedAd", &CharacterSelection::showRewardedAd);
    s.method("onRewardedVideoCompleted", &CharacterSelection::onRewardedVideoCompleted);
    s.method("storeDialogBox", &CharacterSelection::storeDialogBox);
    s.method("storeActive", &CharacterSelection::storeActive);
    s.method("storeDeactive", &CharacterSelection::storeDeactive);
    s.method("toggleCongrats", &CharacterSelection::toggleCongrats);
    s.method("lockOnOpen", &CharacterSelection::lockOnOpen);
    s.method("test", &CharacterSelection::test);
    s.method("toLevelSelection", &CharacterSelection::toLevelSelection);
    s.method("toMainMenu", &CharacterSelection::toMainMenu);
    s.method("LoadScreen", &CharacterSelection::LoadScreen);
    s.method("nativeAdStarted", &CharacterSelection::nativeAdStarted);
}

void CharacterSelection::start() {
    Log::info("characterSelectionStart");
    Time::setTimeScale(1);
    AdSdk::loadRewardedVideo(VaroAdHandler::kRewardedVideoPlacement);
    // The SDK ties the subscription to this component: it lapses when the showroom goes, so
    // a video finished later pays nobody, and each visit holds its own single subscription.
    AdSdk::subscribeRewardedVideoCompleted(*this, "onRewardedVideoCompleted");
    showBalance();
    nextCar();
    AudioListener::setPause(false);
    bringMusicUp("CharacterSelection");
}

// ---- carousel ----

void CharacterSelection::nextCar() {
    play(*this, btnSound, "btnSound");
    if (++currentCharacter > kVehicleCount) currentCharacter = 1;
    showVehicle(currentCharacter);
}

void CharacterSelection::prevCar() {
    play(*this, btnSound, "btnSound");
    if (--currentCharacter < 1) currentCharacter = kVehicleCount;
    showVehicle(currentCharacter);
}

void CharacterSelection::showVehicle(int position) {
    const VehicleRow& shown = kVehicles[position - 1];
    Log::info(shown.shownLog);
    for (int i = 0; i < kVehicleCount; ++i) {
        const bool hasEntry = i < static_cast<int>(characters.size()) && characters[i];
        if (!hasEntry) {
            logUnset("characters[" + std::to_string(i) + "]");
            continue;
        }
        characters[i]->setActive(i == position - 1);
    }
    flagOnly(position);
    const bool owned = isOwned(position);
    if (owned) {
        showOwnedControls();
        GameConstants::activeCharacter = position;
    } else {
        show(*this, lockImg, "lockImg", true);
        show(*this, selectBtn, "selectBtn", false);
        show(*this, unlockBtn, "unlockBtn", true);
    }
    // The hint of the shown vehicle while it is locked; none otherwise.
    for (int i = 1; i < kVehicleCount; ++i) {
        const VehicleRow& v = kVehicles[i];
        show(*this, this->*v.hint, v.hintField, !owned && i == position - 1);
    }
}

void CharacterSelection::showOwnedControls() {
    show(*this, lockImg, "lockImg", false);
    show(*this, selectBtn, "selectBtn", true);
    show(*this, unlockBtn, "unlockBtn", false);
}

// ---- coins ----

void CharacterSelection::showBalance() {
    setText(*this, currencyCount, "currencyCount", formatCoins(balance()));
}

// The flags name the vehicle on screen, so they also say what a purchase buys; the unlock
// button is shown only for locked vehicles, so ownership is not tested again here.
void CharacterSelection::UnlockCars() {
    const int position = GameConstants::ActiveCar2   ? 2
                         : GameConstants::ActiveCar3 ? 3
                         : GameConstants::ActiveCar4 ? 4
                                                     : 0;
    if (position == 0) return;
    const VehicleRow& v = kVehicles[position - 1];
    const VehicleOffer& offer = kVehicleOffers[position - 1];
    if (position == 2) Log::info("2Car");
    const float coins = balance();
    if (coins >= offer.price) {
        toggleCongrats(true);
        Prefs::setFloat(GameConstants::currency, coins - offer.price);
        showBalance();
        Prefs::setInt(offer.ownedKey, 1);
        Prefs::save();
        showOwnedControls();
        flagOnly(position);
        show(*this, this->*v.hint, v.hintField, false);
        return;
    }
    if (position == 2) Log::info("2Car1");
    showDialog(kNotEnoughCoinsText);
}

void CharacterSelection::freeCoins() {
    showDialog(kWatchVideoText);
}

void CharacterSelection::showDialog(const char* text) {
    show(*this, BG, "BG", false);
    show(*this, BG1, "BG1", true);
    show(*this, cars, "cars", false);
    setText(*this, dialogTxt, "dialogTxt", text);
    show(*this, storeDialog, "storeDialog", true);
}

void CharacterSelection::showRewardedAd() {
    if (AdSdk::isRewardedVideoReady(VaroAdHandler::kRewardedVideoPlacement)) {
        AdSdk::showRewardedVideo(VaroAdHandler::kRewardedVideoPlacement);
    } else {
        setText(*this, dialogTxt, "dialogTxt", kNoRewardText);
    }
}

void CharacterSelection::onRewardedVideoCompleted() {
    Log::info("The ad was successfully shown.");
    Log::info("onSuccessCS: SS");
    storeDeactive();
    Prefs::setFloat(GameConstants::currency, balance() + kRewardCoins);
    Prefs::save();
    showBalance();
    AdSdk::loadRewardedVideo(VaroAdHandler::kRewardedVideoPlacement);
}

// ---- panels ----

void CharacterSelection::storeDialogBox() {
    show(*this, BG, "BG", false);
    show(*this, BG1, "BG1", true);
    show(*this, storeDialog, "storeDialog", true);
}

void CharacterSelection::storeActive() {
    show(*this, BG, "BG", false);
    show(*this, BG1, "BG1", true);
    show(*this, storePanel, "storePanel", true);
}

void CharacterSelection::storeDeactive() {
    show(*this, BG, "BG", true);
    show(*this, BG1, "BG1", false);
    show(*this, cars, "cars", true);
    show(*this, storeDialog, "storeDialog", false);
}

void CharacterSelection::toggleCongrats(bool val) {
    Log::info(val ? "1" : "2");
    show(*this, CongratulationsPanel, "CongratulationsPanel", val);
    show(*this, cars, "cars", !val);
}

void CharacterSelection::lockOnOpen() {
    show(*this, lockImg, "lockImg", false);
}

void CharacterSelection::test() {
    Prefs::save();
    show(*this, lockImg, "lockImg", false);
    show(*this, selectBtn, "selectBtn", true);
}

// ---- leaving ----

// Leaving with a locked vehicle on show must not hand that vehicle to gameplay, which drives
// whichever vehicle is flagged: the flags go back to the last owned vehicle shown.
void CharacterSelection::keepOwnedVehicleOnLeaving() {
    if (isOwned(currentCharacter)) return;
    flagOnly(validPosition(GameConstants::activeCharacter) ? GameConstants::activeCharacter : 1);
}

void CharacterSelection::toLevelSelection() {
    if (isOwned(currentCharacter)) GameConstants::activeCharacter = currentCharacter;
    keepOwnedVehicleOnLeaving();
    play(*this, btnSound, "btnSound");
    SceneManager::load("LevelSelection");
}

void CharacterSelection::toMainMenu() {
    keepOwnedVehicleOnLeaving();
    play(*this, btnSound, "btnSound");
    SceneManager::load("MainMenu");
}

// Once the last level is done, completion has moved `activeLevel` past it: the gameplay scene
// has no such level and would drop the vehicle through an empty world. The quick start drives
// the last level again instead.
void CharacterSelection::keepPlayableLevelOnLeaving() {
    if (GameConstants::activeLevel < 1) GameConstants::activeLevel = 1;
    if (GameConstants::activeLevel > kLevelCount) GameConstants::activeLevel = kLevelCount;
}

void CharacterSelection::LoadScreen() {
    keepOwnedVehicleOnLeaving();
    keepPlayableLevelOnLeaving();
    show(*this, loading, "loading", true);
    show(*this, cars, "cars", false);
    invoke("nativeAdStarted", kNativeAdSeconds);
    if (!nativeAd) {
        logUnset("nativeAd");
        return;
    }
    auto* view = nativeAd->getComponent<NativeAdView>();
    if (!view) {
        Log::error("CharacterSelection.nativeAd has no NativeAdView");
        return;
    }
    view->setEnabled(true);
    AdSdk::showNativeAd(VaroAdHandler::kNativeAdPlacement, *nativeAd);
}

void CharacterSelection::nativeAdStarted() {
    startRoutine(loadGamePlay(*this, loadslider, async));
}

}  // namespace mud::game
