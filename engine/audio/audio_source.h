#pragma once

#include <string>

#include "engine/core/registry.h"

namespace mud {

// A sound on a scene object. Clips are WAV files under content/audio/, named without the
// extension ("click", "engine_loop"). With no audio device, playback is tracked but silent.
class AudioSource : public Component {
public:
    // The player's two volume settings: music, and everything else.
    enum class Channel { Effects, Music };

    ~AudioSource() override;
    static void describe(Schema<AudioSource>& s);
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;  // "play on load"
    bool mute = false;
    Channel channel = Channel::Effects;

    // What the mixer plays at: volume within the channel's volume, 0 when muted.
    float effectiveVolume() const;

    // Starts the clip from the beginning, or resumes it after pause().
    void play();
    void stop();
    void pause();
    // False while paused by pause(); the global pause keeps it true.
    bool isPlaying() const;
    // Seconds into the clip. With no device it follows the frame clock, unscaled: sound plays
    // on while the game is frozen, as it would through a device.
    float playbackTime() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    int voice_ = -1;  // the mixer's voice, while playing or paused
    bool paused_ = false;
};

// One global flag that silences every source; and the listener's master volume.
class AudioListener : public Component {
public:
    static void describe(Schema<AudioListener>& s);
    static bool pause();
    static void setPause(bool paused);
    static float volume();
    static void setVolume(float v);
    // 0..1 for every source on the channel, 1 until set; sources on show follow at once.
    static float channelVolume(AudioSource::Channel c);
    static void setChannelVolume(AudioSource::Channel c, float v);
};

void registerAudioTypes();

}  // namespace mud
