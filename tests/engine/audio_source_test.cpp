/*
 * Tests audio sources in a loaded scene without opening a sound device. The suite writes a
 * temporary content directory with a generated beep, a broken file and a scene; each test then
 * loads that scene into a reset engine. Stepping the world moves playback on, and sound levels are
 * read by pulling blocks straight from the mixer. Pulling blocks moves playback on as well, which
 * the time checks have to allow for.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/process_state.h"

namespace mud {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;

// Half a second of a constant 0.5 at 22050 Hz: levels in the mix are easy to read.
void writeBeep(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // 11025 samples at 22050 Hz last 0.5 s, which is 30 frames of the test's step. The time checks
    // below depend on this length.
    const uint32_t frames = 11025;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 byte header: 36 header bytes plus 22050 data bytes make
    // 22086.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second: 22050 samples of 2 bytes each. The block size of 2 that follows is one
    // mono sample.
    u32(44100);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    // 16384 of 32768 is the 0.5 that the level checks build on.
    for (uint32_t i = 0; i < frames; ++i) u16(16384);
}

// One source for each way of starting: two play at load, one waits for a call, and one would play
// on awake but sits on an inactive object.
constexpr const char* kScene = R"({ "objects": [
  { "name": "Shot", "components": [ { "type": "AudioSource", "clip": "beep", "playOnAwake": true } ] },
  { "name": "Loop", "components": [ { "type": "AudioSource", "clip": "beep", "loop": true, "playOnAwake": true } ] },
  { "name": "Quiet", "components": [ { "type": "AudioSource", "clip": "beep" } ] },
  { "name": "Later", "active": false, "components": [ { "type": "AudioSource", "clip": "beep", "playOnAwake": true } ] }
] })";

class AudioSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir() = fs::temp_directory_path() / ("mud_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir() / "audio");
        fs::create_directories(dir() / "scenes");
        writeBeep(dir() / "audio/beep.wav");
        std::ofstream(dir() / "audio/broken.wav") << "RIFF nonsense, not a wave file";
        std::ofstream(dir() / "scenes/AudioScene.json") << kScene;
    }
    static void TearDownTestSuite() { fs::remove_all(dir()); }
    // Returns a reference to a function-local static, so the suite setup can assign the path and
    // the tests read the same one.
    static fs::path& dir() {
        static fs::path d;
        return d;
    }

    void SetUp() override {
        test::resetEngine();
        AudioEngine::get().reset();
        SceneManager::setContentDir(dir().string());
        ASSERT_EQ(SceneManager::loadNow("AudioScene"), "");
    }
    void TearDown() override {
        // The world goes first, so that the sources are gone before the engine they play through
        // is reset.
        World::get().reset();
        AudioEngine::get().reset();
    }

    static AudioSource& source(const char* path) {
        return *World::get().find(path)->getComponent<AudioSource>();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    // What the device would hear next (the headless mixer is only read, never opened).
    static float level() {
        // One call pulls two blocks of 256 samples and so moves playing voices on by 512 samples.
        // The last sample is returned, as far as possible from any ramp.
        std::vector<float> block(256);
        AudioEngine::get().mixer().mix(block.data(), 256);  // first block may ramp
        AudioEngine::get().mixer().mix(block.data(), 256);
        return block.back();
    }
};

TEST_F(AudioSourceTest, PlayOnAwakeStartsAtLoadAndAOneShotEndsAfterItsLengthWhileALoopGoesOn) {
    EXPECT_TRUE(source("Shot").isPlaying());
    EXPECT_TRUE(source("Loop").isPlaying());
    EXPECT_FALSE(source("Quiet").isPlaying());
    EXPECT_FALSE(source("Later").isPlaying());

    // 29 frames are about 0.483 s, just short of the clip's end. Two more make 0.517 s, so the
    // one-shot has ended and the loop is about 0.017 s into its second pass.
    frames(29);
    EXPECT_TRUE(source("Shot").isPlaying());
    EXPECT_NEAR(source("Shot").playbackTime(), 29 * kDt, 1e-4);
    frames(2);
    EXPECT_FALSE(source("Shot").isPlaying());
    EXPECT_EQ(source("Shot").playbackTime(), 0.0f);
    EXPECT_TRUE(source("Loop").isPlaying());
    EXPECT_NEAR(source("Loop").playbackTime(), 31 * kDt - 0.5f, 1e-4);

    World::get().find("Later")->setActive(true);
    EXPECT_TRUE(source("Later").isPlaying());
}

TEST_F(AudioSourceTest, SoundKeepsTimeWhileTheGameIsFrozen) {
    // Game time stands still from here, yet the same 31 frames must end the one-shot and wrap the
    // loop.
    Time::setTimeScale(0);
    frames(31);
    EXPECT_FALSE(source("Shot").isPlaying());
    EXPECT_NEAR(source("Loop").playbackTime(), 31 * kDt - 0.5f, 1e-4);
}

TEST_F(AudioSourceTest, VolumeMuteAndPitchChangesTakeEffectWhilePlaying) {
    // Silenced so that the level comes from the loop alone: 0.5 times its volume, or 0 when muted.
    source("Shot").stop();
    AudioSource& s = source("Loop");
    struct Case {
        float volume;
        bool mute;
        float expected;
    } cases[] = {
        {1.0f, false, 0.5f}, {0.5f, false, 0.25f}, {0.5f, true, 0.0f}, {0.2f, false, 0.1f}};
    for (const Case& c : cases) {
        s.volume = c.volume;
        s.mute = c.mute;
        // The changed fields are given a frame to reach the mixer before the level is read.
        frames(1);
        EXPECT_NEAR(level(), c.expected, 1e-4) << c.volume << (c.mute ? " muted" : "");
    }

    const float before = s.playbackTime();
    s.pitch = 2.0f;
    frames(6);
    // Six frames are 0.1 s, so double pitch covers 0.2 s of the clip. The plain difference works
    // because both readings fall within the same pass of the loop.
    EXPECT_NEAR(s.playbackTime() - before, 0.2f, 1e-3);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndPlayResumesFromIt) {
    AudioSource& s = source("Shot");
    frames(6);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    // A full second, twice the clip's length: if the pause leaked any time, the source would run
    // out or move.
    frames(60);
    EXPECT_NEAR(s.playbackTime(), 0.1f, 1e-4);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    frames(6);
    EXPECT_NEAR(s.playbackTime(), 0.2f, 1e-4);

    s.play();  // while playing: from the top
    EXPECT_EQ(s.playbackTime(), 0.0f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, DisablingOrDestroyingASourceStopsItsVoice) {
    Mixer& m = AudioEngine::get().mixer();
    // The two sources that play at load; the counts below go down from here.
    ASSERT_EQ(m.activeVoices(), 2);
    AudioSource& loop = source("Loop");
    loop.setEnabled(false);
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_EQ(m.activeVoices(), 1);

    size_t since = Log::count();
    loop.play();
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_TRUE(Log::contains("AudioSource on 'Loop' is disabled", since));

    loop.setEnabled(true);  // plays on enable again, from the top
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_EQ(loop.playbackTime(), 0.0f);

    destroy(World::get().find("Shot"));
    World::get().find("Loop")->setActive(false);
    // The destroyed source and the deactivated one are counted after a frame has run.
    frames(1);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST_F(AudioSourceTest, TheGlobalPauseSilencesEverySourceAndKeepsItsPlace) {
    frames(6);
    AudioListener::setPause(true);
    frames(60);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_TRUE(source("Shot").isPlaying());  // a one-shot does not run out while paused
    EXPECT_NEAR(source("Shot").playbackTime(), 0.1f, 1e-4);
    EXPECT_EQ(level(), 0.0f);

    AudioListener::setPause(false);
    EXPECT_NEAR(level(), 1.0f, 1e-4);  // two sources at 0.5
    AudioListener::setVolume(0.5f);
    EXPECT_NEAR(level(), 0.5f, 1e-4);
    frames(6);
    // Twelve unpaused frames make 0.2 s. The two level readings since the pause ended add 2 x 512
    // = 1024 samples; the reading taken during the pause adds nothing.
    EXPECT_NEAR(source("Loop").playbackTime(), 0.2f + 1024.0f / Mixer::kRate, 1e-3);
}

TEST_F(AudioSourceTest, AClipThatCannotBePlayedLogsOnceAndPlaysNothing) {
    struct Case {
        const char* clip;
        const char* logged;
    } cases[] = {
        {"missing", "cannot load clip 'missing'"},
        {"broken", "cannot load clip 'broken'"},
        {"../scenes/AudioScene", "'../scenes/AudioScene' is not a clip name"},
        {"", "AudioSource.clip is not set"},
    };
    for (const Case& c : cases) {
        // Messages are counted from this point, so those of earlier cases do not interfere.
        size_t since = Log::count();
        GameObject* o = World::get().createObject("Bad" + std::to_string(&c - cases));
        auto& s = o->addComponent<AudioSource>();
        s.clip = c.clip;
        s.play();
        s.play();
        EXPECT_FALSE(s.isPlaying()) << c.clip;
        frames(1);
        const size_t expected = *c.clip ? 1 : 2;  // an unset field is reported at each use
        EXPECT_EQ(Log::countContaining(c.logged, since), expected) << c.clip;
        // The total must match as well, which rules out any further message from the second call
        // or from the frame.
        EXPECT_EQ(Log::count() - since, expected) << c.clip;
    }
    // The failures must leave a source that was already playing alone.
    EXPECT_TRUE(source("Loop").isPlaying());
}

}  // namespace
}  // namespace mud
