#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/state/catalogue.h"

namespace mud::game {

// The vehicle showroom: a carousel of four vehicles, coin purchases, 200 coins per rewarded
// video watched to the end, and the way on to level selection or straight into gameplay
// behind a loading screen with a native ad.
class CharacterSelection : public Component {
public:
    static void describe(Schema<CharacterSelection>& s);

    static constexpr int kVehicleCount = game::kVehicleCount;
    static constexpr int kLevelCount = game::kLevelCount;
    static constexpr float kRewardCoins = 200.0f;
    static constexpr float kNativeAdSeconds = 3.0f;
    static constexpr const char* kWatchVideoText =
        "Are you sure you want to watch Video AD to get 200 Coins !!";
    static constexpr const char* kNoRewardText = "No Reward At the Moment";
    static constexpr const char* kNotEnoughCoinsText =
        "You don't have enough Coins !! \nWatch ADs to earn 200 Coins !!!!";

    Ref<AudioSource> btnSound;
    std::vector<Ref<GameObject>> characters;  // the four vehicles in carousel order
    Ref<GameObject> cars;
    Ref<GameObject> lockImg;
    Ref<GameObject> selectBtn;
    Ref<GameObject> unlockBtn;
    Ref<GameObject> level4UnlockText;
    Ref<GameObject> level6UnlockText;
    Ref<GameObject> level8UnlockText;
    Ref<Text> currencyCount;
    Ref<GameObject> storeDialog;
    Ref<Text> dialogTxt;
    Ref<GameObject> storePanel;
    Ref<GameObject> BG;
    Ref<GameObject> BG1;
    Ref<GameObject> CongratulationsPanel;
    Ref<GameObject> loading;
    Ref<Slider> loadslider;
    Ref<GameObject> nativeAd;

    int currentCharacter = 0;  // carousel position 1 to 4 once started
    std::shared_ptr<AsyncOperation> async;

    void start() override;

    void nextCar();
    void prevCar();
    void UnlockCars();
    void freeCoins();
    void showRewardedAd();
    void onRewardedVideoCompleted();
    void storeDialogBox();
    void storeActive();
    void storeDeactive();
    void toggleCongrats(bool val);
    void lockOnOpen();
    void test();
    void toLevelSelection();
    void toMainMenu();
    void LoadScreen();
    void nativeAdStarted();

private:
    void showVehicle(int position);
    void showOwnedControls();
    void showBalance();
    void showDialog(const char* text);
    void keepOwnedVehicleOnLeaving();
    void keepPlayableLevelOnLeaving();
};

}  // namespace mud::game
