/*
 * Checks the player's settings and the best-time records, both kept in the preferences store. A
 * setting travels from the store through Settings into the engine, so the tests write one end and
 * read the other. Values that are missing, out of range or of the wrong type must fall back to the
 * default, with a limited number of log lines. Records hold a time and a star count for each level
 * and are valid only when both are sound. Every test gets its own in-memory store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_quality.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/state/game_constants.h"
#include "game/state/records.h"
#include "game/state/settings.h"

namespace mud::game {
namespace {

class SettingsTest : public testing::Test {
protected:
    // The store is opened before apply(), which reads the settings from it and hands them to the
    // engine.
    void SetUp() override {
        Log::setEcho(false);
        Prefs::openInMemory();
        AudioEngine::get().reset();
        Settings::apply();
    }
    // The engine's choices are process-wide and would outlive the test. Closing the used store and
    // applying an empty one puts them back before the next test runs.
    void TearDown() override {
        Prefs::close();
        Prefs::openInMemory();
        Settings::apply();  // the engine's choices back to the defaults
        Prefs::close();
        AudioEngine::get().reset();
    }
};

// What each setting changes in the engine, read back.
double applied(Setting s) {
    using MC = MobileControls;
    // Read from the engine rather than from the store, so a value that was saved but not applied
    // is noticed. Volumes run from 0 to 1 there and are scaled to the 0 to 100 of the setting.
    switch (s) {
        case Setting::MusicVolume:
            return AudioListener::channelVolume(AudioSource::Channel::Music) * 100;
        case Setting::EffectsVolume:
            return AudioListener::channelVolume(AudioSource::Channel::Effects) * 100;
        case Setting::ControlMode:
            return Settings::controlModeNumber(MC::mode);
        case Setting::ControlsMirrored:
            return MC::mirrored ? 1 : 0;
        case Setting::SteerSensitivity:
            return MC::steerSensitivity;
        case Setting::AutoThrottle:
            return MC::autoThrottle ? 1 : 0;
        case Setting::GraphicsQuality:
            return static_cast<int>(RenderQuality::level());
        case Setting::Vibration:
            return Settings::vibrationOn() ? 1 : 0;
    }
    // Below every setting's minimum, so a setting left out of the switch cannot match an expected
    // value.
    return -1;
}

TEST_F(SettingsTest, EachSettingHasItsKeyDefaultRangeAndFallsBackWithOneLine) {
    struct Row {
        Setting setting;
        const char* key;
        bool isFloat;
        // inRange differs from the default in each row; otherwise a stored value that was ignored
        // would look the same as one that was used.
        double defaultValue, minValue, maxValue, inRange;
    };
    const Row rows[] = {
        {Setting::MusicVolume, "musicVolume", false, 100, 0, 100, 40},
        {Setting::EffectsVolume, "effectsVolume", false, 100, 0, 100, 0},
        {Setting::ControlMode, "controlMode", false, 0, 0, 2, 2},
        {Setting::ControlsMirrored, "controlsMirrored", false, 0, 0, 1, 1},
        {Setting::SteerSensitivity, "steerSensitivity", true, 1, 0.5, 2, 1.5},
        {Setting::AutoThrottle, "autoThrottle", false, 0, 0, 1, 1},
        {Setting::GraphicsQuality, "graphicsQuality", false, 2, 0, 2, 0},
        {Setting::Vibration, "vibration", false, 1, 0, 1, 0},
    };
    // A setting added to the table without a row here fails at once.
    ASSERT_EQ(Settings::table().size(), std::size(rows));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const SettingInfo& info = Settings::info(r.setting);
        EXPECT_EQ(info.key, r.key);
        EXPECT_EQ(info.isFloat, r.isFloat);
        EXPECT_EQ(info.defaultValue, r.defaultValue);
        EXPECT_FLOAT_EQ(info.minValue, r.minValue);
        EXPECT_FLOAT_EQ(info.maxValue, r.maxValue);

        // What is stored, what it reads as, and how many log lines that costs.
        using Stored = std::variant<std::monostate, int, float, std::string>;
        struct Case {
            // The empty alternative stands for a key that is not stored at all, which reads as the
            // default without a log line.
            Stored stored;
            double reads;
            size_t lines;
        };
        // One step outside each end: -1 and 101 for a volume, -0.5 and 3 for the steering.
        const double below = r.minValue - 1, above = r.maxValue + 1;
        std::vector<Case> cases = {
            {std::monostate{}, r.defaultValue, 0},
            {r.isFloat ? Stored{float(r.inRange)} : Stored{int(r.inRange)}, r.inRange, 0},
            {r.isFloat ? Stored{float(below)} : Stored{int(below)}, r.defaultValue, 1},
            {r.isFloat ? Stored{float(above)} : Stored{int(above)}, r.defaultValue, 1},
            {std::string("loud"), r.defaultValue, 1},  // the store's own line for a wrong type
        };
        // Only a float can hold NaN. It fails no simple "less than" or "greater than" test, so it
        // needs a case of its own.
        if (r.isFloat) cases.push_back({float(nan), r.defaultValue, 1});
        for (const Case& c : cases) {
            // Clearing the key and refreshing brings the engine back to the default. Lines are
            // counted only after that, so each case pays for its own.
            Prefs::deleteKey(r.key);
            Settings::refresh();
            const size_t before = Log::count();
            // At most one of the three branches runs, the one for the type held; the empty case
            // stores nothing.
            if (auto* i = std::get_if<int>(&c.stored)) Prefs::setInt(r.key, *i);
            if (auto* f = std::get_if<float>(&c.stored)) Prefs::setFloat(r.key, *f);
            if (auto* s = std::get_if<std::string>(&c.stored)) Prefs::setString(r.key, *s);
            Settings::refresh();
            Settings::refresh();  // a value met again is not reported again
            EXPECT_FLOAT_EQ(Settings::get(r.setting), c.reads) << c.stored.index();
            EXPECT_FLOAT_EQ(applied(r.setting), c.reads) << c.stored.index();
            EXPECT_EQ(Log::count() - before, c.lines) << c.stored.index();
        }
        Prefs::deleteKey(r.key);
        Settings::refresh();
        EXPECT_FLOAT_EQ(applied(r.setting), r.defaultValue);
    }
}

// An out-of-range value is treated differently here than when it is read from the store: set()
// moves it to the nearest limit, so 250 becomes 100, where a stored 101 falls back to the default.
// Whole-number settings are rounded, 37.6 to 38.
TEST_F(SettingsTest, SettingAValueKeepsItInRangeAndAppliesItAtOnce) {
    Settings::set(Setting::MusicVolume, 250);
    EXPECT_EQ(Prefs::getInt("musicVolume"), 100);
    Settings::set(Setting::MusicVolume, 37.6);
    EXPECT_EQ(Prefs::getInt("musicVolume"), 38);
    EXPECT_FLOAT_EQ(applied(Setting::MusicVolume), 38);
    Settings::set(Setting::SteerSensitivity, 0.1);
    EXPECT_FLOAT_EQ(MobileControls::steerSensitivity, 0.5f);
    Settings::set(Setting::GraphicsQuality, 1);
    EXPECT_EQ(RenderQuality::level(), RenderQuality::Level::Medium);
    EXPECT_EQ(RenderQuality::maxLamps(), 4);
}

// The game's own music steps, full volume in the menus and 0.05 in gameplay, sit inside the choice.
TEST_F(SettingsTest, TheMusicVolumeScalesTheMusicAloneAndTheEffectsTheRest) {
    AudioSource music, click;
    music.channel = AudioSource::Channel::Music;
    Settings::set(Setting::MusicVolume, 40);
    Settings::set(Setting::EffectsVolume, 70);
    // The player's choice multiplies the source's own volume. At a step of 0.05 the music comes
    // out at 0.05 * 0.4 = 0.02 and the click at 0.05 * 0.7 = 0.035.
    for (float step : {1.0f, 0.05f}) {
        music.volume = click.volume = step;
        EXPECT_FLOAT_EQ(music.effectiveVolume(), step * 0.4f) << step;
        EXPECT_FLOAT_EQ(click.effectiveVolume(), step * 0.7f) << step;
    }
    Settings::set(Setting::MusicVolume, 0);
    EXPECT_EQ(music.effectiveVolume(), 0.0f);
    // Muting the source wins even with the setting back at full.
    music.mute = true;
    Settings::set(Setting::MusicVolume, 100);
    EXPECT_EQ(music.effectiveVolume(), 0.0f);
}

// --- Records -------------------------------------------------------------------------------

TEST_F(SettingsTest, StarsComeFromTheTimeLeftAtEachThreshold) {
    struct Case {
        float timeLeft;
        int stars;
    };
    // Reaching a threshold is enough: 40 earns the second star and 39.9 does not. Negative times
    // and NaN still give one star, the lowest result.
    const Case cases[] = {
        {0, 1},  {39.9f, 1}, {40, 2}, {69.9f, 2},
        {70, 3}, {500, 3},   {-1, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Records::starsFor(c.timeLeft, 40, 70), c.stars) << c.timeLeft;
}

// The time is what is left on the clock, so more is better. submit() returns true only when the
// run was stored as the new best.
TEST_F(SettingsTest, ABestTimeIsReplacedOnlyByABetterOne) {
    EXPECT_FALSE(Records::read(3).present);
    EXPECT_TRUE(Records::submit(3, 50, 2));
    EXPECT_FALSE(Records::submit(3, 42, 1));  // slower
    EXPECT_FALSE(Records::submit(3, 50, 2));  // the same is no better
    Record r = Records::read(3);
    EXPECT_TRUE(r.present);
    EXPECT_FLOAT_EQ(r.bestTimeLeft, 50);
    EXPECT_EQ(r.stars, 2);
    EXPECT_TRUE(Records::submit(3, 75.5f, 3));
    r = Records::read(3);
    EXPECT_FLOAT_EQ(r.bestTimeLeft, 75.5f);
    EXPECT_EQ(r.stars, 3);
    EXPECT_FLOAT_EQ(Prefs::getFloat("bestTime3"), 75.5f);
    EXPECT_EQ(Prefs::getInt("stars3"), 3);
    // Only level 3 has a record, so the total equals its stars; the earlier two are replaced, not
    // added.
    EXPECT_EQ(Records::totalStars(), 3);
    // Records stand apart from progress.
    EXPECT_FALSE(Prefs::hasKey(GameConstants::unlockedLevels));
    EXPECT_FALSE(Prefs::hasKey(GameConstants::currency));
}

TEST_F(SettingsTest, ADamagedRecordReadsAsNoRecordAndASoundRunReplacesIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void()> store;
    };
    const Case cases[] = {
        {"time NaN", [&] { Prefs::setFloat("bestTime5", nan), Prefs::setInt("stars5", 2); }},
        {"time negative", [] { Prefs::setFloat("bestTime5", -3), Prefs::setInt("stars5", 2); }},
        {"time too long", [] { Prefs::setFloat("bestTime5", 1e9f), Prefs::setInt("stars5", 2); }},
        {"time a string",
         [] { Prefs::setString("bestTime5", "fast"), Prefs::setInt("stars5", 2); }},
        {"no stars", [] { Prefs::setFloat("bestTime5", 60); }},
        {"stars 0", [] { Prefs::setFloat("bestTime5", 60), Prefs::setInt("stars5", 0); }},
        {"stars 4", [] { Prefs::setFloat("bestTime5", 60), Prefs::setInt("stars5", 4); }},
        {"stars only", [] { Prefs::setInt("stars5", 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys go first, or the sound record submitted at the end of the case before would
        // fill in for the missing half.
        Prefs::deleteKey("bestTime5");
        Prefs::deleteKey("stars5");
        c.store();
        EXPECT_FALSE(Records::read(5).present);
        EXPECT_EQ(Records::totalStars(), 0);
        // A time of 12.5 would lose to the stored 60 if the damaged record still counted. It is
        // accepted because such a record reads as absent.
        EXPECT_TRUE(Records::submit(5, 12.5f, 1));
        const Record r = Records::read(5);
        EXPECT_TRUE(r.present);
        EXPECT_FLOAT_EQ(r.bestTimeLeft, 12.5f);
        EXPECT_EQ(r.stars, 1);
    }
    // Eight damaged forms were read, some of them more than once, yet the level is reported a
    // single time.
    EXPECT_EQ(Log::countContaining("record of level 5 is damaged"), 1u);
}

}  // namespace
}  // namespace mud::game
