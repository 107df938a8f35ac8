/*
 * Tests the components that let the player choose a vehicle and those that apply the choice in a
 * loaded scene. GameConstants::activeCharacter carries the choice between scenes: VehicleSelection
 * copies it on entry, pages through its own copy, and writes it back when the player goes on to
 * the levels. LoadPlayer uses the same number, less one, to pick an object to keep or a material
 * to put on a renderer. A test therefore sets the global before it opens the scene.
 */
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "frontend_fixture.h"
#include "game/frontend/load_player.h"
#include "game/frontend/vehicle_selection.h"

namespace mud::game::test {
namespace {

using G = GameConstants;

class ChooserTest : public FrontendTest {
protected:
    static VehicleSelection& chooser() { return get<VehicleSelection>("Chooser"); }
    static std::string carName() { return get<Text>("Canvas/Name").text; }
    // Searches from the end because the chooser logs its current car again and again; the newest
    // line tells which car its last frame displayed. Empty if there is none.
    static std::string lastCurrentCarLine() {
        for (auto it = Log::lines().rbegin(); it != Log::lines().rend(); ++it) {
            if (it->text.rfind("currentCar: ", 0) == 0) return it->text;
        }
        return "";
    }
};

TEST_F(ChooserTest, EntryShowsTheChosenCarFromTheFirstFrame) {
    struct Case {
        int activeCharacter;
        bool large, small;
        const char* name;
    };
    const Case cases[] = {
        {1, true, false, "Luxury Saloon"},
        {2, false, true, "HunchBack Coupe"},
        {3, true, true, "?"},  // a showroom vehicle: the scene stays as loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activeCharacter);
        G::activeCharacter = c.activeCharacter;
        open("VehicleSelection");
        EXPECT_EQ(shown("Large"), c.large);
        EXPECT_EQ(shown("Small"), c.small);
        EXPECT_EQ(carName(), c.name);
    }
}

// nextCar wraps from 2 to 1; prevCar stops at 1.
TEST_F(ChooserTest, PagingIsAsymmetric) {
    // A start at 3 lies outside the two cars the chooser offers: nextCar goes to 1 as it does from
    // 2, while prevCar just steps down to 2.
    struct Case {
        int from;
        void (VehicleSelection::*op)();
        int to;
    };
    const Case cases[] = {
        {1, &VehicleSelection::nextCar, 2}, {2, &VehicleSelection::nextCar, 1},
        {1, &VehicleSelection::prevCar, 1}, {2, &VehicleSelection::prevCar, 1},
        {3, &VehicleSelection::nextCar, 1}, {3, &VehicleSelection::prevCar, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        G::activeCharacter = c.from;
        open("VehicleSelection");
        (chooser().*c.op)();
        // The newest line still comes from the frame that open ran, because paging changes the
        // number and leaves the display to the next frame.
        EXPECT_EQ(lastCurrentCarLine(), "currentCar: " + std::to_string(c.from))
            << "the display follows on the next frame";
        frames();
        EXPECT_EQ(lastCurrentCarLine(), "currentCar: " + std::to_string(c.to));
        EXPECT_EQ(shown("Large"), c.to == 1);
        EXPECT_EQ(shown("Small"), c.to == 2);
    }
}

TEST_F(ChooserTest, OnlyGoingOnToLevelSelectionHandsOverTheChoice) {
    G::ActiveCar3 = true;
    open("VehicleSelection");
    chooser().nextCar();
    // Leaving for the main menu drops the paged car, so the global keeps the 1 it was reset to.
    chooser().toMainMenu();
    frames();
    EXPECT_EQ(G::activeCharacter, 1);

    open("VehicleSelection");
    chooser().nextCar();
    chooser().toLevelSelection();
    // Read before another frame runs: the choice is stored during the call, while the scene
    // changes on the next frame. The ActiveCar flags are left as they were.
    EXPECT_EQ(G::activeCharacter, 2);
    EXPECT_TRUE(G::ActiveCar3);
    EXPECT_FALSE(G::ActiveCar1 || G::ActiveCar2 || G::ActiveCar4);
    frames();
    EXPECT_EQ(SceneManager::activeSceneName(), "LevelSelection");
}

TEST_F(ChooserTest, SelectVehicleShowsTheLargeCarOnlyForOne) {
    // 4 is here to show that every choice but 1 falls to the small car, not just 2.
    for (int chosen : {1, 2, 4}) {
        SCOPED_TRACE(chosen);
        G::activeCharacter = chosen;
        open("VehicleSelection");
        EXPECT_EQ(shown("Garage/Large"), chosen == 1);
        EXPECT_EQ(shown("Garage/Small"), chosen != 1);
    }
}

class LoadPlayerTest : public FrontendTest {};

TEST_F(LoadPlayerTest, ObjectModeKeepsOnlyTheChosenVehiclesPart) {
    // Vehicle 3 picks the third entry of the list, and the other parts are switched off.
    G::activeCharacter = 3;
    open("FrontendLoadPlayer");
    EXPECT_FALSE(shown("Parts/Part1"));
    EXPECT_FALSE(shown("Parts/Part2"));
    EXPECT_TRUE(shown("Parts/Part3"));
    EXPECT_FALSE(shown("Parts/Part4"));
    EXPECT_TRUE(Log::contains("Start:character: 3"));
}

TEST_F(LoadPlayerTest, MaterialModeReplacesOneSlotOfTheRightRenderer) {
    G::activeCharacter = 2;
    open("FrontendLoadPlayer");
    using Slots = std::vector<std::string>;
    // Just the middle slot changes; the materials around it must survive, as the component puts
    // back the whole list.
    EXPECT_EQ(get<MeshRenderer>("Plain").materials, (Slots{"tyre", "paint_blue", "glass"}));
    // This object carries both kinds of renderer, and the skinned one is chosen over the plain
    // one.
    EXPECT_EQ(get<SkinnedMeshRenderer>("Skinned").materials,
              (Slots{"skin", "paint_blue", "glass"}));
    EXPECT_EQ(get<MeshRenderer>("Skinned").materials, (Slots{"tyre", "paint"}))
        << "the plain renderer beside the skinned one is left alone";
    EXPECT_EQ(get<LoadPlayer>("Plain").mats, (Slots{"tyre", "paint_blue", "glass"}));
}

TEST_F(LoadPlayerTest, ListsThatDoNotFitAreReportedAndChangeNothing) {
    // Vehicle 5 asks for index 4, past the end of both lists, so both modes must report it and
    // leave the scene as loaded.
    G::activeCharacter = 5;
    open("FrontendLoadPlayer");
    using Slots = std::vector<std::string>;
    EXPECT_EQ(get<MeshRenderer>("Plain").materials, (Slots{"tyre", "paint", "glass"}));
    EXPECT_TRUE(Log::contains("LoadPlayer.objectsToRender[4] is not set"));
    EXPECT_TRUE(Log::contains("LoadPlayer.materialToRender[4] is not set"));

    // The vehicle is valid this time, but the component points at slot 3 of a renderer that has
    // one material.
    G::activeCharacter = 1;
    open("FrontendLoadPlayer");
    EXPECT_EQ(get<MeshRenderer>("BadSlot").materials, (Slots{"tyre"}));
    EXPECT_TRUE(Log::contains("LoadPlayer.MaterialLayerNumber 3 names no slot"));
}

}  // namespace
}  // namespace mud::game::test
