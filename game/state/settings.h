#pragma once

#include <span>
#include <string_view>

#include "engine/vehicle/mobile_controls.h"

namespace mud::game {

// The player's settings, each under its own preference key (ints unless said otherwise):
//
//   key                type   default  range    meaning
//   "musicVolume"      int    100      0..100   % of the music's own volume
//   "effectsVolume"    int    100      0..100   % of every other sound's volume
//   "controlMode"      int    0        0..2     0 the wheel, 1 the arrow buttons, 2 tilting the
//                                              phone (the wheel shows where it reports no tilt)
//   "controlsMirrored" int    0        0..1     1: pedals left, steering right
//   "steerSensitivity" float  1.0      0.5..2   how far the wheel or arrows turn the car
//   "autoThrottle"     int    0        0..1     1: the car accelerates unless braking
//   "graphicsQuality"  int    2        0..2     0 low, 1 medium, 2 high (RenderQuality)
//   "vibration"        int    1        0..1     1: a pulse on hits, where the device has one
//
// A value out of its range, a NaN, or a value of another type reads as the default, with one
// log line for each value met. Stored values are read at start and applied to the engine at
// once whenever they change, whoever wrote them (the settings panel, the in-game control
// switch, the automation driver's setPref).
enum class Setting {
    MusicVolume,
    EffectsVolume,
    ControlMode,
    ControlsMirrored,
    SteerSensitivity,
    AutoThrottle,
    GraphicsQuality,
    Vibration,
};

struct SettingInfo {
    Setting setting;
    std::string_view key;
    bool isFloat;
    double defaultValue, minValue, maxValue;
};

class Settings {
public:
    static std::span<const SettingInfo> table();
    static const SettingInfo& info(Setting s);

    // The stored value, or its default when absent or damaged.
    static double get(Setting s);
    // Writes the value (rounded for an int setting, kept within range) and applies it; the
    // store is saved by the caller.
    static void set(Setting s, double value);

    // Applies every setting to the engine now.
    static void apply();
    // Applies again when a stored value differs from the one last applied; cheap enough for
    // every frame.
    static void refresh();

    // Vibration is asked for on hits; a no-op where the device has none (the desktop).
    static bool vibrationOn();

    // The "controlMode" number of a mode of the driving controls.
    static int controlModeNumber(MobileControls::Mode m);
};

// Calls Settings::refresh at the start of every frame.
void registerSettingsSystem();

}  // namespace mud::game
