#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace mud {
namespace {

Mixer& mixer() {
    return AudioEngine::get().mixer();
}

Mixer::Params paramsOf(const AudioSource& s) {
    return {s.effectiveVolume(), s.pitch, s.loop};
}

}  // namespace

AudioSource::~AudioSource() {
    if (voice_ >= 0) mixer().stop(voice_);
}

void AudioSource::describe(Schema<AudioSource>& s) {
    s.field("clip", &AudioSource::clip);
    s.field("volume", &AudioSource::volume);
    s.field("pitch", &AudioSource::pitch);
    s.field("loop", &AudioSource::loop);
    s.field("playOnAwake", &AudioSource::playOnAwake);
    s.field("mute", &AudioSource::mute);
    s.field("channel", &AudioSource::channel,
            {{"Effects", Channel::Effects}, {"Music", Channel::Music}});
    s.method("play", &AudioSource::play);
    s.method("stop", &AudioSource::stop);
    s.method("pause", &AudioSource::pause);
}

float AudioSource::effectiveVolume() const {
    if (mute || !(volume > 0)) return 0.0f;
    return std::min(volume, 1.0f) * AudioListener::channelVolume(channel);
}

void AudioSource::play() {
    // A source on its way out (a second copy of a surviving music object) stays silent.
    if (isDestroyed() || gameObject().isDestroyed()) return;
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource on '" + gameObject().path() + "' is disabled: not played");
        return;
    }
    if (paused_ && mixer().isActive(voice_)) {
        mixer().setPaused(voice_, false);
        paused_ = false;
        return;
    }
    stop();
    if (clip.empty()) {
        logUnset("clip");
        return;
    }
    if (auto c = AudioEngine::get().clip(clip))
        voice_ = mixer().play(std::move(c), paramsOf(*this));
}

void AudioSource::stop() {
    if (voice_ >= 0) mixer().stop(voice_);
    voice_ = -1;
    paused_ = false;
}

void AudioSource::pause() {
    if (!isPlaying()) return;
    mixer().setPaused(voice_, true);
    paused_ = true;
}

bool AudioSource::isPlaying() const {
    return voice_ >= 0 && !paused_ && mixer().isActive(voice_);
}

float AudioSource::playbackTime() const {
    return voice_ >= 0 ? static_cast<float>(mixer().position(voice_)) : 0.0f;
}

// Loading here, not at the first play, keeps file reads out of gameplay frames and reports a
// missing clip when the scene loads.
void AudioSource::awake() {
    if (!clip.empty()) AudioEngine::get().clip(clip);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::onDestroy() {
    stop();
}

void AudioSource::update() {
    if (voice_ < 0) return;
    if (!mixer().isActive(voice_)) {
        voice_ = -1;
        paused_ = false;
        return;
    }
    mixer().setParams(voice_, paramsOf(*this));
    // Sound runs in real time, as a device would play it: a frozen game (time scale 0) does
    // not stop the music.
    if (!AudioEngine::get().deviceOpen()) mixer().advance(voice_, Time::unscaledDeltaTime());
}

void registerAudioTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::get().add<AudioSource>("AudioSource");
    Registry::get().add<AudioListener>("AudioListener");
}

}  // namespace mud
