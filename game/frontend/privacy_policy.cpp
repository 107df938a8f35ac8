/*
 * Settles the consent question when the menu starts and passes the answer to the ad SDK. A stored
 * acceptance is replayed without asking; otherwise the panel opens once enough level endings have
 * been counted. Both answers start the SDK and ask for the banner 1.5 seconds later, but only
 * acceptance is stored.
 */
#include "game/frontend/privacy_policy.h"

#include "engine/core/input.h"
#include "engine/prefs/prefs.h"
#include "game/ads/varo_ad_handler.h"
#include "game/frontend/menu_steps.h"
#include "game/state/game_constants.h"

namespace mud::game {

void PrivacyPolicy::describe(Schema<PrivacyPolicy>& s) {
    s.field("privacyPanel", &PrivacyPolicy::privacyPanel);
    s.field("privacyLink", &PrivacyPolicy::privacyLink);
    s.method("acceptPolicy", &PrivacyPolicy::acceptPolicy);
    s.method("declinePolicy", &PrivacyPolicy::declinePolicy);
    s.method("togglePrivacyPanel", &PrivacyPolicy::togglePrivacyPanel);
    s.method("banner", &PrivacyPolicy::banner);
    s.method("visitWebsite", &PrivacyPolicy::visitWebsite);
}

void PrivacyPolicy::start() {
    // Only exactly 1 means accepted: any other stored value is treated as no answer.
    if (Prefs::getInt(GameConstants::privacy) == 1) {
        GameConstants::policyPanelOn = true;
        // A returning player goes through the same steps as a new acceptance, because the SDK
        // start and the delayed banner are in there.
        acceptPolicy();
        show(*this, privacyPanel, "privacyPanel", false);
        return;
    }
    // Counts 0 to 2 leave the panel as it is; 3 opens it and starts the count over.
    if (GameConstants::privacyCount >= kReofferAfterLevelEndings) {
        GameConstants::policyPanelOn = false;
        togglePrivacyPanel(true);
        GameConstants::privacyCount = 0;
    }
}

void PrivacyPolicy::acceptPolicy() {
    show(*this, privacyPanel, "privacyPanel", false);
    GameConstants::policyPanelOn = true;
    VaroAdHandler::initializeSDK(true);
    invoke("banner", kBannerDelaySeconds);
    Prefs::setInt(GameConstants::privacy, 1);
    // Saved at once, so the acceptance does not wait for a later save or for the game to quit.
    Prefs::save();
}

void PrivacyPolicy::declinePolicy() {
    show(*this, privacyPanel, "privacyPanel", false);
    VaroAdHandler::initializeSDK(false);
    invoke("banner", kBannerDelaySeconds);
}

void PrivacyPolicy::togglePrivacyPanel(bool val) {
    show(*this, privacyPanel, "privacyPanel", val);
    GameConstants::policyPanelOn = !val;
}

void PrivacyPolicy::banner() {
    VaroAdHandler::showBanner();
}

void PrivacyPolicy::visitWebsite() {
    if (privacyLink.empty()) {
        logUnset("privacyLink");
        return;
    }
    Application::openURL(privacyLink);
}

}  // namespace mud::game
