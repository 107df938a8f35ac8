/*
 * Holds the steps shared by the menu components. The four reference helpers follow one pattern:
 * test the reference, report the field through the calling component if it is unset, otherwise
 * act. loadGamePlay() builds on setValue() and formatNumber(), and runs as a coroutine that
 * resumes once a frame until the load is done.
 */
#include "game/frontend/menu_steps.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"

namespace mud::game {

void show(const Component& self, const Ref<GameObject>& object, std::string_view field,
          bool shown) {
    if (!object) {
        self.logUnset(field);
        return;
    }
    object->setActive(shown);
}

void play(const Component& self, const Ref<AudioSource>& sound, std::string_view field) {
    if (!sound) {
        self.logUnset(field);
        return;
    }
    sound->play();
}

void setText(const Component& self, const Ref<Text>& text, std::string_view field,
             std::string_view value) {
    if (!text) {
        self.logUnset(field);
        return;
    }
    text->text = std::string(value);
}

void setValue(const Component& self, const Ref<Slider>& slider, std::string_view field,
              float value) {
    if (!slider) {
        self.logUnset(field);
        return;
    }
    slider->setValue(value);
}

std::string formatCoins(float balance) {
    // NaN and the infinities have no digits to show, so they read as "0". For finite values, 2.5
    // gives "2", 3.5 gives "4", and -0.3 rounds to negative zero, whose sign the last line drops.
    // The largest float has 39 digits, so the buffer is big enough.
    if (!std::isfinite(balance)) return "0";
    // nearbyint rounds in the default mode, to nearest with ties to even; "%.0f" then prints
    // the whole number it gives exactly, however large.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(static_cast<double>(balance)));
    return std::string(buf) == "-0" ? "0" : buf;
}

std::string formatNumber(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

Routine loadGamePlay(const Component& self, Ref<Slider> slider,
                     std::shared_ptr<AsyncOperation>& async) {
    // self and async are references used again after each co_await, so the component that owns
    // them must outlive the routine. slider is a copy held by the routine itself.
    async = SceneManager::loadAsync("GamePlay");
    async->allowSceneActivation = true;
    while (!async->isDone()) {
        const float progress = async->progress();
        setValue(self, slider, "loadslider", progress);
        Log::info("slider: " + formatNumber(progress));
        Log::info("1");
        // The comparison is exact: a frame that reads 0.89 or 0.95 just shows that value. The gate
        // was already opened before the loop.
        if (progress == 0.9f) {
            setValue(self, slider, "loadslider", 1.0f);
            Log::info("slider1: " + formatNumber(slider ? slider->value() : 1.0f));
            async->allowSceneActivation = true;
            Log::info("1");
        }
        co_await NextFrame{};
    }
}

void bringMusicUp(std::string_view who) {
    bool found = false;
    // A menu's own copy of the music may still be there in the frame it removes itself.
    for (GameObject* music : World::get().findAllWithTag("Music")) {
        if (auto* source = music->getComponent<AudioSource>()) {
            source->volume = 1.0f;
            found = true;
        }
    }
    if (!found) {
        Log::warning(std::string(who) + ": no music (an object tagged Music with an AudioSource)");
    }
}

}  // namespace mud::game
