#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// The settings panel of the main menu and the pause panel: its widgets show the stored
// settings, and each change is written and applied at once (game/state/settings.h); the store
// is saved when the panel closes.
class SettingsPanel : public Component {
public:
    static void describe(Schema<SettingsPanel>& s);

    Ref<GameObject> panel;
    Ref<AudioSource> btnSound;
    Ref<Slider> musicSlider;        // 0..100
    Ref<Slider> effectsSlider;      // 0..100
    Ref<Slider> sensitivitySlider;  // the setting's range
    Ref<Text> musicValue;
    Ref<Text> effectsValue;
    Ref<Text> sensitivityValue;
    Ref<Text> controlModeText;
    Ref<Text> mirroredText;
    Ref<Text> autoThrottleText;
    Ref<Text> qualityText;
    Ref<Text> vibrationText;

    void open();
    void close();
    void setMusicVolume(float percent);
    void setEffectsVolume(float percent);
    void setSteerSensitivity(float sensitivity);
    void toggleControlMode();
    void toggleMirrored();
    void toggleAutoThrottle();
    void cycleQuality();
    void toggleVibration();

    void update() override;
    // The Back key closes the panel. In lateUpdate, after the menus' updates: a menu that sees a
    // panel open leaves the key to it (anyOpen).
    void lateUpdate() override;
    static bool anyOpen();

private:
    void click();
    void show();  // widgets from the stored settings
    bool showing_ = false;
};

}  // namespace mud::game
