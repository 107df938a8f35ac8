/*
 * Checks how the level menu turns the stored unlockedLevels value into playable and locked
 * buttons, and how a chosen level leads into the GamePlay scene. The tests write the preference
 * before they open the scene, then click buttons or call LevelSelection directly and read back
 * G::activeLevel, the visible panels and the logged progress. The last test follows the music
 * object, which outlives scene loads, from the main menu into this one.
 */
#include "frontend_fixture.h"
#include "game/frontend/level_selection.h"
#include "game/state/settings.h"

namespace mud::game::test {
namespace {

using G = GameConstants;

class LevelSelectionTest : public FrontendTest {
protected:
    static LevelSelection& levels() { return get<LevelSelection>("Levels"); }
    static std::string level(int n) { return "Canvas/Level" + std::to_string(n); }
};

TEST_F(LevelSelectionTest, LevelsUpToTheStoredCountArePlayable) {
    struct Case {
        int stored;  // -1: absent
        int playable;
    };
    // Both ends are clamped. Completing level 10 stores 11, yet there are ten buttons, so 10 are
    // playable; absent, 0 and negative values still leave level 1 open.
    const Case cases[] = {{-1, 1}, {1, 1}, {3, 3}, {11, 10}, {0, 1}, {-5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unlockedLevels " << c.stored);
        // The cases share one store, so the value of the case before must go or the absent case
        // would read it.
        Prefs::deleteKey("unlockedLevels");
        if (c.stored != -1) Prefs::setInt("unlockedLevels", c.stored);
        open("LevelSelection");
        for (int n = 1; n <= 10; ++n) {
            const bool playable = n <= c.playable;
            EXPECT_EQ(get<Button>(level(n)).interactable, playable) << "level " << n;
            // A locked level's icon keeps its scene state: level 10's loads hidden.
            EXPECT_EQ(shown(level(n) + "/Lock"), !playable && n != 10) << "level " << n;
        }
    }
}

TEST_F(LevelSelectionTest, ALockedLevelsButtonDoesNotReact) {
    Prefs::setInt("unlockedLevels", 3);
    open("LevelSelection");
    // A value that is neither of the levels clicked below, so both an unwanted change by level 4
    // and the wanted one by level 3 can be seen.
    G::activeLevel = 2;
    click(level(4));
    EXPECT_EQ(G::activeLevel, 2);
    EXPECT_FALSE(shown("Canvas/Play"));
    click(level(3));
    EXPECT_EQ(G::activeLevel, 3);
    EXPECT_TRUE(shown("Canvas/Play"));
    EXPECT_TRUE(get<AudioSource>("Click").isPlaying());
    levels().deselectLevel();
    EXPECT_FALSE(shown("Canvas/Play"));
}

TEST_F(LevelSelectionTest, CheckIfLockedOffersTheStoreForALevelNotYetReached) {
    Prefs::setInt("unlockedLevels", 3);
    open("LevelSelection");
    // Calls the method through the registry by name, as a scene's button does. The result is an
    // optional: a present false means the method ran and said no, which differs from no value at
    // all.
    const MethodInfo* check = Registry::get().find("LevelSelection")->findMethod("checkIfLocked");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->call(levels(), Arg{4}), std::optional<bool>(false));
    EXPECT_TRUE(shown("Canvas/Dialog"));
    EXPECT_FALSE(shown("Canvas/Play"));

    // Level 3 is within the stored count, so the same check now answers true and offers Play.
    EXPECT_TRUE(levels().checkIfLocked(3));
    EXPECT_TRUE(shown("Canvas/Play"));

    levels().storeActive();
    EXPECT_TRUE(shown("Canvas/Store"));
    levels().storeDeactive();
    EXPECT_FALSE(shown("Canvas/Store"));
    EXPECT_FALSE(shown("Canvas/Dialog"));
}

TEST_F(LevelSelectionTest, LoadScreenFollowsTheLoadIntoTheChosenLevel) {
    // Without this the button of level 5 would be locked and the click below would choose nothing.
    Prefs::setInt("unlockedLevels", 5);
    open("LevelSelection");
    click(level(5));
    click("Canvas/Play");
    EXPECT_TRUE(shown("Canvas/Loading"));
    ASSERT_NE(levels().async, nullptr);
    while (SceneManager::activeSceneName() == "LevelSelection") {
        frames();
        // Turns a load that never finishes into a failure instead of an endless loop.
        ASSERT_LT(Time::frameCount(), 100);
    }
    EXPECT_EQ(SceneManager::activeSceneName(), "GamePlay");
    EXPECT_EQ(G::activeLevel, 5);
    EXPECT_EQ(sliderLines(), kLoadingLines);
}

TEST_F(LevelSelectionTest, ThePlainLoadShowsTheLoadingScreenWithoutProgress) {
    open("LevelSelection");
    levels().toGamePlay();
    // The call shows the screen at once, but the scene changes in the following frame. No slider
    // lines are logged on this path, unlike the one behind the Play button.
    EXPECT_TRUE(shown("Canvas/Loading"));
    frames();
    EXPECT_EQ(SceneManager::activeSceneName(), "GamePlay");
    EXPECT_TRUE(sliderLines().empty());
}

TEST_F(LevelSelectionTest, EnteringBringsTheMusicBackToFullVolume) {
    open("MainMenu");
    // The reference stays valid over the second open because the music object is kept when scenes
    // change.
    auto& music = *World::get().findWithTag("Music")->getComponent<AudioSource>();
    music.volume = 0.05f;  // as gameplay leaves it
    music.channel = AudioSource::Channel::Music;
    Settings::set(Setting::MusicVolume, 40);
    // Source volume times the player's setting: 0.05 * 40 / 100 = 0.02. After the reset to 1
    // below, the same setting gives 0.4.
    EXPECT_FLOAT_EQ(music.effectiveVolume(), 0.02f);
    open("LevelSelection");
    EXPECT_EQ(music.volume, 1.0f);
    EXPECT_FLOAT_EQ(music.effectiveVolume(), 0.4f);  // within the player's music volume
}

}  // namespace
}  // namespace mud::game::test
