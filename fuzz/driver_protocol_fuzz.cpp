// libFuzzer target: any bytes as a session of the automation driver, one command per line,
// played against the real engine on the driver's fixture scene. Every line must get one JSON
// answer {"ok": true|false, ...}; nothing may crash, leak or hang the session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/app/driver_probe.h"
#include "engine/app/driver_protocol.h"
#include "engine/app/engine_driver_game.h"
#include "engine/app/headless_loop.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/register_game.h"

namespace {

// Bounds the work of one input together with the frame cap: lines beyond this count are never
// played.
constexpr size_t kMaxLines = 32;
constexpr long kMaxFramesPerCommand = 3;  // the protocol allows a million; the fuzzer cannot wait

// The running engine, with frame counts cut short so that "frames" and "seconds" stay cheap.
class BoundedGame final : public mud::DriverGame {
public:
    // The loop comes in by reference and belongs to the caller.
    explicit BoundedGame(mud::HeadlessLoop& loop) : game_(loop) {}

    float frameTime() const override { return game_.frameTime(); }
    std::string load(const std::string& scene, Frames& out) override {
        return game_.load(scene, out);
    }
    Frames advance(long frames) override {
        // Only the upper end is cut: 1000000 becomes 3, 2 stays 2, and zero or a negative count
        // passes through unchanged for the engine to deal with.
        return game_.advance(frames < kMaxFramesPerCommand ? frames : kMaxFramesPerCommand);
    }
    std::string sceneName() const override { return game_.sceneName(); }
    std::string click(const std::string& path) override { return game_.click(path); }
    void key(mud::Key key, KeyAction action) override { game_.key(key, action); }
    void pointer(mud::Vec2 at, PointerAction action) override { game_.pointer(at, action); }
    void axis(const std::string& name, float value) override { game_.axis(name, value); }
    std::string call(const std::string& path, const std::string& component,
                     const std::string& method, const mud::Arg& arg,
                     std::optional<bool>& result) override {
        return game_.call(path, component, method, arg, result);
    }
    std::string get(const std::string& path, const std::string& component, const std::string& field,
                    mud::Value& out) override {
        return game_.get(path, component, field, out);
    }
    std::string set(const std::string& path, const std::string& component, const std::string& field,
                    const mud::Value& value) override {
        return game_.set(path, component, field, value);
    }
    std::string object(const std::string& path, Object& out) override {
        return game_.object(path, out);
    }
    std::string find(const Find& query, std::vector<std::string>& paths) override {
        return game_.find(query, paths);
    }
    std::string children(const std::string& path, std::vector<std::string>& names) override {
        return game_.children(path, names);
    }
    std::vector<std::pair<std::string, mud::Arg>> state() override { return game_.state(); }
    std::string setState(const std::string& field, const mud::Arg& value) override {
        return game_.setState(field, value);
    }
    Clock clock() override { return game_.clock(); }
    std::vector<Pref> prefs(bool fromDisk) override { return game_.prefs(fromDisk); }
    void setPref(const Pref& value) override { game_.setPref(value); }
    std::vector<std::string> log(size_t since, size_t& next) override {
        return game_.log(since, next);
    }
    std::vector<AdRequest> ads(size_t since, size_t& next) override {
        return game_.ads(since, next);
    }
    void adReady(int placement, bool ready) override { game_.adReady(placement, ready); }
    std::string adFinish(bool completed) override { return game_.adFinish(completed); }
    std::vector<std::string> urls() override { return game_.urls(); }
    bool quit() override { return game_.quit(); }
    std::string screenshot(const std::string& file) override { return game_.screenshot(file); }

private:
    // Held by value, so it is built anew for each input along with the BoundedGame around it.
    mud::EngineDriverGame game_;
};

// Each input starts from the same process state: a fresh fixture scene, clock, input, ads and
// an empty store in memory.
void freshSession() {
    // libFuzzer runs many inputs in one process and the engine keeps its state in singletons and
    // statics. Without these resets a crash could depend on earlier inputs and would not repeat
    // from its own file.
    mud::World::get().reset();
    mud::Time::reset();
    mud::Time::setTimeScale(1);
    mud::Input::reset();
    mud::Screen::reset();
    mud::Application::reset();
    mud::Application::setLaunchesOpener(false);
    mud::AdSdk::reset();
    mud::Prefs::openInMemory();
    mud::Log::clear();
    // loadNow returns an error text, empty on success. Without the fixture scene the session would
    // test nothing useful, so a failed load stops the run.
    if (!mud::SceneManager::loadNow("DriverMain").empty()) std::abort();
}

// Aborting is how a broken answer reaches libFuzzer, which then saves the input as a crash.
void expectAnswer(const std::string& answer) {
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value,
    // which the next test catches.
    const nlohmann::json a = nlohmann::json::parse(answer, nullptr, false);
    // The order matters: the key is looked up only in an object, and read only once it is known to
    // be there, since reading a missing key of a const object is undefined.
    if (a.is_discarded() || !a.is_object() || !a.contains("ok") || !a["ok"].is_boolean()) {
        std::abort();
    }
    // A refusal must give its reason as text: {"ok": false} alone aborts, while the same with a
    // string under "error" passes. Other keys are not looked at.
    if (!a["ok"].get<bool>() && !(a.contains("error") && a["error"].is_string())) std::abort();
}

}  // namespace

// libFuzzer calls this once, before the first input. The types and the content directory set here
// serve every later session, and freshSession needs them for its scene load.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mud::Log::setEcho(false);
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    mud::registerDriverProbe();
    mud::SceneManager::setContentDir(MUD_FUZZ_DRIVER_CONTENT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    freshSession();
    // Locals are destroyed in reverse order, so the protocol goes before the game it drives, and
    // the game before its loop.
    mud::HeadlessLoop loop(1.0f / 60.0f);
    BoundedGame game(loop);
    mud::DriverProtocol protocol(game);
    // A view of the fuzzer's buffer, not a copy; it is valid for this call and has no terminating
    // zero.
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t n = 0; n < kMaxLines && !rest.empty() && !protocol.finished(); ++n) {
        const size_t end = rest.find('\n');
        // With no newline left, end is npos and substr takes all that remains, so a last line
        // needs no terminator.
        std::string_view line = rest.substr(0, end);
        // Accepts Windows line ends; just one carriage return is dropped.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines are passed on as well and need an answer like any other.
        expectAnswer(protocol.handle(line));
        // npos + 1 would wrap to 0 and play the last line again and again up to kMaxLines, hence
        // the separate case.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return 0;
}
