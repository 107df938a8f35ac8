#pragma once

#include <string>
#include <string_view>

namespace mud::game {

// The state the scenes hand to each other, for the life of the process. What must outlive
// the process goes to the preferences store under the key names held here.
class GameConstants {
public:
    GameConstants() = delete;

    // Selection and progress, handed from the menus to the gameplay scene.
    static inline int activeLevel = 1;
    static inline int activeCharacter = 1;
    static inline bool ActiveCar1 = false;
    static inline bool ActiveCar2 = false;
    static inline bool ActiveCar3 = false;
    static inline bool ActiveCar4 = false;

    // Shared by the gameplay components of one run.
    static inline bool isLevelComplete = false;
    static inline bool isLevelFail = false;
    static inline int hitCount = 0;
    static inline int isPlayerPassed = 0;
    static inline bool firstObjectiveCleared = false;
    static inline bool entryCheck = false;
    static inline bool checkGT = false;
    static inline bool drillerCheck = false;
    static inline bool pauseCheck = false;
    static inline int enemyDeadCount = 0;
    static inline int isEnemyPassed = 0;
    static inline bool isAlert = false;
    static inline bool isLapsActive = false;
    static inline bool lastEnemyCheck = false;
    static inline bool secondObjectiveCleared = false;
    static inline bool thirdObjectiveCleared = false;
    static inline bool fourthObjectiveCleared = false;
    static inline bool fifthObjectiveCleared = false;

    // Menu flags and counters.
    static inline bool policyPanelOn = false;
    static inline int privacyCount = 0;
    static inline int rateUsCount = 0;

    // Preference keys.
    static constexpr std::string_view privacy = "privacy";
    static constexpr std::string_view unlockedLevels = "unlockedLevels";
    static constexpr std::string_view currency = "currency";
    static constexpr std::string_view car2 = "car2";
    static constexpr std::string_view car3 = "car3";
    static constexpr std::string_view car4 = "car4";
    static constexpr std::string_view rateUs = "rateUs";

    // Store settings. The two links are composed once, when the program starts.
    static constexpr std::string_view appDetailsPrefix =
        "https://play.google.com/store/apps/details?id=";
    static constexpr std::string_view packageName = "com.mudlark.offroad";
    static constexpr std::string_view marketingPackageName = "com.mudlark.citytow";
    static constexpr std::string_view moreAppsLink =
        "https://play.google.com/store/apps/dev?id=mudlark.games";
    static const std::string rateUsLink;
    static const std::string marketingLink;

    // Ad identifiers. Nothing reads them: the ad SDK takes its own from content/ads.json.
    static constexpr std::string_view rewardedAdUnitAndroid = "mudlark-android-rewarded-01";
    static constexpr std::string_view rewardedAdUnitIos = "mudlark-ios-rewarded-01";
    static constexpr std::string_view videoGameIdAndroid = "5120417";
    static constexpr std::string_view videoGameIdIos = "5120416";
};

}  // namespace mud::game
