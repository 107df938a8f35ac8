/*
 * Ties each frontend component class to the name it has in the shared registry, in one function
 * that has to run before a component can be found there by name.
 */
#include "engine/core/registry.h"
#include "game/frontend/bg_sound_controller.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/full_screen_option.h"
#include "game/frontend/level_record_view.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/load_player.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/panel_switch.h"
#include "game/frontend/privacy_policy.h"
#include "game/frontend/radial_loading_bar.h"
#include "game/frontend/save_notice.h"
#include "game/frontend/scene_link.h"
#include "game/frontend/select_vehicle.h"
#include "game/frontend/settings_panel.h"
#include "game/frontend/vehicle_selection.h"

namespace mud::game {

// The compiler checks the class in the angle brackets but not the string beside it, so a misspelt
// name still builds. Renaming a class leaves its registered name as it was. A new component needs
// its header included above and a line here.
void registerFrontendTypes() {
    Registry& r = Registry::get();
    r.add<PrivacyPolicy>("PrivacyPolicy");
    r.add<MainMenu>("MainMenu");
    r.add<BgSoundController>("BgSoundController");
    r.add<FullScreenOption>("FullScreenOption");
    r.add<CharacterSelection>("CharacterSelection");
    r.add<LevelSelection>("LevelSelection");
    r.add<RadialLoadingBar>("RadialLoadingBar");
    r.add<VehicleSelection>("VehicleSelection");
    r.add<SelectVehicle>("SelectVehicle");
    r.add<LoadPlayer>("LoadPlayer");
    r.add<SceneLink>("SceneLink");
    r.add<PanelSwitch>("PanelSwitch");
    r.add<SettingsPanel>("SettingsPanel");
    r.add<LevelRecordView>("LevelRecordView");
    r.add<StarTotal>("StarTotal");
    r.add<SaveNotice>("SaveNotice");
}

}  // namespace mud::game
