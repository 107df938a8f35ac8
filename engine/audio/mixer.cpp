/*
 * Keeps a fixed set of voices and sums them into mono float blocks. Callers hold integer ids,
 * looked up under the mutex on each call, because mix may run on the audio thread and end a voice
 * between two calls. Both mix and advance move a voice through step, which loops it or frees its
 * slot. A voice should be driven by one of the two, or it runs too fast.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/log.h"

namespace mud {
namespace {

// NaN reads as `lo`, so a bad value from a scene file mutes rather than poisons the mix.
float clampOrLow(float v, float lo, float hi) {
    // The comparison is false for NaN, which selects lo; std::clamp would let NaN through.
    return v >= lo ? std::min(v, hi) : lo;
}

Mixer::Params sanitized(Mixer::Params p) {
    p.volume = clampOrLow(p.volume, 0.0f, 1.0f);
    p.pitch = clampOrLow(p.pitch, 0.0f, Mixer::kMaxPitch);
    return p;
}

}  // namespace

int Mixer::play(std::shared_ptr<const AudioClip> clip, Params params) {
    // An empty clip has no sample to read and would make step divide by a length of zero.
    if (!clip || clip->frames() == 0) return -1;
    std::lock_guard lock(mutex_);
    auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id < 0; });
    if (free == voices_.end()) {
        if (!reportedFull_) {
            Log::warning("audio: all " + std::to_string(kMaxVoices) +
                         " voices are busy; new sounds are dropped until one ends");
            reportedFull_ = true;
        }
        return -1;
    }
    // A free slot ends the busy spell, so the next time all voices are taken it is reported again.
    reportedFull_ = false;
    // Ids go up and wrap to 0, since negative ones mark free slots. A stale id therefore does not
    // match the next sound in the same slot until the count comes round again.
    nextId_ = nextId_ == std::numeric_limits<int>::max() ? 0 : nextId_ + 1;
    // Cleaned first because the starting gain is computed from it. The gain starts at its target,
    // so a new sound does not fade in.
    params = sanitized(params);
    *free = Voice{nextId_, std::move(clip), params, false, 0, params.volume * master_};
    return nextId_;
}

// Takes no lock: callers hold the mutex and must drop the pointer before releasing it.
Mixer::Voice* Mixer::find(int voice) {
    if (voice < 0) return nullptr;
    for (Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

const Mixer::Voice* Mixer::find(int voice) const {
    return const_cast<Mixer*>(this)->find(voice);
}

void Mixer::stop(int voice) {
    std::lock_guard lock(mutex_);
    // An empty Voice frees the slot and lets go of the clip. An id that has already ended is
    // ignored.
    if (Voice* v = find(voice)) *v = Voice{};
}

void Mixer::stopAll() {
    std::lock_guard lock(mutex_);
    voices_.fill(Voice{});
}

void Mixer::setParams(int voice, Params params) {
    std::lock_guard lock(mutex_);
    // The gain is left alone, so mix can glide to the new volume.
    if (Voice* v = find(voice)) v->params = sanitized(params);
}

void Mixer::setPaused(int voice, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(voice)) v->paused = paused;
}

bool Mixer::isActive(int voice) const {
    std::lock_guard lock(mutex_);
    // True for paused voices as well, which keep their slot.
    return find(voice) != nullptr;
}

double Mixer::position(int voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(voice);
    // Positions are in clip frames: 22050 at a rate of 44100 is 0.5 s.
    return v ? v->position / v->clip->rate() : 0.0;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id >= 0; }));
}

void Mixer::setPause(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool Mixer::pause() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void Mixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = clampOrLow(volume, 0.0f, 1.0f);
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void Mixer::step(Voice& v, double frames) {
    v.position += frames;
    const double length = static_cast<double>(v.clip->frames());
    if (v.position < length) return;
    if (v.params.loop) {
        // The remainder keeps the overshoot, so loops stay in time: with a length of 1000,
        // position 1003 becomes 3.
        v.position = std::fmod(v.position, length);
    } else {
        v = Voice{};
    }
}

void Mixer::advance(int voice, double seconds) {
    std::lock_guard lock(mutex_);
    Voice* v = find(voice);
    // Written as !(seconds > 0) so that NaN is turned away along with zero and negative times.
    if (!v || v->paused || paused_ || !(seconds > 0)) return;
    step(*v, seconds * v->clip->rate() * v->params.pitch);
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    {
        std::lock_guard lock(mutex_);
        // Counted during a pause too, so waitForFrames still makes progress.
        framesMixed_ += frames;
        if (!paused_) {
            for (Voice& v : voices_) {
                if (v.id < 0 || v.paused) continue;
                // A volume change ramps over the block instead of stepping: no click.
                const float target = v.params.volume * master_;
                const float ramp = (target - v.gain) / static_cast<float>(frames);
                const std::vector<float>& s = v.clip->samples();
                const size_t n = s.size();
                // Clip frames per output frame: a clip at half of kRate with pitch 1 moves by 0.5,
                // so every second output falls between two samples.
                const double rate = v.params.pitch * v.clip->rate() / kRate;
                // step may free the voice and its clip, so the id is tested again before each
                // sample is read.
                for (int f = 0; f < frames && v.id >= 0; ++f) {
                    const size_t i = static_cast<size_t>(v.position);
                    const float frac = static_cast<float>(v.position - static_cast<double>(i));
                    // After the last sample a loop blends into its first one, and other clips
                    // blend into silence.
                    const float next = i + 1 < n ? s[i + 1] : (v.params.loop ? s[0] : 0.0f);
                    out[f] +=
                        (v.gain + ramp * static_cast<float>(f)) * (s[i] + (next - s[i]) * frac);
                    step(v, rate);
                }
                // A voice that ended has been reset, and its free slot must stay untouched.
                if (v.id >= 0) v.gain = target;
            }
        }
        // Several loud voices can add up beyond full scale: 0.8 + 0.7 is limited to 1.
        for (int f = 0; f < frames; ++f) out[f] = std::clamp(out[f], -1.0f, 1.0f);
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    mixed_.notify_all();
}

long Mixer::framesMixed() const {
    std::lock_guard lock(mutex_);
    return framesMixed_;
}

bool Mixer::waitForFrames(long frames, double timeoutSeconds) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting and after each wake-up; the result is false only if
    // it still fails at the timeout.
    return mixed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return framesMixed_ >= frames; });
}

}  // namespace mud
