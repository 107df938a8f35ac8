#pragma once

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/audio/audio_clip.h"

namespace mud {

// Software mixing of up to kMaxVoices clips into one mono float stream at kRate. Voices are
// addressed by id; an id that has ended or was stopped is simply no longer active. Every call
// is safe from the main thread while the audio thread mixes.
class Mixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kMaxVoices = 64;
    static constexpr float kMaxPitch = 4.0f;

    struct Params {
        float volume = 1.0f;  // 0..1
        float pitch = 1.0f;   // playback speed, 0..kMaxPitch
        bool loop = false;
    };

    // Starts a clip from its beginning; -1 when every voice is busy.
    int play(std::shared_ptr<const AudioClip> clip, Params params);
    void stop(int voice);
    void stopAll();
    void setParams(int voice, Params params);
    void setPaused(int voice, bool paused);
    // Playing or paused: false once the voice ended or was stopped.
    bool isActive(int voice) const;
    // Seconds into the clip; 0 when not active.
    double position(int voice) const;
    int activeVoices() const;

    // The global pause: silence out, and no voice moves on until it is lifted.
    void setPause(bool paused);
    bool pause() const;
    void setMasterVolume(float volume);
    float masterVolume() const;

    // Tracking without a device: moves one voice on by `seconds` of playback.
    void advance(int voice, double seconds);
    // Writes `frames` samples (overwriting `out`) and moves every voice on.
    void mix(float* out, int frames);

    // Samples mixed so far, and a wait for the audio thread to reach a count (device tests).
    long framesMixed() const;
    bool waitForFrames(long frames, double timeoutSeconds) const;

private:
    struct Voice {
        int id = -1;  // -1: free
        std::shared_ptr<const AudioClip> clip;
        Params params;
        bool paused = false;
        double position = 0;  // in clip frames
        float gain = 0;       // applied at the end of the last mix; ramps towards the target
    };
    Voice* find(int voice);
    const Voice* find(int voice) const;
    // Moves a voice on by `frames` clip frames; frees it when a one-shot runs out.
    static void step(Voice& v, double frames);

    mutable std::mutex mutex_;
    mutable std::condition_variable mixed_;
    std::array<Voice, kMaxVoices> voices_;
    int nextId_ = 0;
    bool paused_ = false;
    float master_ = 1.0f;
    long framesMixed_ = 0;
    bool reportedFull_ = false;
};

}  // namespace mud
