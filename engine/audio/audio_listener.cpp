/*
 * Forwards pause and volume to the process's one mixer, so a change reaches every source whether
 * or not a listener exists.
 */
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"

namespace mud {

// Empty because the component holds no data of its own.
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

}  // namespace mud
