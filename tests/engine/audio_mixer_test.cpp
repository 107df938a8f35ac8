/*
 * Drives a Mixer by hand, with no device and no thread, so every result depends only on the frames
 * asked for. Voices are started with play, moved on either by mix, which also yields samples, or
 * by advance, which yields none, and then examined through position, isActive and activeVoices.
 * Constant clips make gain readable in the output, while ramps make the playback position
 * readable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

namespace mud {
namespace {

constexpr float kTol = 1e-5f;

std::shared_ptr<const AudioClip> constant(float value, size_t frames, int rate = Mixer::kRate) {
    return std::make_shared<const AudioClip>(rate, std::vector<float>(frames, value));
}

// Sample i reads i / frames: what comes out tells where each voice was.
std::shared_ptr<const AudioClip> ramp(size_t frames, int rate = Mixer::kRate) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i) / frames;
    return std::make_shared<const AudioClip>(rate, std::move(s));
}

// The buffer is filled with 123 first, so a sample that mix fails to write shows up as a wrong
// level instead of passing for silence.
std::vector<float> mixed(Mixer& m, int frames) {
    std::vector<float> out(frames, 123.0f);
    m.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, VolumeAndMasterVolumeScaleTheMixedSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> volumes;  // one voice of a constant 0.5 each
        float master;
        float expected;
    } cases[] = {
        {{1.0f}, 1.0f, 0.5f},
        {{0.5f}, 1.0f, 0.25f},
        {{1.0f}, 0.5f, 0.25f},
        {{0.5f}, 0.5f, 0.125f},
        {{0.0f}, 1.0f, 0.0f},
        {{3.0f}, 1.0f, 0.5f},  // clamped to 1
        {{nan}, 1.0f, 0.0f},
        {{1.0f}, nan, 0.0f},
        {{0.5f, 0.5f}, 1.0f, 0.5f},
        {{1.0f, 1.0f, 1.0f}, 1.0f, 1.0f},  // the sum is clipped, never wraps
    };
    // Each case gets a new mixer, so no voice or gain carries over. A row such as volume 0.5 with
    // master 0.5 gives 0.5 * 0.5 * 0.5 = 0.125.
    for (const Case& c : cases) {
        Mixer m;
        m.setMasterVolume(c.master);
        for (float v : c.volumes) m.play(constant(0.5f, 4096), {v, 1.0f, false});
        for (float s : mixed(m, 256))
            ASSERT_NEAR(s, c.expected, kTol) << c.volumes[0] << " x" << c.master;
    }
}

TEST(AudioMixer, AVolumeChangeRampsOverOneBlockInsteadOfStepping) {
    Mixer m;
    int v = m.play(constant(0.5f, 4096), {});
    // One block at full volume comes first, so the change below starts from a settled gain.
    mixed(m, 64);
    m.setParams(v, {0.0f, 1.0f, false});
    auto block = mixed(m, 64);
    EXPECT_NEAR(block.front(), 0.5f, kTol);
    for (size_t i = 1; i < block.size(); ++i) EXPECT_LT(block[i], block[i - 1]);
    // A straight ramp over 64 frames falls by 0.5 / 64 per frame and ends near 0.0078, under this
    // bound of about 0.0156. The next block must then be exactly zero.
    EXPECT_LT(block.back(), 0.5f / 32);
    for (float s : mixed(m, 64)) EXPECT_EQ(s, 0.0f);
}

TEST(AudioMixer, PitchAndClipRateSetHowFastAClipPlays) {
    struct Case {
        int clipRate;
        float pitch;
        int endsAfter;  // output frames for a 1000-frame clip
    } cases[] = {
        {Mixer::kRate, 1.0f, 1000},     {Mixer::kRate, 2.0f, 500}, {Mixer::kRate, 0.5f, 2000},
        {Mixer::kRate / 2, 1.0f, 2000},  // a 22050 Hz clip is stretched to the output rate
        {Mixer::kRate / 2, 2.0f, 1000},
    };
    for (const Case& c : cases) {
        Mixer m;
        int v = m.play(ramp(1000, c.clipRate), {1.0f, c.pitch, false});
        // Clip frames consumed per output frame. At half the output rate and pitch 1 the step is
        // 0.5, so output frame 300 reads clip frame 150, which holds 0.15.
        const double step = c.pitch * c.clipRate / Mixer::kRate;
        // Stops one frame short of the end, so the single frame mixed afterwards pins down exactly
        // when the voice is released.
        auto out = mixed(m, c.endsAfter - 1);
        for (int k = 0; k < c.endsAfter - 1; ++k) ASSERT_NEAR(out[k], k * step / 1000, 1e-4) << k;
        EXPECT_TRUE(m.isActive(v)) << c.pitch;
        mixed(m, 1);
        EXPECT_FALSE(m.isActive(v)) << c.pitch << " at " << c.clipRate;
        for (float s : mixed(m, 16)) EXPECT_EQ(s, 0.0f);
    }
}

TEST(AudioMixer, ALoopWrapsSeamlesslyAndAOneShotFreesItsVoice) {
    Mixer m;
    int loop = m.play(ramp(100), {1.0f, 1.0f, true});
    // 250 frames cross the end of the 100-frame clip twice and leave the voice at frame 50.
    auto out = mixed(m, 250);
    for (int k = 0; k < 250; ++k) ASSERT_NEAR(out[k], (k % 100) / 100.0f, kTol) << k;
    EXPECT_NEAR(m.position(loop), 50.0 / Mixer::kRate, 1e-9);

    int shot = m.play(ramp(100), {});
    mixed(m, 100);
    EXPECT_FALSE(m.isActive(shot));
    EXPECT_EQ(m.position(shot), 0.0);
    EXPECT_EQ(m.activeVoices(), 1);

    // Ids are never reused: stopping an old one leaves the newcomer in its slot alone.
    int next = m.play(ramp(100), {});
    m.stop(shot);
    EXPECT_TRUE(m.isActive(next));
}

TEST(AudioMixer, TheGlobalPauseOutputsSilenceAndHoldsEveryVoiceWhereItWas) {
    Mixer m;
    int v = m.play(ramp(1000), {});
    mixed(m, 10);
    m.setPause(true);
    for (float s : mixed(m, 64)) EXPECT_EQ(s, 0.0f);
    // A manual advance must be ignored as well: 0.01 s would otherwise move the voice 441 frames
    // past frame 10.
    m.advance(v, 0.01);
    EXPECT_NEAR(m.position(v), 10.0 / Mixer::kRate, 1e-9);
    EXPECT_TRUE(m.isActive(v));

    m.setPause(false);
    auto out = mixed(m, 5);
    // Frame 10 of 1000 is the first one not yet heard, so it reads 0.010 if nothing was skipped or
    // repeated.
    EXPECT_NEAR(out[0], 0.010f, kTol);
    EXPECT_NEAR(out[4], 0.014f, kTol);
}

TEST(AudioMixer, AdvanceTracksPlaybackWithoutOutput) {
    Mixer m;
    auto clip = constant(0.5f, Mixer::kRate / 2);  // half a second
    int shot = m.play(clip, {1.0f, 2.0f, false});
    int loop = m.play(clip, {1.0f, 1.0f, true});
    int held = m.play(clip, {});
    m.setPaused(held, true);

    m.advance(shot, 0.2);
    m.advance(loop, 0.2);
    m.advance(held, 0.2);
    // Position is measured in clip time, not elapsed time: 0.2 s at pitch 2 covers 0.4 s of the
    // clip.
    EXPECT_NEAR(m.position(shot), 0.4, 1e-9);
    EXPECT_NEAR(m.position(held), 0.0, 1e-9);

    // Another 0.05 s at pitch 2 brings the one-shot to exactly 0.5 s, its full length, which must
    // already count as ended. The loop reaches 0.2 + 0.4 = 0.6 s and wraps to 0.1 s.
    m.advance(shot, 0.05);
    m.advance(loop, 0.4);
    EXPECT_FALSE(m.isActive(shot));
    EXPECT_NEAR(m.position(loop), 0.1, 1e-9);
    EXPECT_TRUE(m.isActive(held));
}

TEST(AudioMixer, WhenEveryVoiceIsBusyNewSoundsAreDroppedWithOneLine) {
    Log::clear();
    Mixer m;
    auto clip = constant(0.01f, 100);
    // Nothing is mixed or advanced here, so even these short clips keep their voices occupied.
    for (int i = 0; i < Mixer::kMaxVoices; ++i) ASSERT_GE(m.play(clip, {}), 0);
    EXPECT_EQ(m.play(clip, {}), -1);
    EXPECT_EQ(m.play(clip, {}), -1);
    EXPECT_EQ(Log::countContaining("voices are busy"), 1u);
    EXPECT_EQ(m.play(nullptr, {}), -1);
}

}  // namespace
}  // namespace mud
