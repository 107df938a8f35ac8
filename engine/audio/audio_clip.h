#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mud {

// A decoded sound: mono float samples at the file's own rate.
class AudioClip {
public:
    AudioClip(int rate, std::vector<float> samples) : rate_(rate), samples_(std::move(samples)) {}

    int rate() const { return rate_; }
    const std::vector<float>& samples() const { return samples_; }
    size_t frames() const { return samples_.size(); }
    double length() const { return static_cast<double>(samples_.size()) / rate_; }

    // Reads a WAV file of any format SDL understands and mixes it down to mono. On failure
    // returns nullptr and says why in `error`.
    static std::shared_ptr<const AudioClip> load(const std::string& path, std::string& error);

private:
    int rate_;
    std::vector<float> samples_;
};

}  // namespace mud
