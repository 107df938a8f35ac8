#include "game/frontend/settings_panel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/object.h"
#include "engine/prefs/prefs.h"
#include "game/state/settings.h"

namespace mud::game {

namespace {

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

void setSlider(const Ref<Slider>& ref, float v) {
    Slider* s = ref.get();
    if (s && !s->held() && s->value() != v) s->setValue(v);
}

std::string percent(double v) {
    return std::to_string(std::lround(v)) + " %";
}

bool on(Setting s) {
    return Settings::get(s) == 1;
}

void flip(Setting s) {
    Settings::set(s, on(s) ? 0 : 1);
}

}  // namespace

void SettingsPanel::describe(Schema<SettingsPanel>& s) {
    s.field("panel", &SettingsPanel::panel);
    s.field("btnSound", &SettingsPanel::btnSound);
    s.field("musicSlider", &SettingsPanel::musicSlider);
    s.field("effectsSlider", &SettingsPanel::effectsSlider);
    s.field("sensitivitySlider", &SettingsPanel::sensitivitySlider);
    s.field("musicValue", &SettingsPanel::musicValue);
    s.field("effectsValue", &SettingsPanel::effectsValue);
    s.field("sensitivityValue", &SettingsPanel::sensitivityValue);
    s.field("controlModeText", &SettingsPanel::controlModeText);
    s.field("mirroredText", &SettingsPanel::mirroredText);
    s.field("autoThrottleText", &SettingsPanel::autoThrottleText);
    s.field("qualityText", &SettingsPanel::qualityText);
    s.field("vibrationText", &SettingsPanel::vibrationText);
    s.method("open", &SettingsPanel::open);
    s.method("close", &SettingsPanel::close);
    s.method("setMusicVolume", &SettingsPanel::setMusicVolume);
    s.method("setEffectsVolume", &SettingsPanel::setEffectsVolume);
    s.method("setSteerSensitivity", &SettingsPanel::setSteerSensitivity);
    s.method("toggleControlMode", &SettingsPanel::toggleControlMode);
    s.method("toggleMirrored", &SettingsPanel::toggleMirrored);
    s.method("toggleAutoThrottle", &SettingsPanel::toggleAutoThrottle);
    s.method("cycleQuality", &SettingsPanel::cycleQuality);
    s.method("toggleVibration", &SettingsPanel::toggleVibration);
}

void SettingsPanel::click() {
    if (AudioSource* s = btnSound.get()) s->play();
}

void SettingsPanel::open() {
    click();
    if (!panel) {
        logUnset("panel");
        return;
    }
    panel->setActive(true);
    show();
}

void SettingsPanel::close() {
    click();
    Prefs::save();
    if (panel) {
        panel->setActive(false);
    } else {
        logUnset("panel");
    }
}

// While the widgets are being set from the store, their change events write nothing back.
void SettingsPanel::setMusicVolume(float v) {
    if (!showing_) Settings::set(Setting::MusicVolume, v);
    setText(musicValue, percent(Settings::get(Setting::MusicVolume)));
}

void SettingsPanel::setEffectsVolume(float v) {
    if (!showing_) Settings::set(Setting::EffectsVolume, v);
    setText(effectsValue, percent(Settings::get(Setting::EffectsVolume)));
}

void SettingsPanel::setSteerSensitivity(float v) {
    // Steps of a tenth: a slider's pixel is not a choice anyone makes.
    if (!showing_) Settings::set(Setting::SteerSensitivity, std::round(v * 10.0f) / 10.0f);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1fx", Settings::get(Setting::SteerSensitivity));
    setText(sensitivityValue, buf);
}

void SettingsPanel::toggleControlMode() {
    click();
    Settings::set(Setting::ControlMode,
                  Settings::controlModeNumber(MobileControls::next(MobileControls::mode)));
    show();
}

void SettingsPanel::toggleMirrored() {
    click();
    flip(Setting::ControlsMirrored);
    show();
}

void SettingsPanel::toggleAutoThrottle() {
    click();
    flip(Setting::AutoThrottle);
    show();
}

void SettingsPanel::cycleQuality() {
    click();
    // High, medium, low, then high again: the first press is the one a slow phone needs.
    const int q = static_cast<int>(Settings::get(Setting::GraphicsQuality));
    Settings::set(Setting::GraphicsQuality, q == 0 ? 2 : q - 1);
    show();
}

void SettingsPanel::toggleVibration() {
    click();
    flip(Setting::Vibration);
    show();
}

void SettingsPanel::show() {
    showing_ = true;
    setSlider(musicSlider, float(Settings::get(Setting::MusicVolume)));
    setSlider(effectsSlider, float(Settings::get(Setting::EffectsVolume)));
    setSlider(sensitivitySlider, float(Settings::get(Setting::SteerSensitivity)));
    setMusicVolume(0);
    setEffectsVolume(0);
    setSteerSensitivity(0);
    showing_ = false;
    static constexpr const char* kModes[] = {"Wheel", "Arrows", "Tilt"};
    setText(controlModeText, kModes[static_cast<int>(Settings::get(Setting::ControlMode))]);
    setText(mirroredText, on(Setting::ControlsMirrored) ? "Pedals left" : "Pedals right");
    setText(autoThrottleText, on(Setting::AutoThrottle) ? "On" : "Off");
    static constexpr const char* kQuality[] = {"Low", "Medium", "High"};
    setText(qualityText, kQuality[static_cast<int>(Settings::get(Setting::GraphicsQuality))]);
    setText(vibrationText, on(Setting::Vibration) ? "On" : "Off");
}

// Another writer (the in-game control switch, the automation driver) may change a setting
// while the panel is up.
void SettingsPanel::update() {
    if (panel && panel->activeInHierarchy()) show();
}

}  // namespace mud::game
