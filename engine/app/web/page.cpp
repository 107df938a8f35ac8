// The page's side of the game: the automation driver for scripts on the page, and the page's
// life (hidden, shown, closing) for sound and saves.
#include <emscripten.h>

#include <memory>
#include <string>

#include "engine/app/driver_protocol.h"
#include "engine/app/engine_driver_game.h"
#include "engine/app/headless_loop.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/store_persistence.h"

namespace mud {
RenderSystem* pageRenderer();  // the page's frame loop, engine/app/web/windowed.cpp
}

namespace {

struct PageDriver {
    mud::HeadlessLoop loop{1.0f / 60.0f};
    mud::EngineDriverGame game{loop, mud::pageRenderer()};
    mud::DriverProtocol protocol{game};
    std::string answer;
};

}  // namespace

extern "C" {

// One protocol line in, its answer out (valid until the next call). Runs between the page's
// frames, so a command that reads or sets state sees the game as the last frame left it;
// `frames` runs its frames at once, with the fixed frame time, and draws them.
EMSCRIPTEN_KEEPALIVE const char* mud_drive(const char* line) {
    static std::unique_ptr<PageDriver> driver;
    if (!driver) driver = std::make_unique<PageDriver>();
    const std::string text = line ? line : "";
    driver->answer = text.size() > mud::DriverProtocol::kMaxLineBytes
                         ? driver->protocol.tooLong()
                         : driver->protocol.handle(text);
    return driver->answer.c_str();
}

// The page was hidden (another tab, the home screen, the phone locked) or shown again. Sound
// stops while nobody sees the game, and what is unsaved is saved: a hidden page may be closed
// without another word.
EMSCRIPTEN_KEEPALIVE void mud_page_hidden(int hidden) {
    mud::AudioEngine::get().pauseDevice(hidden != 0);
    if (hidden) {
        mud::Prefs::save();
        mud::persistStoreFiles();
    }
}

// The device's orientation as a steering turn, -1 to 1 (the page works it out from the
// orientation events; a device that sends none never calls this).
EMSCRIPTEN_KEEPALIVE void mud_tilt(float steer) {
    mud::Input::setDeviceTilt(steer);
}

}  // extern "C"
