#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"

namespace mud {

// The process's one mixer, its output device and the clip cache. Headless runs never open a
// device: sources then move their voices on with the frame clock, and nothing is heard.
class AudioEngine {
public:
    static AudioEngine& get();

    // Windowed runs: opens the default output and mixes into it on SDL's audio thread. With
    // no usable device it logs one line, returns false and playback stays tracked only.
    bool openDevice();
    void closeDevice();
    bool deviceOpen() const { return device_ != 0; }
    // Stops the device's output and starts it again (the page hidden and shown); the mix is
    // unchanged.
    void pauseDevice(bool paused);

    Mixer& mixer() { return mixer_; }

    // The volume settings' gains, by AudioSource::Channel; a value out of 0..1 is clamped,
    // a NaN reads as 1.
    float channelVolume(int channel) const;
    void setChannelVolume(int channel, float v);
    template <class C>
    float channelVolume(C channel) const {
        return channelVolume(static_cast<int>(channel));
    }
    template <class C>
    void setChannelVolume(C channel, float v) {
        setChannelVolume(static_cast<int>(channel), v);
    }

    // content/audio/NAME.wav, loaded once. nullptr when it cannot be read; each name that
    // fails is logged once.
    std::shared_ptr<const AudioClip> clip(std::string_view name);

    // Tests: stops every voice, forgets loaded clips and reported names, lifts the pause and
    // sets the master and channel volumes back to 1.
    void reset();

private:
    AudioEngine() = default;

    Mixer mixer_;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;  // by path
    std::set<std::string, std::less<>> badNames_;
    unsigned device_ = 0;
    float channels_[2] = {1.0f, 1.0f};
};

}  // namespace mud
