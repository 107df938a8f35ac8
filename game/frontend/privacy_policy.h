#pragma once

#include <string>

#include "engine/core/registry.h"

namespace mud::game {

// Asks for consent to the privacy notice on the main menu, remembers an acceptance, starts
// the ad SDK with the answer and re-offers the notice every few level endings until accepted.
class PrivacyPolicy : public Component {
public:
    static void describe(Schema<PrivacyPolicy>& s);

    static constexpr float kBannerDelaySeconds = 1.5f;
    static constexpr int kReofferAfterLevelEndings = 3;

    Ref<GameObject> privacyPanel;
    std::string privacyLink;

    void start() override;

    void acceptPolicy();
    void declinePolicy();
    void togglePrivacyPanel(bool val);
    void banner();
    void visitWebsite();
};

}  // namespace mud::game
