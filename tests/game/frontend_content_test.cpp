#include <sstream>

#include "engine/ads/ad_layout.h"
#include "frontend_fixture.h"
#include "game/frontend/level_selection.h"
#include "game/state/catalogue.h"

// The shipped menu scenes, checked the way the scene validator and a player would meet them.
namespace mud::game::test {
namespace {

constexpr const char* kMenuScenes[] = {"MainMenu", "CharacterSelection", "LevelSelection",
                                       "VehicleSelection", "ModeSelection"};

class MenuContentTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        SceneManager::setContentDir(MUD_CONTENT_DIR);
    }
};

TEST_F(MenuContentTest, EveryShippedSceneAndPrefabPassesTheCheck) {
    std::ostringstream faults;
    for (const std::string& f : SceneManager::checkContent()) faults << f << "\n";
    EXPECT_EQ(faults.str(), "");
}

TEST_F(MenuContentTest, MenuScenesRunWithoutErrors) {
    for (const char* scene : kMenuScenes) {
        SCOPED_TRACE(scene);
        const size_t logFrom = Log::count();
        open(scene);
        frames(3);
        for (size_t i = logFrom; i < Log::lines().size(); ++i) {
            const Log::Line& line = Log::lines()[i];
            if (line.level == Log::Level::Error) ADD_FAILURE() << line.text;
        }
    }
}

// The banner stays on show over every menu, so a control under it cannot be reached: every
// button and slider, shown or not yet, must lie clear of the bottom banner strip and inside the
// screen, on a 16:9 window, a narrower 4:3 one and a wide phone alike.
TEST_F(MenuContentTest, NoControlLiesUnderTheBannerOrOffTheScreen) {
    const BannerHandle shipped{1, BannerSize::Standard, BannerPosition::Bottom, "standard"};
    const Vec2 screens[] = {{1280, 720}, {960, 720}, {1024, 768}, {1600, 720}, {800, 600}};
    for (Vec2 screen : screens) {
        Screen::setSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        const Rect banner = adlayout::bannerRect(shipped, adlayout::screenSize());
        const auto clear = [&](const Rect& r) {
            const bool underBanner = r.x < banner.x + banner.w && banner.x < r.x + r.w &&
                                     r.y < banner.y + banner.h && banner.y < r.y + r.h;
            const bool onScreen = r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= screen.x + 0.5f &&
                                  r.y + r.h <= screen.y + 0.5f;
            return !underBanner && onScreen;
        };
        for (const char* scene : kMenuScenes) {
            SCOPED_TRACE(std::string(scene) + " at " + std::to_string(int(screen.x)) + "x" +
                         std::to_string(int(screen.y)));
            open(scene);
            for (GameObject* root : World::get().roots()) {
                for (Button* b : root->getComponentsInChildren<Button>(true)) {
                    EXPECT_TRUE(clear(screenRectOf(b->gameObject()))) << b->gameObject().path();
                }
                for (Slider* s : root->getComponentsInChildren<Slider>(true)) {
                    EXPECT_TRUE(clear(screenRectOf(s->gameObject()))) << s->gameObject().path();
                }
            }
        }
    }
    Screen::setSize(1280, 720);
}

// A locked vehicle's hint is shown together with the unlock button: neither may hide the other.
TEST_F(MenuContentTest, TheUnlockHintsStayClearOfTheShowroomButtons) {
    open("CharacterSelection");
    const auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (const char* hint : {"Canvas/Hint2", "Canvas/Hint3", "Canvas/Hint4"}) {
        for (const char* button : {"Canvas/Unlock", "Canvas/Select/ChooseLevel",
                                   "Canvas/Select/DriveNow", "Canvas/Previous", "Canvas/Next"}) {
            EXPECT_FALSE(overlaps(screenRectOf(object(hint)), screenRectOf(object(button))))
                << hint << " and " << button;
        }
    }
}

// The showroom's words quote the catalogue: a price changed in one place and not the other
// would sell a vehicle for another sum than its plate and hint say.
TEST_F(MenuContentTest, TheShowroomQuotesTheCataloguesPrices) {
    open("CharacterSelection");
    for (const VehicleOffer& offer : kVehicleOffers) {
        const std::string n = std::to_string(offer.number);
        SCOPED_TRACE(n);
        const std::string tagline = get<Text>("Cars/Vehicle" + n + "/Nameplate/Tagline").text;
        if (offer.ownedKey.empty()) {
            EXPECT_EQ(offer.price, 0.0f);
            EXPECT_EQ(tagline.rfind("Free - ", 0), 0u) << tagline;
            continue;
        }
        const std::string coins = std::to_string(static_cast<int>(offer.price)) + " coins";
        EXPECT_EQ(tagline.rfind(coins + " - ", 0), 0u) << tagline;
        const std::string name = get<Text>("Cars/Vehicle" + n + "/Nameplate/Name").text;
        EXPECT_EQ(get<Text>("Canvas/Hint" + n + "/Text")
                      .text.rfind("Unlock the " + name + " for " + coins + ".", 0),
                  0u);
    }
}

TEST_F(MenuContentTest, EachLevelButtonSelectsItsLevelAndHoldsItsOwnLock) {
    open("LevelSelection");
    const auto& locks = get<LevelSelection>("Levels").locks;
    ASSERT_EQ(locks.size(), static_cast<size_t>(kLevelCount));
    for (int n = 1; n <= kLevelCount; ++n) {
        SCOPED_TRACE(n);
        GameObject* button = locks[n - 1] ? locks[n - 1]->parent() : nullptr;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->name(), "Level" + std::to_string(n));
        const auto& onClick = button->getComponent<Button>()->onClick;
        ASSERT_EQ(onClick.size(), 1u);
        EXPECT_EQ(onClick[0].method, "selectLevel");
        EXPECT_EQ(onClick[0].arg, Arg{n});
    }
}

}  // namespace
}  // namespace mud::game::test
