/*
 * Keeps a panel of sliders and labels in step with the stored settings, in both directions. A
 * slider event or a button calls a method that writes to the store; show() then reads the settings
 * back and repaints the widgets, and update() repeats that in every frame while the panel is
 * visible. `showing_` marks the stretch in which show() moves the sliders, so the setters refresh
 * their labels without writing. close() saves the store.
 */
#include "game/frontend/settings_panel.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_scale.h"
#include "game/state/settings.h"

namespace mud::game {

namespace {

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

// A slider being held is left alone, or the refresh in every frame would pull against the player's
// drag. An equal value is skipped too, so an idle panel makes no setValue calls.
void setSlider(const Ref<Slider>& ref, float v) {
    Slider* s = ref.get();
    if (s && !s->held() && s->value() != v) s->setValue(v);
}

// Rounds to the nearest whole number: 79.6 reads "80 %".
std::string percent(double v) {
    return std::to_string(std::lround(v)) + " %";
}

bool on(Setting s) {
    return Settings::get(s) == 1;
}

// The quality choices: the lamps and particles of a graphics quality, and a render scale. Auto
// (the default) draws at high quality and lets the render scale follow the frame budget.
struct QualityStep {
    const char* name;
    int quality;  // the "graphicsQuality" setting
    RenderScaleChoice scale;
};
// The order matters twice: cycleQuality() steps through it, and qualityStep() returns fixed
// indices into it.
constexpr QualityStep kQualitySteps[] = {
    {"Auto", 2, {true, 1.0f}},
    {"High", 2, {false, 1.0f}},
    {"Medium", 1, {false, 0.85f}},
    {"Low", 0, {false, 0.7f}},
};

// Read from the player's stored choices, not this run's: a command line may have fixed the
// render scale for one run.
int qualityStep() {
    // A missing preference reads as "auto", and one that does not parse also counts as Auto. For a
    // fixed scale only the graphics quality picks the step: 2 gives index 1 (High), 1 gives index
    // 2 (Medium) and anything else index 3 (Low). The scale's own number is not compared.
    const auto scale = RenderScale::parse(Prefs::getString(RenderScale::kPreferenceKey, "auto"));
    if (!scale || scale->automatic) return 0;
    const int q = static_cast<int>(Settings::get(Setting::GraphicsQuality));
    return q == 2 ? 1 : q == 1 ? 2 : 3;
}

// Any stored value other than 1 counts as off, so it flips to 1.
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
    // Comes before the panel check, so the settings are saved even when the reference is unset.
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
    // The label is read back from the store, not taken from `v`, which lets show() call this with
    // a dummy value.
    setText(musicValue, percent(Settings::get(Setting::MusicVolume)));
}

void SettingsPanel::setEffectsVolume(float v) {
    if (!showing_) Settings::set(Setting::EffectsVolume, v);
    setText(effectsValue, percent(Settings::get(Setting::EffectsVolume)));
}

// A drag to 1.26 gives 12.6, rounds to 13 and is written as 1.3. Once the slider is no longer
// held, the next show() moves it to the stored value.
void SettingsPanel::setSteerSensitivity(float v) {
    // Steps of a tenth: a slider's pixel is not a choice anyone makes.
    if (!showing_) Settings::set(Setting::SteerSensitivity, std::round(v * 10.0f) / 10.0f);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1fx", Settings::get(Setting::SteerSensitivity));
    setText(sensitivityValue, buf);
}

void SettingsPanel::toggleControlMode() {
    click();
    // Steps on from MobileControls::mode, whereas show() takes the label from the stored number.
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

// From Low, index 3, (3 + 1) % 4 gives 0, which is Auto.
void SettingsPanel::cycleQuality() {
    click();
    // Auto, high, medium, low, then auto again.
    const QualityStep& next = kQualitySteps[(qualityStep() + 1) % std::size(kQualitySteps)];
    Settings::set(Setting::GraphicsQuality, next.quality);
    RenderScale::setChoice(next.scale);
    // qualityStep() reads the stored preference, so this has to precede show(), or the label could
    // still name the step just left.
    RenderScale::savePreference();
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
    // The zeros are never stored, because `showing_` is set. These calls refresh the three value
    // labels even when a slider already had the right value and was not touched.
    setMusicVolume(0);
    setEffectsVolume(0);
    setSteerSensitivity(0);
    // Has to be cleared before the player's next change, which the setters would otherwise ignore.
    showing_ = false;
    // Indexed directly by the stored control mode, so the order must match its numbering and the
    // value must stay within 0 to 2.
    static constexpr const char* kModes[] = {"Wheel", "Arrows", "Tilt"};
    setText(controlModeText, kModes[static_cast<int>(Settings::get(Setting::ControlMode))]);
    setText(mirroredText, on(Setting::ControlsMirrored) ? "Pedals left" : "Pedals right");
    setText(autoThrottleText, on(Setting::AutoThrottle) ? "On" : "Off");
    setText(qualityText, kQualitySteps[qualityStep()].name);
    setText(vibrationText, on(Setting::Vibration) ? "On" : "Off");
}

// Another writer (the in-game control switch, the automation driver) may change a setting
// while the panel is up.
void SettingsPanel::update() {
    if (panel && panel->activeInHierarchy()) show();
}

void SettingsPanel::lateUpdate() {
    if (panel && panel->activeInHierarchy() && Input::getKeyUp(Key::Escape)) close();
}

// Still true during the menus' update() in the frame the Back key is released, since the panel
// closes only in lateUpdate(). MainMenu relies on this to keep the same key press from also
// opening its exit panel.
bool SettingsPanel::anyOpen() {
    for (const SettingsPanel* p : World::get().findObjectsOfType<SettingsPanel>()) {
        if (p->panel && p->panel->activeInHierarchy()) return true;
    }
    return false;
}

}  // namespace mud::game
