/*
 * Checks the store links and the registry that exposes GameConstants fields by name. Each
 * registered entry holds a typed pointer to the live static, so writes through the entry and
 * writes to the field must be visible from both sides.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/state/game_constants.h"
#include "game/state/game_state_fields.h"

namespace mud::game {
namespace {

using GC = GameConstants;

TEST(GameConstantsTest, StoreLinksArePrefixPlusPackage) {
    EXPECT_EQ(GC::rateUsLink, std::string(GC::appDetailsPrefix) + std::string(GC::packageName));
    EXPECT_EQ(GC::marketingLink,
              std::string(GC::appDetailsPrefix) + std::string(GC::marketingPackageName));
    EXPECT_NE(GC::packageName, GC::marketingPackageName);
}

TEST(GameConstantsTest, EveryFieldIsRegisteredOnceAndReadsTheLiveValue) {
    std::set<std::string> names;
    const GameStateField* level = nullptr;
    const GameStateField* flag = nullptr;
    registerGameStateFields([&](const GameStateField& f) {
        // insert reports false for a name already present, which catches a field registered twice.
        EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
        // The pointers are used after registration has returned, so the entries must outlive the
        // callback.
        if (f.name == "activeLevel") level = &f;
        if (f.name == "ActiveCar3") flag = &f;
    });
    EXPECT_EQ(names.size(), gameStateFields().size());
    // A fixed count, to be changed whenever a field is added or removed.
    EXPECT_EQ(names.size(), 43u);
    for (const char* n : {"unlockedLevels", "rateUsLink", "privacyCount", "videoGameIdIos"}) {
        EXPECT_TRUE(names.count(n)) << n;
    }

    ASSERT_TRUE(level && flag);
    // Statics outlive the test, so the old value is put back at the end.
    const int savedLevel = GC::activeLevel;
    *std::get<int*>(level->value) = 7;
    EXPECT_EQ(GC::activeLevel, 7);
    GC::ActiveCar3 = true;
    EXPECT_TRUE(*std::get<bool*>(flag->value));
    GC::activeLevel = savedLevel;
    GC::ActiveCar3 = false;
}

}  // namespace
}  // namespace mud::game
