/*
 * Forwards the listener's pause and volume calls to the one AudioEngine and its mixer. The
 * component holds no state, so the settings apply to the whole process and can be used without a
 * listener in the scene.
 */
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"

namespace mud {

void AudioListener::describe(Schema<AudioListener>&) {}

bool AudioListener::pause() {
    return AudioEngine::get().mixer().pause();
}
void AudioListener::setPause(bool paused) {
    AudioEngine::get().mixer().setPause(paused);
}
float AudioListener::volume() {
    return AudioEngine::get().mixer().masterVolume();
}
void AudioListener::setVolume(float v) {
    AudioEngine::get().mixer().setMasterVolume(v);
}

float AudioListener::channelVolume(AudioSource::Channel c) {
    return AudioEngine::get().channelVolume(c);
}
void AudioListener::setChannelVolume(AudioSource::Channel c, float v) {
    AudioEngine::get().setChannelVolume(c, v);
}

}  // namespace mud
