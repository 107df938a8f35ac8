/*
 * Gathers raw input events into a snapshot that stays the same for a whole frame, and holds the
 * screen and application state beside it. The key, pointer, touch, motion and scroll calls only
 * queue; beginFrame() folds the queues into held, down and up states, which the getters then read,
 * so it must run once per frame before any of them. Virtual axes, tilt and the touch screen flag
 * skip the queue and take effect at once. Each group of state lives in a function-local static
 * that its reset() replaces.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/url_opener.h"

namespace mud {

namespace {
// Indexed by the value of Key, so the order must match the enum exactly. A key added to the enum
// without a name here would leave an empty string at the end.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "None",        "Escape",
    "Space",       "Return",
    "Backspace",   "Tab",
    "Up",          "Down",
    "Left",        "Right",
    "A",           "B",
    "C",           "D",
    "E",           "F",
    "G",           "H",
    "I",           "J",
    "K",           "L",
    "M",           "N",
    "O",           "P",
    "Q",           "R",
    "S",           "T",
    "U",           "V",
    "W",           "X",
    "Y",           "Z",
    "0",           "1",
    "2",           "3",
    "4",           "5",
    "6",           "7",
    "8",           "9",
    "F1",          "F2",
    "F3",          "F4",
    "F5",          "F6",
    "F7",          "F8",
    "F9",          "F10",
    "F11",         "F12",
    "LeftShift",   "RightShift",
    "LeftControl", "RightControl",
    "LeftAlt",     "RightAlt"};

constexpr size_t kKeys = static_cast<size_t>(Key::Count);

struct InputState {
    std::array<bool, kKeys> held{};
    std::array<bool, kKeys> down{};
    std::array<bool, kKeys> up{};
    std::vector<std::pair<Key, bool>> pendingKeys;
    // Keys pressed by tapKey() that still need their release.
    std::vector<Key> releaseNextFrame;
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    Vec2 pointer{0, 0};
    std::vector<std::pair<Vec2, int>> pendingPointer;
    std::vector<Contact> touches;
    std::vector<Contact> contacts;  // pointer 0 then the touches, as of the last beginFrame
    struct TouchEvent {
        long id;
        Vec2 position;
        int action;
    };
    std::vector<TouchEvent> pendingTouches;
    Vec2 motion{0, 0}, pendingMotion{0, 0};
    float scroll = 0, pendingScroll = 0;
    // The transparent comparison lets find() take a string_view without building a string.
    std::map<std::string, float, std::less<>> axes;
    std::optional<float> tilt;
    bool touchScreen = false;
};
InputState& in() {
    static InputState s;
    return s;
}
size_t idx(Key k) {
    return static_cast<size_t>(k);
}
}  // namespace

std::string_view keyName(Key k) {
    return idx(k) < kKeys ? kKeyNames[idx(k)] : "None";
}

// Names match exactly, including case. The search starts at 1 because an unmatched name, \"None\"
// included, ends as Key::None anyway.
Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < kKeys; ++i) {
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    }
    // A few friendly aliases for the automation driver and tests.
    if (name == "Back") return Key::Escape;
    if (name == "Enter") return Key::Return;
    if (name == "UpArrow") return Key::Up;
    if (name == "DownArrow") return Key::Down;
    if (name == "LeftArrow") return Key::Left;
    if (name == "RightArrow") return Key::Right;
    return Key::None;
}

// The key indexes the array directly, so it must be below Key::Count; this holds for getKeyDown()
// and getKeyUp() too.
bool Input::getKey(Key k) {
    return in().held[idx(k)];
}
bool Input::getKeyDown(Key k) {
    return in().down[idx(k)];
}
bool Input::getKeyUp(Key k) {
    return in().up[idx(k)];
}
bool Input::getMouseButton(int b) {
    return b == 0 && in().pointerHeld;
}
bool Input::getMouseButtonDown(int b) {
    return b == 0 && in().pointerDown;
}
bool Input::getMouseButtonUp(int b) {
    return b == 0 && in().pointerUp;
}
Vec2 Input::mousePosition() {
    return in().pointer;
}

const std::vector<Contact>& Input::contacts() {
    return in().contacts;
}

// Keys and the virtual axis add up. Right held with a virtual 0.5 makes 1.5, clamped to 1; Left
// and Right together cancel and leave the virtual value. The mouse axes are not clamped, and a
// name with no built-in meaning returns its virtual value, or 0 if never set.
float Input::getAxis(std::string_view name) {
    InputState& s = in();
    auto key = [&](Key k) { return s.held[idx(k)] ? 1.0f : 0.0f; };
    float virt = 0;
    if (auto it = s.axes.find(name); it != s.axes.end()) virt = it->second;
    if (name == "Horizontal") {
        float v = key(Key::Right) + key(Key::D) - key(Key::Left) - key(Key::A) + virt;
        return clampf(v, -1, 1);
    }
    if (name == "Vertical") {
        float v = key(Key::Up) + key(Key::W) - key(Key::Down) - key(Key::S) + virt;
        return clampf(v, -1, 1);
    }
    if (name == "Mouse X") return s.motion.x * 0.1f + virt;
    if (name == "Mouse Y") return -s.motion.y * 0.1f + virt;
    if (name == "Mouse ScrollWheel") return s.scroll + virt;
    return virt;
}

float Input::virtualAxis(std::string_view name) {
    const InputState& s = in();
    auto it = s.axes.find(name);
    return it != s.axes.end() ? it->second : 0.0f;
}

// The value stays until it is set again or reset() runs; beginFrame() does not clear it, so a
// released control has to write 0 itself.
void Input::setVirtualAxis(std::string_view name, float value) {
    in().axes.insert_or_assign(std::string(name), value);
}

void Input::keyEvent(Key k, bool down) {
    if (k != Key::None) in().pendingKeys.emplace_back(k, down);
}
// The press and the release request are queued together. The first beginFrame() finds the press
// still pending and puts the release off, so the key is held for that frame; the second releases
// it and reports it up.
void Input::tapKey(Key k) {
    if (k == Key::None) return;
    in().pendingKeys.emplace_back(k, true);
    in().releaseNextFrame.push_back(k);
}
void Input::pointerEvent(Vec2 position, int action) {
    in().pendingPointer.emplace_back(position, action);
}
void Input::touchEvent(long id, Vec2 position, int action) {
    in().pendingTouches.push_back({id, position, action});
}
void Input::mouseMotion(Vec2 delta) {
    in().pendingMotion = in().pendingMotion + delta;
}
void Input::scroll(float amount) {
    in().pendingScroll += amount;
}

void Input::beginFrame() {
    InputState& s = in();
    s.down.fill(false);
    s.up.fill(false);
    s.pointerDown = s.pointerUp = false;
    // Keys tapped last frame are released now, before this frame's events.
    std::vector<Key> release;
    // Swapped out so that releases put off in the loop go into an emptied list, not the one being
    // walked.
    release.swap(s.releaseNextFrame);
    for (Key k : release) {
        // A tap queued this frame is released next frame.
        bool queuedAgain = false;
        for (auto& [pk, pd] : s.pendingKeys) queuedAgain |= (pk == k && pd);
        if (queuedAgain) {
            s.releaseNextFrame.push_back(k);
            continue;
        }
        if (s.held[idx(k)]) {
            s.held[idx(k)] = false;
            s.up[idx(k)] = true;
        }
    }
    // Edges are judged against the held state, so a repeated press of a held key gives no second
    // down. A press and release within one frame set both down and up and leave the key not held.
    for (auto& [k, d] : s.pendingKeys) {
        if (d && !s.held[idx(k)]) s.down[idx(k)] = true;
        if (!d && s.held[idx(k)]) s.up[idx(k)] = true;
        s.held[idx(k)] = d;
    }
    s.pendingKeys.clear();
    // Every event moves the pointer; action 0 also presses and 1 releases, while other values only
    // move it.
    for (auto& [p, a] : s.pendingPointer) {
        s.pointer = p;
        if (a == 0) {
            if (!s.pointerHeld) s.pointerDown = true;
            s.pointerHeld = true;
        } else if (a == 1) {
            if (s.pointerHeld) s.pointerUp = true;
            s.pointerHeld = false;
        }
    }
    s.pendingPointer.clear();
    // Cleared before the new events, so began is true only in the frame a touch is added.
    for (Contact& t : s.touches) t.began = false;
    // Action 1 ends a touch, and any other action moves a known one. An unknown id is added only
    // by action 0, so a stray move is ignored, and a touch that starts and ends within one frame
    // never reaches contacts.
    for (const auto& e : s.pendingTouches) {
        auto it = std::find_if(s.touches.begin(), s.touches.end(),
                               [&](const Contact& t) { return t.id == e.id; });
        if (e.action == 1) {
            if (it != s.touches.end()) s.touches.erase(it);
        } else if (it != s.touches.end()) {
            it->position = e.position;
        } else if (e.action == 0) {
            s.touches.push_back({e.id, e.position, true});
        }
    }
    s.pendingTouches.clear();
    // Every driving control reads these each frame: gathered once here, where they change.
    s.contacts.clear();
    // The pointer has id -1 and comes first. A click that ends within the same frame is missing
    // here, though pointerDown and pointerUp both report it.
    if (s.pointerHeld) s.contacts.push_back({-1, s.pointer, s.pointerDown});
    s.contacts.insert(s.contacts.end(), s.touches.begin(), s.touches.end());
    s.motion = s.pendingMotion;
    s.pendingMotion = {0, 0};
    s.scroll = s.pendingScroll;
    s.pendingScroll = 0;
}

std::optional<float> Input::deviceTilt() {
    return in().tilt;
}
void Input::setDeviceTilt(float steer) {
    in().tilt = std::clamp(steer, -1.0f, 1.0f);
}
bool Input::touchScreenUsed() {
    return in().touchScreen;
}
void Input::noteTouchScreen() {
    in().touchScreen = true;
}

void Input::reset() {
    in() = InputState{};
}

// ---- Screen ----

namespace {
struct ScreenState {
    int width = 1280, height = 720;
    int displayWidth = 1920, displayHeight = 1080;
    bool fullScreen = false;
    float pixelRatio = 1;
    Screen::Orientation orientation = Screen::Orientation::LandscapeLeft;
    void (*listener)(int, int, bool) = nullptr;
};
ScreenState& scr() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() {
    return scr().width;
}
int Screen::height() {
    return scr().height;
}
bool Screen::fullScreen() {
    return scr().fullScreen;
}
void Screen::setFullScreen(bool on) {
    setResolution(scr().width, scr().height, on);
}
// A size that is not positive keeps the old one, but the full screen flag is still applied and the
// listener still called.
void Screen::setResolution(int width, int height, bool fullScreen) {
    ScreenState& s = scr();
    if (width > 0 && height > 0) {
        s.width = width;
        s.height = height;
    }
    s.fullScreen = fullScreen;
    if (s.listener) s.listener(s.width, s.height, s.fullScreen);
}
int Screen::displayWidth() {
    return scr().displayWidth;
}
int Screen::displayHeight() {
    return scr().displayHeight;
}
void Screen::setDisplaySize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    scr().displayWidth = width;
    scr().displayHeight = height;
}
Screen::Orientation Screen::orientation() {
    return scr().orientation;
}
void Screen::setOrientation(Orientation o) {
    scr().orientation = o;
}
// Only records the size. The listener is not called, so it can call this itself without recursing.
void Screen::setSize(int width, int height) {
    scr().width = width;
    scr().height = height;
}
float Screen::pixelRatio() {
    return scr().pixelRatio;
}
void Screen::setPixelRatio(float ratio) {
    if (ratio > 0) scr().pixelRatio = ratio;
}
void Screen::setModeListener(void (*listener)(int, int, bool)) {
    scr().listener = listener;
}
// The listener survives, so mode changes after a reset still reach it.
void Screen::reset() {
    auto l = scr().listener;
    scr() = ScreenState{};
    scr().listener = l;
}

// ---- Application ----

int Application::targetFrameRate = 60;

namespace {
struct AppState {
    std::vector<std::string> urls;
    bool launches = false;
    bool quit = false;
};
AppState& app() {
    static AppState s;
    return s;
}
}  // namespace

// The address is recorded and logged even when nothing is launched; the opener starts only if
// launching is on and the address is not empty.
void Application::openURL(std::string_view url) {
    app().urls.emplace_back(url);
    Log::info("open URL: " + std::string(url));
    if (!app().launches || url.empty()) return;
    startUrlOpener(std::string(url));
}

const std::vector<std::string>& Application::openedURLs() {
    return app().urls;
}
void Application::setLaunchesOpener(bool launches) {
    app().launches = launches;
}
// Only raises a flag; whoever runs the loop must poll quitRequested() and end it.
void Application::quit() {
    app().quit = true;
}
bool Application::quitRequested() {
    return app().quit;
}
// Clears the recorded addresses and the quit request, but keeps the launch setting and leaves
// targetFrameRate alone.
void Application::reset() {
    bool l = app().launches;
    app() = AppState{};
    app().launches = l;
}

}  // namespace mud
