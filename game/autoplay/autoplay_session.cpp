#include "game/autoplay/autoplay_session.h"

#include <cmath>
#include <cstdio>

#include "engine/ads/ad_sdk.h"
#include "engine/app/headless_loop.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/autopilot/autopilot.h"
#include "game/autoplay/run_watch.h"
#include "game/autoplay/screen.h"
#include "game/frontend/character_selection.h"
#include "game/gameplay/timer.h"
#include "game/state/catalogue.h"
#include "game/state/game_constants.h"

namespace mud::game {

namespace {

// Budgets, in seconds of the run's clock. A menu step waits out at most an interstitial and
// a loading screen; a level gets its countdown and the slack of the finish, the fire fades
// and the end panel on top; a skip waits for the rewarded video to play to its end.
constexpr double kMenuSeconds = 20;
constexpr double kLoadSeconds = 30;
constexpr double kLevelSlackSeconds = 60;
constexpr double kVideoRetrySeconds = 3;
constexpr int kVideoTries = 4;

using Outcome = LevelResult::Outcome;

// A vehicle the showroom sells (the free one is never for sale).
const VehicleOffer* forSale(int vehicle) {
    for (const VehicleOffer& v : kVehicleOffers) {
        if (v.number == vehicle && !v.ownedKey.empty()) return &v;
    }
    return nullptr;
}

std::string coinsText(float coins) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", coins);
    return text;
}

// The first vehicle not owned yet, or null when the garage is full.
const VehicleOffer* nextForSale() {
    for (const VehicleOffer& v : kVehicleOffers) {
        if (!v.ownedKey.empty() && Prefs::getInt(v.ownedKey, 0) != 1) return &v;
    }
    return nullptr;
}

std::string sceneName() {
    return SceneManager::activeSceneName();
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string adLine(const AdRequest& r) {
    const std::string at = " placement " + std::to_string(r.placement);
    switch (r.op) {
        case AdOp::Initialize:
            return std::string("ads started, ") +
                   (AdSdk::consent() ? "personalised" : "not personalised");
        case AdOp::ShowBanner:
            return "ad banner" + at;
        case AdOp::ShowInterstitial:
            return "ad interstitial" + at;
        case AdOp::ShowRewardedVideo:
            return "ad rewarded video" + at;
        case AdOp::ShowNativeAd:
            return "ad native" + at;
        case AdOp::HideBanner:
        case AdOp::LoadRewardedVideo:
            break;
    }
    return "";
}

}  // namespace

AutoplaySession::AutoplaySession(const AutoplayRequest& request) : request_(request) {}

int AutoplaySession::run() {
    const int first = request_.firstLevel;
    const int last = request_.lastLevel > 0 ? request_.lastLevel : kLevelCount;
    report_.say("autoplay: levels " + std::to_string(first) + " to " + std::to_string(last));
    noticeScene();
    if (waitForScene("MainMenu")) {
        giveConsent();
        pickVehicle();
    }
    for (int level = first; level <= last; ++level) {
        if (stopped_) {
            LevelResult skipped;
            skipped.level = level;
            skipped.why = stopWhy_;
            report_.add(skipped);
            continue;
        }
        report_.add(playLevel(level));
    }
    // Back to the main menu, where the run began, when the last end panel offers it.
    if (Screen::button("GamePlayManager", "toMainMenu") && !ended_) {
        pressToScene("GamePlayManager", "toMainMenu", "MainMenu");
    }
    report_.printTable();
    return report_.allComplete() ? 0 : 1;
}

// Frames -----------------------------------------------------------------------------------

bool AutoplaySession::frame() {
    if (ended_) return false;
    if (!request_.loop->step()) {
        ended_ = true;
        stop("the run's frame limit was reached");
        return false;
    }
    noticeAds();
    noticeScene();
    closeInterstitial();
    if (request_.loop->ended()) {
        ended_ = true;
        stop("the game quit");
        return false;
    }
    return true;
}

bool AutoplaySession::waitUntil(const std::function<bool()>& done, double seconds,
                                std::string_view what) {
    const long budget = static_cast<long>(std::ceil(seconds / request_.loop->frameTime()));
    for (long i = 0;; ++i) {
        if (done()) return true;
        if (ended_) return false;
        if (i >= budget) {
            char line[160];
            std::snprintf(line, sizeof line, "stuck: no %.*s after %.0f s",
                          static_cast<int>(what.size()), what.data(), seconds);
            report_.say(line);
            stop(line);
            return false;
        }
        if (!frame()) return false;
    }
}

// A scene has loaded once its name is on show and its components have started.
bool AutoplaySession::waitForScene(std::string_view scene) {
    const bool on =
        waitUntil([&] { return sceneName() == scene; },
                  scene == "GamePlay" ? kLoadSeconds : kMenuSeconds, "scene " + std::string(scene));
    return on && frame();
}

bool AutoplaySession::idle(double seconds) {
    const long frames = static_cast<long>(std::ceil(seconds / request_.loop->frameTime()));
    for (long i = 0; i < frames; ++i) {
        if (!frame()) return false;
    }
    return true;
}

void AutoplaySession::stop(std::string why) {
    if (stopped_) return;
    stopped_ = true;
    stopWhy_ = std::move(why);
}

// Pressing ---------------------------------------------------------------------------------

bool AutoplaySession::press(Button* button, std::string_view what) {
    if (!button) {
        const std::string line = "no button for " + std::string(what) + " in " + sceneName();
        report_.say(line);
        stop(line);
        return false;
    }
    // A full-screen ad may cover the button for a moment; a player waits for it to close.
    Ref<Button> b = button;
    if (!waitUntil([&] { return b && Screen::pressable(*b); }, kMenuSeconds,
                   "way to press " + std::string(what))) {
        return false;
    }
    b->click();
    return true;
}

bool AutoplaySession::press(std::string_view component, std::string_view method, const Arg& arg) {
    return press(Screen::button(component, method, arg),
                 std::string(component) + "." + std::string(method));
}

bool AutoplaySession::pressToScene(std::string_view component, std::string_view method,
                                   std::string_view scene) {
    return press(component, method) && waitForScene(scene);
}

// The menus --------------------------------------------------------------------------------

void AutoplaySession::giveConsent() {
    Button* accept = Screen::button("PrivacyPolicy", "acceptPolicy");
    if (!accept) {
        report_.say("consent already given");
        return;
    }
    if (press(accept, "the consent")) report_.say("consent accepted");
}

// The showroom opens on the free vehicle, which is always owned: keep it, or page to the
// vehicle asked for and buy it first when it is still locked.
void AutoplaySession::pickVehicle() {
    if (!pressToScene("MainMenu", "toCharacterSelection", "CharacterSelection")) return;
    if (request_.vehicle > 1) {
        const VehicleOffer* wanted = forSale(request_.vehicle);
        if (!wanted || !pageTo(wanted->number)) return;
        const std::string name = shownVehicle();  // the not-enough dialog covers the name plate
        if (Prefs::getInt(wanted->ownedKey, 0) != 1 && !buyShown(wanted->ownedKey, wanted->price)) {
            const std::string line = "cannot buy the " + name + ": " +
                                     coinsText(Prefs::getFloat(GameConstants::currency, 0.0f)) +
                                     " coins";
            report_.say(line);
            stop(line);
            return;
        }
    }
    report_.say("vehicle " + shownVehicle() + " chosen");
    pressToScene("CharacterSelection", "toLevelSelection", "LevelSelection");
}

// When the coins cover the next vehicle, the garage on the level-complete panel leads to the
// showroom: page to it, buy it and take it on to level selection. False when there is
// nothing to buy yet, and always when the run keeps to one vehicle.
bool AutoplaySession::buyNextVehicle() {
    const VehicleOffer* next = nextForSale();
    if (request_.vehicle != 0 || !next ||
        Prefs::getFloat(GameConstants::currency, 0.0f) < next->price) {
        return false;
    }
    Button* garage = Screen::button("GamePlayManager", "toVehicleSelection");
    if (!garage) return false;
    if (!press(garage, "the garage") || !waitForScene("CharacterSelection")) return true;
    if (!pageTo(next->number) || !buyShown(next->ownedKey, next->price)) return true;
    report_.say("vehicle " + shownVehicle() + " chosen");
    pressToScene("CharacterSelection", "toLevelSelection", "LevelSelection");
    return true;
}

bool AutoplaySession::pageTo(int vehicle) {
    for (int page = 0; page < CharacterSelection::kVehicleCount && shownPosition() != vehicle;
         ++page) {
        if (!press("CharacterSelection", "nextCar")) return false;
    }
    return shownPosition() == vehicle;
}

// Presses unlock on the vehicle on show and closes the congratulations; true when it is owned
// afterwards. Short of coins, the showroom's not-enough dialog is left on screen.
bool AutoplaySession::buyShown(std::string_view key, float price) {
    const std::string name = shownVehicle();  // the congratulations card hides the name plate
    if (!press("CharacterSelection", "UnlockCars")) return false;
    if (Prefs::getInt(key, 0) != 1) return false;
    char line[96];
    std::snprintf(line, sizeof line, "bought the %s for %.0f coins", name.c_str(), price);
    report_.say(line);
    if (Button* great = Screen::button("CharacterSelection", "toggleCongrats", Arg{false})) {
        if (!press(great, "the congratulations")) return false;
    }
    return true;
}

int AutoplaySession::shownPosition() const {
    const CharacterSelection* showroom = World::get().findObjectOfType<CharacterSelection>();
    return showroom ? showroom->currentCharacter : 0;
}

// The name plate of the vehicle on show, or its number.
std::string AutoplaySession::shownVehicle() const {
    const CharacterSelection* showroom = World::get().findObjectOfType<CharacterSelection>();
    const int at = shownPosition();
    if (!showroom || at < 1 || static_cast<size_t>(at) > showroom->characters.size()) return "?";
    const GameObject* shown = showroom->characters[at - 1].get();
    const std::string name = shown ? Screen::textUnder(*shown) : "";
    return name.empty() ? std::to_string(at) : name;
}

// From wherever the run stands, through the buttons that lead to level selection.
bool AutoplaySession::reachLevelSelection() {
    struct Way {
        const char* scene;
        const char* component;
        const char* method;
    };
    static constexpr Way kWays[] = {
        {"GamePlay", "GamePlayManager", "gotoLevelSelection"},
        {"GamePlay", "GamePlayManager", "toMainMenu"},
        {"MainMenu", "MainMenu", "toLevelSelection"},
        {"CharacterSelection", "CharacterSelection", "toLevelSelection"},
        {"VehicleSelection", "VehicleSelection", "toLevelSelection"},
    };
    for (int hop = 0; hop < 3 && !stopped_; ++hop) {
        const std::string here = sceneName();
        if (here == "LevelSelection") return true;
        Button* way = nullptr;
        for (const Way& w : kWays) {
            if (here == w.scene && (way = Screen::button(w.component, w.method))) break;
        }
        Ref<GameObject> marker = sceneMarker_;
        if (!press(way, "the way to level selection")) return false;
        if (!waitUntil([&] { return !marker; }, kMenuSeconds, "scene change") || !frame()) {
            return false;
        }
    }
    return sceneName() == "LevelSelection";
}

bool AutoplaySession::openLevel(int level, LevelResult& result) {
    if (!reachLevelSelection()) {
        result.why = stopWhy_;
        return false;
    }
    Button* pick = Screen::button("LevelSelection", "selectLevel", Arg{level});
    if (!pick) {
        result.why = "no such level";
        report_.say("level " + std::to_string(level) + ": no such level");
        stop("no level " + std::to_string(level));
        return false;
    }
    if (!pick->interactable) {
        result.outcome = Outcome::Locked;
        result.why = "levels 1 to " +
                     std::to_string(Prefs::getInt(GameConstants::unlockedLevels, 1)) + " are open";
        report_.say("level " + std::to_string(level) + " is locked");
        stop("level " + std::to_string(level) + " is locked");
        return false;
    }
    if (!press(pick, "level " + std::to_string(level))) return false;
    report_.say("level " + std::to_string(level) + " picked");
    if (!SceneManager::exists("GamePlay")) {
        result.why = "no gameplay scene in this build";
        report_.say(result.why);
        stop(result.why);
        return false;
    }
    Button* play = Screen::button("LevelSelection", "LoadScreen");
    if (!play) play = Screen::button("LevelSelection", "toGamePlay");
    if (!press(play, "play") || !waitForScene("GamePlay")) {
        result.why = stopWhy_;
        return false;
    }
    return true;
}

// A level ----------------------------------------------------------------------------------

bool AutoplaySession::startsFreshRunOf(int level) const {
    return sceneName() == "GamePlay" && GameConstants::activeLevel == level &&
           !GameConstants::isLevelComplete;
}

LevelResult AutoplaySession::playLevel(int level) {
    LevelResult result;
    result.level = level;
    if (!startsFreshRunOf(level) && !openLevel(level, result)) return result;
    RunWatch watch(level, report_);
    if (!waitUntil([&] { return watch.attach() && watch.messageBox(); }, kMenuSeconds,
                   "briefing")) {
        result.why = stopWhy_;
        return result;
    }
    drive(watch, result);
    moveOn(result);
    return result;
}

void AutoplaySession::drive(RunWatch& watch, LevelResult& result) {
    const int level = result.level;
    report_.say("briefing " + quoted(watch.message()));
    const float coinsBefore = Prefs::getFloat(GameConstants::currency, 0.0f);
    const int unlockedBefore = Prefs::getInt(GameConstants::unlockedLevels, 1);

    Ref<GameObject> vehicle = watch.vehicle();
    if (!vehicle) {
        result.why = "no vehicle to drive";
        report_.say(result.why);
        stop(result.why);
        return;
    }
    handToAutopilot(*vehicle);
    // The box may go before the press lands (an interstitial in front of it, and the
    // autopilot dismissing messages by itself): either way the run is on.
    Ref<Button> go = Screen::button("DialogScript", "hideObjBox", {}, watch.messageBox());
    if (!waitUntil([&] { return !watch.messageBox() || (go && Screen::pressable(*go)); },
                   kMenuSeconds, "way to press go")) {
        result.why = stopWhy_;
        return;
    }
    if (watch.messageBox() && go) go->click();

    // Messages during the run come up in the same box; read them and press OK.
    bool messageSeen = false;
    RunWatch::End end = RunWatch::End::None;
    auto step = [&] {
        end = watch.poll();
        if (end != RunWatch::End::None) return true;
        GameObject* box = watch.messageBox();
        if (box && !messageSeen) report_.say("message " + quoted(watch.message()));
        messageSeen = box != nullptr;
        if (Button* ok = box ? Screen::button("DialogScript", "hideObjBox", {}, box) : nullptr;
            ok && Screen::pressable(*ok)) {
            ok->click();
        }
        return false;
    };
    result.drove = true;
    const double budget = Timer::timeLimitFor(level) + kLevelSlackSeconds;
    const bool ended = waitUntil(step, budget, "end of level " + std::to_string(level));
    result.timeLeft = watch.timeLeft();
    if (!ended) {
        result.outcome = Outcome::Failed;
        result.why = stopWhy_;
        return;
    }

    result.outcome = end == RunWatch::End::Complete ? Outcome::Complete : Outcome::Failed;
    char line[160];
    if (result.outcome == Outcome::Failed) {
        result.why = watch.whyFailed();
        std::snprintf(line, sizeof line, "level %d failed: %s", level, result.why.c_str());
        std::string said = line;
        if (const Autopilot* pilot = vehicle ? vehicle->getComponent<Autopilot>() : nullptr) {
            if (pilot->routeLength() > 0) {
                std::snprintf(line, sizeof line, " (the autopilot %s, %.0f of %.0f m along)",
                              pilot->modeName().c_str(), pilot->progress(), pilot->routeLength());
            } else {
                std::snprintf(line, sizeof line, " (the autopilot found no route)");
            }
            said += line;
        }
        report_.say(said);
        return;
    }
    result.coins = Prefs::getFloat(GameConstants::currency, 0.0f) - coinsBefore;
    std::snprintf(line, sizeof line, "level %d complete: %.1f s left, %+.0f coins", level,
                  result.timeLeft, result.coins);
    report_.say(line);
    const int unlocked = Prefs::getInt(GameConstants::unlockedLevels, 1);
    if (unlocked > unlockedBefore) report_.say("unlocked " + std::to_string(unlocked));
    if (GameObject* prompt = watch.ratePrompt()) {
        if (press(Screen::button("GamePlayManager", "toggleRatePanel", Arg{false}, prompt),
                  "later")) {
            report_.say("rating prompt: later");
        }
    }
}

void AutoplaySession::handToAutopilot(GameObject& vehicle) {
    if (!vehicle.getComponent<Autopilot>()) vehicle.addComponent<Autopilot>();
    report_.say("autopilot drives " + vehicle.name());
}

// After a level: on to the next one through the end panel, or through the menus next time.
void AutoplaySession::moveOn(const LevelResult& result) {
    const int next = result.level + 1;
    const int last = request_.lastLevel > 0 ? request_.lastLevel : kLevelCount;
    if (stopped_ || next > last) return;
    if (result.outcome == Outcome::Complete) {
        if (buyNextVehicle()) return;
        Button* nextButton = Screen::button("GamePlayManager", "restartGameWithAd");
        if (!nextButton || GameConstants::activeLevel != next) return;
        Ref<GameObject> marker = sceneMarker_;
        if (press(nextButton, "next level") &&
            waitUntil([&] { return !marker && sceneName() == "GamePlay"; }, kLoadSeconds,
                      "next level")) {
            frame();  // the reloaded scene's starts run
        }
        return;
    }
    if (result.outcome != Outcome::Failed) return;
    if (Prefs::getInt(GameConstants::unlockedLevels, 1) >= next) return;
    if (!skipFailedLevel(result.level)) {
        stop("level " + std::to_string(result.level) + " failed and could not be skipped");
    }
}

// The failure panel offers a skip to the next level for a rewarded video watched to its end.
bool AutoplaySession::skipFailedLevel(int level) {
    if (!press("GamePlayManager", "toggleConfirmPanel", Arg{true})) return false;
    for (int attempt = 0; attempt < kVideoTries && !ended_; ++attempt) {
        if (!press("GamePlayManager", "showRewardedAd")) return false;
        if (!frame()) return false;
        const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd();
        if (ad && ad->kind == AdKind::Rewarded) {
            if (!waitForScene("LevelSelection")) return false;
            report_.say("level " + std::to_string(level) + " skipped after a rewarded video");
            return true;
        }
        // No video ready yet: the press asked for one; try again in a moment.
        if (!idle(kVideoRetrySeconds)) return false;
    }
    return false;
}

// What the player notices --------------------------------------------------------------------

void AutoplaySession::noticeScene() {
    const Scene& scene = World::get().activeScene();
    if (scene.name() == sceneSeen_ && sceneMarker_) return;
    if (scene.name() == sceneSeen_ && scene.rootCount() == 0) return;
    sceneSeen_ = scene.name();
    sceneMarker_ = scene.rootCount() > 0 ? scene.root(0) : nullptr;
    report_.say("scene " + sceneSeen_);
}

void AutoplaySession::noticeAds() {
    const std::vector<AdRequest>& requests = AdSdk::requests();
    for (; adsSeen_ < requests.size(); ++adsSeen_) {
        const AdRequest& r = requests[adsSeen_];
        if (r.outcome != AdOutcome::Served) continue;
        if (std::string line = adLine(r); !line.empty()) report_.say(line);
    }
}

// An interstitial closes on its close button once that shows, as a player would tap it.
void AutoplaySession::closeInterstitial() {
    const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd();
    if (ad && ad->kind == AdKind::Interstitial && ad->closeVisible()) AdSdk::closeFullScreenAd();
}

}  // namespace mud::game
