/*
 * Checks the path from AudioEngine::openDevice to real output under two SDL driver settings. One
 * test picks the disk driver, plays a looping constant tone, waits on the mixer's frame counter,
 * closes the device and counts the samples in the file; the other names a driver that does not
 * exist and counts log lines. Both set the environment before they reset and open the shared
 * engine, because SDL takes its driver from there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"

namespace mud {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The value is copied before setenv runs, since that call may invalidate the pointer
        // getenv returned. An unset variable is stored as nullopt, so it is later unset rather
        // than left empty.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Undoing in reverse means a name set twice ends with the value it had first.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// SDL's disk driver writes what the device would play to a file, as fast as the mixer runs.
TEST(AudioDevice, AnOpenDeviceMixesOnTheAudioThreadIntoTheOutput) {
    const fs::path file =
        fs::temp_directory_path() / ("mud_audio_disk_" + std::to_string(::getpid()) + ".raw");
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.string());
    env.set("SDL_DISKAUDIODELAY", "0");
    AudioEngine& audio = AudioEngine::get();
    audio.reset();

    ASSERT_TRUE(audio.openDevice());
    EXPECT_TRUE(audio.deviceOpen());
    auto tone = std::make_shared<const AudioClip>(Mixer::kRate, std::vector<float>(4410, 0.5f));
    const long before = audio.mixer().framesMixed();
    // The clip lasts 4410 frames, so it has to loop to still sound during the eight clip lengths
    // waited for below.
    int voice = audio.mixer().play(tone, {1.0f, 1.0f, true});
    // Bounded only so a broken device fails instead of hanging the suite.
    EXPECT_TRUE(audio.mixer().waitForFrames(before + 8 * 4410, 20.0));
    audio.mixer().stop(voice);
    audio.closeDevice();
    EXPECT_FALSE(audio.deviceOpen());

    std::ifstream in(file, std::ios::binary);
    std::vector<float> written;
    for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) written.push_back(s);
    fs::remove(file);
    const long loud = std::count_if(written.begin(), written.end(),
                                    [](float s) { return std::abs(s - 0.5f) < 1e-4f; });
    // More than one clip length at 0.5 proves the loop wrapped; silence around the tone is not
    // counted.
    EXPECT_GT(loud, 4410);
}

TEST(AudioDevice, WithNoUsableDeviceItSaysSoOnceAndKeepsTracking) {
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "no_such_driver");
    AudioEngine& audio = AudioEngine::get();
    audio.reset();
    const size_t since = Log::count();
    EXPECT_FALSE(audio.openDevice());
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_EQ(Log::countContaining("sounds are tracked silently", since), 1u);
}

}  // namespace
}  // namespace mud
