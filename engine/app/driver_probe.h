#pragma once

#include <string>

#include "engine/core/registry.h"

namespace mud {

// A component for the test suite's fixture scenes, registered only with --test-components:
// the real program has no component with a reference field, a method that returns a value,
// or a way to reach the ad SDK and the quit path on its own.
class DriverProbe : public Component {
public:
    static void describe(Schema<DriverProbe>& s);

    std::string label;
    int count = 0;
    float speed = 0;
    bool on = false;
    Ref<GameObject> target;
    int rewards = 0;  // rewarded videos watched to the end
    int rolled = -1;  // the last roll()

    void bump() { ++count; }
    void add(int n) { count += n; }
    void setLabel(const std::string& text) { label = text; }
    bool isOn() { return on; }
    void roll();
    void keep();  // survives scene loads
    void loadScene(const std::string& name);
    void quitGame();
    void openLink(const std::string& url);
    void say(const std::string& text);  // one log line
    void initAds(bool consent);
    void showRewarded(int placement);
    void rewarded() { ++rewards; }

    void start() override;
    void update() override;
    // Logs the frame it quit on and stores it as "probeQuit", so a test can see that it ran,
    // and ran before the store was saved.
    void onApplicationQuit() override;
};

// Registers DriverProbe and three game-state fields ("probeLevel", "probeFlag", "probeName").
void registerDriverProbe();

}  // namespace mud
