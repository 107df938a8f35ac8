#include "reliability/real_game.h"

#include <iterator>

#include "engine/ads/ad_sdk.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "support/process_state.h"

namespace mud::test {

namespace {

// Everything static that a new process starts without, except the store.
void freshStatics() {
    resetEngineKeepingStore();
    resetGameState();
    SceneManager::setContentDir(MUD_CONTENT_DIR);
}

// The keys a player has: Back, the full-screen switch and the arrows that steer.
constexpr Key kPlayerKeys[] = {Key::Escape, Key::F5, Key::Left, Key::Right, Key::Up, Key::Down};
// Chances per frame of a click, and of a tap, on a button.
constexpr double kMenuPressRate = 0.015;
constexpr double kDrivingPressRate = 0.003;

}  // namespace

void RealGame::startProcess(std::uint64_t seed) {
    freshStatics();
    Prefs::openInMemory();
    Random::seed(seed);
}

void RealGame::restartProcess() {
    World::get().quit();
    Prefs::save();
    freshStatics();
    load("MainMenu");
}

std::string RealGame::load(const std::string& scene) {
    return SceneManager::loadNow(scene);
}

std::vector<Button*> RealGame::pressableButtons() {
    std::vector<Button*> out;
    World::get().forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        for (Button* b : o.getComponents<Button>()) {
            if (b->isActiveAndEnabled() && b->interactable) out.push_back(b);
        }
    });
    return out;
}

Vec2 RealGame::centreOf(const GameObject& object) {
    const Rect r = screenRectOf(object);
    return {r.x + r.w / 2, r.y + r.h / 2};
}

bool Monkey::chance(double p) {
    return std::uniform_real_distribution<double>(0, 1)(rng_) < p;
}

void Monkey::clickNow() {
    // As the driver clicks: refused while a full-screen ad owns the pointer.
    if (AdSdk::takesPointer()) return;
    std::vector<Button*> buttons = RealGame::pressableButtons();
    if (buttons.empty()) return;
    buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(rng_)]->click();
    ++counts_.clicks;
}

// While the game runs with the player's vehicle out, the player drives: the buttons are
// pressed far less often than in the menus. Looked for once a second.
bool Monkey::driving() {
    if (--framesToLook_ <= 0) {
        framesToLook_ = 60;
        vehicleOut_ = World::get().findWithTag("Player") != nullptr;
    }
    return vehicleOut_ && Time::timeScale() == 1.0f;
}

void Monkey::feedPointer(double pressRate) {
    if (tapUpNext_) {
        Input::pointerEvent(dragAt_, 1);
        tapUpNext_ = false;
        return;
    }
    if (dragFramesLeft_ > 0) {
        const Vec2 step{std::uniform_real_distribution<float>(-40, 40)(rng_),
                        std::uniform_real_distribution<float>(-40, 40)(rng_)};
        dragAt_ = {dragAt_.x + step.x, dragAt_.y + step.y};
        Input::pointerEvent(dragAt_, --dragFramesLeft_ > 0 ? 2 : 1);
        return;
    }
    const Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    if (chance(pressRate)) {
        // A tap, mostly on a button, sometimes anywhere.
        std::vector<Button*> buttons = RealGame::pressableButtons();
        if (!buttons.empty() && chance(0.8)) {
            dragAt_ = RealGame::centreOf(
                buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(rng_)]
                    ->gameObject());
        } else {
            dragAt_ = {std::uniform_real_distribution<float>(0, screen.x)(rng_),
                       std::uniform_real_distribution<float>(0, screen.y)(rng_)};
        }
        Input::pointerEvent(dragAt_, 0);
        tapUpNext_ = true;
        ++counts_.taps;
    } else if (chance(0.015)) {
        dragAt_ = {std::uniform_real_distribution<float>(0, screen.x)(rng_),
                   std::uniform_real_distribution<float>(0, screen.y)(rng_)};
        Input::pointerEvent(dragAt_, 0);
        dragFramesLeft_ = std::uniform_int_distribution<int>(2, 60)(rng_);
        ++counts_.drags;
    }
}

void Monkey::feedKeys() {
    if (keyHeldFrames_ > 0) {
        if (--keyHeldFrames_ == 0) Input::keyEvent(kPlayerKeys[heldKey_], false);
        return;
    }
    if (!chance(0.03)) return;
    heldKey_ = std::uniform_int_distribution<int>(0, std::size(kPlayerKeys) - 1)(rng_);
    if (chance(0.5)) {
        Input::tapKey(kPlayerKeys[heldKey_]);
    } else {
        Input::keyEvent(kPlayerKeys[heldKey_], true);
        keyHeldFrames_ = std::uniform_int_distribution<int>(1, 90)(rng_);
    }
    ++counts_.keys;
}

// A player watches a rewarded video to its end, skips it, or waits; the SDK's own timers close
// interstitials. Finishing by hand lets the monkey reach the rewards without 15 s of frames.
void Monkey::feedAds() {
    const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd();
    if (!ad || !chance(0.02)) return;
    if (ad->kind == AdKind::Rewarded && chance(0.7)) {
        AdSdk::finishVideo();
        ++counts_.adsFinished;
    } else {
        AdSdk::closeFullScreenAd();
    }
}

float Monkey::nextFrame() {
    const double pressRate = driving() ? kDrivingPressRate : kMenuPressRate;
    if (chance(pressRate)) clickNow();
    feedPointer(pressRate);
    feedKeys();
    feedAds();
    const double roll = std::uniform_real_distribution<double>(0, 1)(rng_);
    if (roll < 0.7) return 1.0f / 60.0f;
    if (roll < 0.9) return std::uniform_real_distribution<float>(0.001f, 0.1f)(rng_);
    if (roll < 0.98) return std::uniform_real_distribution<float>(0.1f, 0.5f)(rng_);
    return 0.0f;
}

}  // namespace mud::test
