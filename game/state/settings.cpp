/*
 * Carries the player's settings from the preferences store to the audio, driving controls and
 * rendering. A pass over the table reads each stored value raw, compares it with the raw value of
 * the last pass and, where they differ, validates it and pushes it to the engine. set writes the
 * store and then runs the same pass, while get reads and validates the store directly, without
 * logging or pushing.
 */
#include "game/state/settings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_quality.h"
#include "engine/vehicle/mobile_controls.h"

namespace mud::game {

namespace {

// Entries stand in the order of the Setting enum, because info uses the enum's number as the
// index.
constexpr std::array<SettingInfo, 8> kTable{{
    {Setting::MusicVolume, "musicVolume", false, 100, 0, 100},
    {Setting::EffectsVolume, "effectsVolume", false, 100, 0, 100},
    {Setting::ControlMode, "controlMode", false, 0, 0, 2},
    {Setting::ControlsMirrored, "controlsMirrored", false, 0, 0, 1},
    {Setting::SteerSensitivity, "steerSensitivity", true, 1.0, MobileControls::kMinSensitivity,
     MobileControls::kMaxSensitivity},
    {Setting::AutoThrottle, "autoThrottle", false, 0, 0, 1},
    {Setting::GraphicsQuality, "graphicsQuality", false, 2, 0, 2},
    {Setting::Vibration, "vibration", false, 1, 0, 1},
}};

constexpr int kIntWrongType = INT_MIN;  // no stored int is this: Prefs clamps to int's range
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// What the store holds for a setting, as read: absent, or a raw number (NaN for a float
// setting holding another type, kIntWrongType for an int one).
struct Raw {
    bool present = false;
    double value = 0;
    bool operator==(const Raw& o) const {
        // Bit for bit, so that a NaN read twice counts as unchanged.
        return present == o.present && std::memcmp(&value, &o.value, sizeof value) == 0;
    }
};

// What the last pass saw and pushed. Comparing raw values rather than validated ones means a bad
// value is logged when it appears, not again every frame.
struct State {
    bool applied = false;
    std::array<Raw, kTable.size()> raw{};
    std::array<double, kTable.size()> value{};
};

State& state() {
    static State s;
    return s;
}

Raw readRaw(const SettingInfo& s) {
    Raw r;
    r.present = Prefs::hasKey(s.key);
    if (!r.present) return r;
    if (s.isFloat) {
        r.value = Prefs::getFloat(s.key, static_cast<float>(kNaN));
    } else {
        r.value = Prefs::getInt(s.key, kIntWrongType);
    }
    return r;
}

// A value of another type has had its log line from the store already.
bool wrongType(const SettingInfo& s, const Raw& r) {
    if (!s.isFloat) return r.value == kIntWrongType;
    // NaN alone does not settle it: a stored float can itself be NaN. Only the entry's type tells
    // the two apart.
    if (!std::isnan(r.value)) return false;
    for (const Prefs::Entry& e : Prefs::entries()) {
        if (e.key == s.key)
            return e.type != Prefs::Entry::Type::Float && e.type != Prefs::Entry::Type::Int;
    }
    return false;
}

// A value outside the range gives the default, not the nearest bound: a stored musicVolume of -5
// reads as 100, not 0. The bounds themselves are valid.
double validate(const SettingInfo& s, const Raw& r, bool report) {
    if (!r.present) return s.defaultValue;
    const bool ok = !wrongType(s, r) && std::isfinite(r.value) && r.value >= s.minValue &&
                    r.value <= s.maxValue;
    if (ok) return r.value;
    if (report && !wrongType(s, r)) {
        std::ostringstream line;
        line << "setting \"" << s.key << "\" holds " << r.value << ", outside " << s.minValue
             << ".." << s.maxValue << "; using " << s.defaultValue;
        Log::warning(line.str());
    }
    return s.defaultValue;
}

MobileControls::Mode controlModeOf(double v) {
    return v == 1   ? MobileControls::Mode::TouchButtons
           : v == 2 ? MobileControls::Mode::Tilt
                    : MobileControls::Mode::SteeringWheel;
}

// Expects a validated value: the cast to RenderQuality::Level relies on the table's range of 0 to
// 2. Volumes turn from percent into a factor, so 40 becomes 0.4.
void push(Setting s, double v) {
    switch (s) {
        case Setting::MusicVolume:
            AudioListener::setChannelVolume(AudioSource::Channel::Music, float(v / 100.0));
            break;
        case Setting::EffectsVolume:
            AudioListener::setChannelVolume(AudioSource::Channel::Effects, float(v / 100.0));
            break;
        case Setting::ControlMode:
            MobileControls::mode = controlModeOf(v);
            break;
        case Setting::ControlsMirrored:
            MobileControls::mirrored = v == 1;
            break;
        case Setting::SteerSensitivity:
            MobileControls::steerSensitivity = float(v);
            break;
        case Setting::AutoThrottle:
            MobileControls::autoThrottle = v == 1;
            break;
        case Setting::GraphicsQuality:
            RenderQuality::set(static_cast<RenderQuality::Level>(int(v)));
            break;
        case Setting::Vibration:
            break;  // read where a hit asks for a pulse
    }
}

void applyChanged(bool all) {
    State& st = state();
    for (size_t i = 0; i < kTable.size(); ++i) {
        const Raw r = readRaw(kTable[i]);
        // The first pass must push everything: a fresh Raw equals that of an absent setting, so
        // without the `applied` test the defaults of absent settings would never reach the engine.
        if (!all && st.applied && r == st.raw[i]) continue;
        st.raw[i] = r;
        st.value[i] = validate(kTable[i], r, true);
        push(kTable[i].setting, st.value[i]);
    }
    st.applied = true;
}

class SettingsSystem : public EngineSystem {
public:
    void beginFrame() override { Settings::refresh(); }
};

}  // namespace

std::span<const SettingInfo> Settings::table() {
    return kTable;
}

const SettingInfo& Settings::info(Setting s) {
    return kTable[static_cast<size_t>(s)];
}

double Settings::get(Setting s) {
    const SettingInfo& in = info(s);
    return validate(in, readRaw(in), false);
}

void Settings::set(Setting s, double value) {
    const SettingInfo& in = info(s);
    // Must come before the clamp, which lets NaN through, and lround has no defined result for it.
    if (std::isnan(value)) value = in.defaultValue;
    // Unlike a stored value, one passed in is pulled to the nearest bound: a volume of 150 is
    // stored as 100.
    value = std::clamp(value, in.minValue, in.maxValue);
    if (in.isFloat) {
        Prefs::setFloat(in.key, static_cast<float>(value));
    } else {
        Prefs::setInt(in.key, static_cast<int>(std::lround(value)));
    }
    // Applies the value now rather than at the next frame, along with any other setting that has
    // changed in the store.
    refresh();
}

void Settings::apply() {
    applyChanged(true);
}

void Settings::refresh() {
    applyChanged(false);
}

bool Settings::vibrationOn() {
    return get(Setting::Vibration) == 1;
}

int Settings::controlModeNumber(MobileControls::Mode m) {
    switch (m) {
        case MobileControls::Mode::SteeringWheel:
            break;
        case MobileControls::Mode::TouchButtons:
            return 1;
        case MobileControls::Mode::Tilt:
            return 2;
    }
    return 0;
}

void registerSettingsSystem() {
    // The world is given this object's address, so it is static rather than local to the call.
    static SettingsSystem system;
    static bool added = false;
    if (added) return;
    added = true;
    World::get().addSystem(&system);
}

}  // namespace mud::game
