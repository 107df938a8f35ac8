/*
 * Turns a WAV file into mono float samples in three steps: check the file, let SDL read it, then
 * pass the bytes through an SDL audio stream that converts them. Each failure fills in the error
 * text and returns nullptr.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <filesystem>
#include <string>

#include "engine/core/scene_loader.h"

namespace mud {

std::shared_ptr<const AudioClip> AudioClip::load(const std::string& path, std::string& error) {
    // A regular file of bounded size: a clip's path may name a device or a FIFO.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > SceneLoader::kMaxFileBytes || ec) {
        error = "not a regular file of at most " +
                std::to_string(SceneLoader::kMaxFileBytes >> 20) + " MiB";
        return nullptr;
    }
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav, &data, &bytes)) {
        error = SDL_GetError();
        return nullptr;
    }
    std::vector<float> samples;
    // The rate is the same on both sides, so only the sample format and the channel count change.
    SDL_AudioStream* stream =
        SDL_NewAudioStream(wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1, wav.freq);
    bool ok = stream && SDL_AudioStreamPut(stream, data, static_cast<int>(bytes)) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        // The stream counts bytes: 4000 available bytes make 1000 samples.
        samples.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
        const int want = static_cast<int>(samples.size() * sizeof(float));
        ok = SDL_AudioStreamGet(stream, samples.data(), want) == want;
    }
    // Read before the cleanup calls below, which could replace SDL's last error.
    if (!ok) error = SDL_GetError();
    if (stream) SDL_FreeAudioStream(stream);
    SDL_FreeWAV(data);
    if (!ok) return nullptr;
    if (samples.empty()) {
        error = "no samples";
        return nullptr;
    }
    return std::make_shared<const AudioClip>(wav.freq, std::move(samples));
}

}  // namespace mud
