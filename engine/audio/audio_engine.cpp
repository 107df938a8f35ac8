/*
 * Owns the mixer, the output device that pulls sound from it, and the cache of loaded clips. SDL's
 * audio thread enters only through mixCallback and touches nothing but the mixer, which does its
 * own locking; the clip cache and the channel gains have no lock, so they must stay with one
 * thread.
 */
#include "engine/audio/audio_engine.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace mud {
namespace {

// Clip names come from scene files: keep them inside content/audio.
bool validClipName(std::string_view name) {
    // A dot is not in the allowed set either, so "ui/click" passes while "../click" fails.
    if (name.empty() || name.front() == '/') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '/';
    });
}

void mixCallback(void* mixer, Uint8* stream, int bytes) {
    static_cast<Mixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                    bytes / static_cast<int>(sizeof(float)));
}

}  // namespace

AudioEngine& AudioEngine::get() {
    // Never destroyed: components that outlive static destruction may still stop voices.
    static AudioEngine* engine = new AudioEngine();
    return *engine;
}

bool AudioEngine::openDevice() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); sounds are tracked silently");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = mixCallback;
    want.userdata = &mixer_;
    // No allowed changes: SDL converts our mono float stream to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
        Log::warning(std::string("audio: cannot open the sound device (") + SDL_GetError() +
                     "); sounds are tracked silently");
        // Undoes the SDL_InitSubSystem above, so that a later openDevice starts afresh.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; the callback does not run until this call.
    SDL_PauseAudioDevice(device_, 0);
    Log::info(std::string("audio: playing through ") + SDL_GetCurrentAudioDriver());
    return true;
}

// device_ stays set, so sources do not move their voices on by the frame clock meanwhile: with the
// callback stopped, playback holds its place.
void AudioEngine::pauseDevice(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioEngine::closeDevice() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // From here deviceOpen() is false, and AudioSource::update takes over moving the voices on.
    device_ = 0;
}

std::shared_ptr<const AudioClip> AudioEngine::clip(std::string_view name) {
    if (!validClipName(name)) {
        // emplace reports an insertion only the first time, so a bad name asked for again is not
        // logged again.
        if (badNames_.emplace(name).second) {
            Log::error("audio: '" + std::string(name) +
                       "' is not a clip name (letters, digits, '_', '-' and '/' only)");
        }
        return nullptr;
    }
    const std::string path = SceneManager::contentDir() + "/audio/" + std::string(name) + ".wav";
    if (auto found = clips_.find(path); found != clips_.end()) return found->second;
    std::string error;
    auto loaded = AudioClip::load(path, error);
    if (!loaded) Log::error("audio: cannot load clip '" + std::string(name) + "': " + error);
    // A failed load is stored as nullptr too: later requests neither read the disk nor log again
    // until reset() clears the cache.
    clips_.emplace(path, loaded);
    return loaded;
}

float AudioEngine::channelVolume(int channel) const {
    return channel >= 0 && channel < 2 ? channels_[channel] : 1.0f;
}

void AudioEngine::setChannelVolume(int channel, float v) {
    if (channel < 0 || channel >= 2) return;
    // std::clamp would hand a NaN back unchanged, hence the separate test.
    channels_[channel] = std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);
}

void AudioEngine::reset() {
    mixer_.stopAll();
    mixer_.setPause(false);
    mixer_.setMasterVolume(1.0f);
    channels_[0] = channels_[1] = 1.0f;
    clips_.clear();
    badNames_.clear();
}

}  // namespace mud
