/*
 * Opens the menu scenes one after another and checks the state each starts in and where its
 * buttons lead. The second test finds components and methods by their registered names instead of
 * calling them in C++, so the names and the target scenes are tested together.
 */
#include "frontend_fixture.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/vehicle_selection.h"

// What every menu scene shares: undoing gameplay's freeze, and its ways out by scene name.
namespace mud::game::test {
namespace {

class SceneFlowTest : public FrontendTest {};

TEST_F(SceneFlowTest, MenusUndoTheFreezeAndAudioPauseGameplayLeaves) {
    for (const char* scene : {"MainMenu", "CharacterSelection", "LevelSelection"}) {
        SCOPED_TRACE(scene);
        // Both settings are global and each menu clears them, so they are set again in every
        // round; otherwise only the first scene would be tested.
        Time::setTimeScale(0);
        AudioListener::setPause(true);
        open(scene);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(AudioListener::pause());
    }
}

TEST_F(SceneFlowTest, SceneButtonsLoadTheirSceneByName) {
    struct Case {
        const char* from;
        const char* component;
        const char* method;
        const char* to;
    };
    const Case cases[] = {
        {"LevelSelection", "LevelSelection", "toCharacterSelection", "CharacterSelection"},
        {"LevelSelection", "LevelSelection", "toVehicleSelection", "VehicleSelection"},
        {"LevelSelection", "LevelSelection", "toModeSelection", "ModeSelection"},
        {"LevelSelection", "LevelSelection", "toMainMenu", "MainMenu"},
        {"CharacterSelection", "CharacterSelection", "toMainMenu", "MainMenu"},
        {"CharacterSelection", "CharacterSelection", "toLevelSelection", "LevelSelection"},
        {"VehicleSelection", "VehicleSelection", "toMainMenu", "MainMenu"},
        {"VehicleSelection", "VehicleSelection", "toLevelSelection", "LevelSelection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "." + c.method);
        open(c.from);
        Component* target = nullptr;
        // The component's type is looked up by name and searched for on root objects only; the
        // first root that carries it is used.
        for (GameObject* root : World::get().roots()) {
            if (!target) target = root->getComponent(*Registry::get().find(c.component));
        }
        ASSERT_NE(target, nullptr);
        target->typeInfo().findMethod(c.method)->call(*target, Arg{});
        frames();
        EXPECT_EQ(SceneManager::activeSceneName(), c.to);
    }
}

}  // namespace
}  // namespace mud::game::test
