/*
 * Checks the game's sound files twice over, first as raw WAV headers on disk and then as clips
 * decoded by the audio engine. The table of names drives both halves, and its loop flag adds a
 * test of the wrap point. The content directory has to be set before a clip is requested, and the
 * engine is reset before and after so that no state carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/audio_engine.h"
#include "engine/core/scene_manager.h"

namespace mud {
namespace {

namespace fs = std::filesystem;

struct GameClip {
    const char* name;
    bool loop;
};
constexpr GameClip kClips[] = {
    {"click", false},    {"engine_loop", true}, {"music_loop", true},  {"wind_loop", true},
    {"rain_loop", true}, {"siren", true},       {"water_spray", true}, {"fire_crackle", true},
    {"sheep", false},    {"stone_fall", false}, {"birds", false},      {"coin", false},
    {"horn", false},     {"gunshot", false},    {"explosion", false},  {"success", false},
    {"fail", false},     {"skid_loop", true},   {"splash", false},
};

// Joins up to four bytes, lowest first: 22050 is stored as 22 56 00 00 in hex and comes back as
// 0x5622.
uint32_t readLE(std::ifstream& in, std::streamoff at, int bytes) {
    in.seekg(at);
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in.get())) << (8 * b);
    return v;
}

// The committed clips: the game names them, so each must be there, small and audible; a
// loop must not click where it wraps.
TEST(AudioClips, EveryGameClipIsAShortAudibleMonoWave) {
    SceneManager::setContentDir(MUD_CONTENT_DIR);
    AudioEngine::get().reset();
    uintmax_t total = 0;
    for (const GameClip& c : kClips) {
        const fs::path path = fs::path(MUD_CONTENT_DIR) / "audio" / (std::string(c.name) + ".wav");
        ASSERT_TRUE(fs::exists(path)) << path;
        total += fs::file_size(path);
        std::ifstream in(path, std::ios::binary);
        // These fixed offsets hold for a file whose format chunk directly follows the RIFF header.
        EXPECT_EQ(readLE(in, 22, 2), 1u) << c.name << ": channels";
        EXPECT_EQ(readLE(in, 24, 4), 22050u) << c.name << ": rate";
        EXPECT_EQ(readLE(in, 34, 2), 16u) << c.name << ": bits";

        auto clip = AudioEngine::get().clip(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_GT(clip->length(), 0.04) << c.name;
        EXPECT_LE(clip->length(), 12.0) << c.name;
        const auto& s = clip->samples();
        float peak = 0, jump = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(s[i]));
            if (i) jump = std::max(jump, std::abs(s[i] - s[i - 1]));
        }
        EXPECT_GT(peak, 0.3f) << c.name;
        if (c.loop) {
            // The step from the last sample back to the first may be no larger than the largest
            // step inside the clip.
            EXPECT_LE(std::abs(s.front() - s.back()), jump) << c.name << " clicks at the seam";
        }
    }
    EXPECT_GE(AudioEngine::get().clip("music_loop")->length(), 8.0);
    // At 44100 bytes per second this allows about 68 seconds for all clips together.
    EXPECT_LT(total, 3'000'000u);
    AudioEngine::get().reset();
}

}  // namespace
}  // namespace mud
