/*
 * Exposes a component's fields and methods by name, so that a test can reach engine services
 * through them: random numbers, scene loading, quitting, links, logging and ads. Most methods
 * forward to one service, while update() copies input into fields and onApplicationQuit() leaves a
 * trace in the log and the prefs. registerDriverProbe() has to run before a scene or the
 * game-state bridge can use these names.
 */
#include "engine/app/driver_probe.h"

#include "engine/ads/ad_sdk.h"
#include "engine/app/game_state_bridge.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace mud {

namespace {
// The bridge receives the addresses of these variables, so they have static storage and outlive
// every scene.
int gProbeLevel = 1;
bool gProbeFlag = false;
std::string gProbeName = "probe";
}  // namespace

void DriverProbe::describe(Schema<DriverProbe>& s) {
    s.field("label", &DriverProbe::label);
    s.field("count", &DriverProbe::count);
    s.field("speed", &DriverProbe::speed);
    s.field("on", &DriverProbe::on);
    s.field("target", &DriverProbe::target);
    s.field("rewards", &DriverProbe::rewards);
    s.field("rolled", &DriverProbe::rolled);
    s.method("bump", &DriverProbe::bump);
    s.method("add", &DriverProbe::add);
    s.method("setLabel", &DriverProbe::setLabel);
    s.method("isOn", &DriverProbe::isOn);
    s.method("roll", &DriverProbe::roll);
    s.method("keep", &DriverProbe::keep);
    s.method("loadScene", &DriverProbe::loadScene);
    s.method("quitGame", &DriverProbe::quitGame);
    s.method("openLink", &DriverProbe::openLink);
    s.method("say", &DriverProbe::say);
    s.method("initAds", &DriverProbe::initAds);
    s.method("showRewarded", &DriverProbe::showRewarded);
    s.method("rewarded", &DriverProbe::rewarded);
}

void DriverProbe::roll() {
    rolled = Random::range(0, 1'000'000);
}
void DriverProbe::keep() {
    dontDestroyOnLoad(&gameObject());
}
void DriverProbe::loadScene(const std::string& name) {
    SceneManager::load(name);
}
void DriverProbe::quitGame() {
    Application::quit();
}
void DriverProbe::openLink(const std::string& url) {
    Application::openURL(url);
}
void DriverProbe::say(const std::string& text) {
    Log::info(label + ": " + text);
}

void DriverProbe::initAds(bool consent) {
    AdSdk::initialize(consent);
}

void DriverProbe::showRewarded(int placement) {
    AdSdk::showRewardedVideo(placement);
}

void DriverProbe::start() {
    // The string is the name describe() gives rewarded(), so renaming one means renaming the
    // other.
    AdSdk::subscribeRewardedVideoCompleted(*this, "rewarded");
}

// Held keys and the "Horizontal" axis drive the probe, so input injection shows in its fields.
void DriverProbe::update() {
    if (Input::getKeyDown(Key::Space)) ++count;
    // Overwritten on each update, so a speed set from outside lasts only until the next one,
    // whereas count accumulates presses together with bump() and add().
    speed = Input::getAxis("Horizontal");
}

void DriverProbe::onApplicationQuit() {
    Log::info(label + ": quit at frame " + std::to_string(Time::frameCount()));
    Prefs::setInt("probeQuit", static_cast<int>(Time::frameCount()));
}

void registerDriverProbe() {
    Registry::get().add<DriverProbe>("DriverProbe");
    GameStateBridge::field("probeLevel", &gProbeLevel);
    GameStateBridge::field("probeFlag", &gProbeFlag);
    GameStateBridge::field("probeName", &gProbeName);
}

}  // namespace mud
