/*
 * Opens an SDL window with an OpenGL context and turns SDL events into engine input, screen sizes
 * and quit requests. pollEvents drains SDL's queue through one handler; push builds SDL events
 * from the engine's own and queues them, so that made-up input takes the same path as real input.
 * A frame ends with present, which swaps the buffers and then waits if nothing else sets the pace.
 * A global pointer to the open window serves push and the screen mode listener, and without a
 * window the per-frame calls do nothing.
 */
#include "engine/platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/input.h"
#include "engine/core/log.h"

namespace mud {
namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr int kDefaultFrameRate = 60;

// Letters, digits and function keys are mapped by their distance from the first of the range, so
// the Key enum must list them in unbroken order: SDLK_c is two after SDLK_a and gives Key::A + 2.
Key keyFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) {
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    }
    switch (k) {
        case SDLK_ESCAPE:
        // The back button of a phone acts as Escape.
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        default:
            // Keys without a match give None, which the event handler drops.
            return Key::None;
    }
}

// Pad buttons stand in for the keys the keyboard player would press.
Key keyFromPadButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return Key::Space;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::Escape;
        case SDL_CONTROLLER_BUTTON_X:
            return Key::F;
        case SDL_CONTROLLER_BUTTON_Y:
            return Key::R;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::P;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return Key::Q;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return Key::E;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::Right;
        default:
            return Key::None;
    }
}

// Inverts keyFromSdl by trying codes until one maps to the key, so the mapping itself is written
// once. Where several codes share a key, such as Return and keypad Enter, the one listed in kNamed
// is returned.
SDL_Keycode sdlFromKey(Key key) {
    // A named key added to keyFromSdl must be added here too, or push cannot send it.
    static const SDL_Keycode kNamed[] = {SDLK_ESCAPE, SDLK_SPACE,  SDLK_RETURN, SDLK_BACKSPACE,
                                         SDLK_TAB,    SDLK_UP,     SDLK_DOWN,   SDLK_LEFT,
                                         SDLK_RIGHT,  SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL,
                                         SDLK_RCTRL,  SDLK_LALT,   SDLK_RALT};
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k) {
        if (keyFromSdl(k) == key) return k;
    }
    for (SDL_Keycode k = SDLK_0; k <= SDLK_9; ++k) {
        if (keyFromSdl(k) == key) return k;
    }
    for (SDL_Keycode k = SDLK_F1; k <= SDLK_F12; ++k) {
        if (keyFromSdl(k) == key) return k;
    }
    for (SDL_Keycode k : kNamed) {
        if (keyFromSdl(k) == key) return k;
    }
    return SDLK_UNKNOWN;
}

float axisValue(Sint16 raw) {
    float v = static_cast<float>(raw) / 32767.0f;
    // The rest is not rescaled, so the value jumps from 0 to about 0.15 at the edge of the dead
    // zone.
    if (std::fabs(v) < kStickDeadZone) return 0;
    // The raw minimum, -32768, comes out slightly below -1 and is clamped.
    return clampf(v, -1, 1);
}

// Set when open succeeds and cleared by that window's destructor.
SdlWindow* gOpenWindow = nullptr;

}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // True when something else paces the frames, the display or the browser; pace() then does not
    // wait.
    bool vsync = false;
    bool pace = true;
    // In drawable pixels, which can be more than the window's own units.
    int width = 0, height = 0;
    // Has a meaning only while fingerDown is true.
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    // The latest pad readings. An event carries a single axis, so the others have to be
    // remembered.
    float stickX = 0, stickY = 0, throttle = 0, brake = 0;
    // Performance counter reading at the end of the last paced frame.
    Uint64 lastPresent = 0;

    // A window 800 units wide with 1600 drawable pixels gives a ratio of 2. A width of zero leaves
    // the old ratio in place.
    void syncSize() {
        SDL_GL_GetDrawableSize(window, &width, &height);
        Screen::setSize(width, height);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww > 0) Screen::setPixelRatio(static_cast<float>(width) / static_cast<float>(ww));
    }

    void openPads() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // SDL sends a controller's axis and button events only once it has been opened.
            if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
        }
    }

    // The stick steers and, with the triggers, drives; the triggers win when pressed.
    void writePadAxes() {
        Input::setVirtualAxis("Horizontal", stickX);
        float drive = throttle - brake;
        // Right trigger at 0.8 and left at 0.3 give 0.5. When both are released or equally pressed
        // the difference is 0 and the stick decides.
        Input::setVirtualAxis("Vertical", std::fabs(drive) > 0 ? drive : stickY);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                Application::quit();
                break;
            case SDL_WINDOWEVENT:
                // SDL sends this event for resizes by the user and by the program alike.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncSize();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) Application::quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key repeats its down event; dropping the repeats keeps it a single press.
                if (e.key.repeat) break;
                if (Key k = keyFromSdl(e.key.keysym.sym); k != Key::None) {
                    Input::keyEvent(k, e.type == SDL_KEYDOWN);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events that SDL makes from touches are skipped, since fingers have their
                // own case and would count twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                // The last argument is the phase: 0 for down, 1 for up, 2 for a move.
                Input::pointerEvent(pixel(e.button.x, e.button.y),
                                    e.type == SDL_MOUSEBUTTONDOWN ? 0 : 1);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::pointerEvent(pixel(e.motion.x, e.motion.y), 2);
                // The relative motion stays in the units SDL reports, unlike the position, which
                // is converted to pixels.
                Input::mouseMotion(
                    Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
                break;
            case SDL_MOUSEWHEEL:
                Input::scroll(e.wheel.preciseY);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                handleFinger(e.tfinger, e.type);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // For this event `which` is a device index, the number that the open call expects,
                // not an instance id.
                SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERAXISMOTION: {
                float v = axisValue(e.caxis.value);
                switch (e.caxis.axis) {
                    case SDL_CONTROLLER_AXIS_LEFTX:
                        stickX = v;
                        break;
                    case SDL_CONTROLLER_AXIS_LEFTY:
                        // SDL's stick axis grows downwards; the sign is turned so that pushing up
                        // drives forward.
                        stickY = -v;
                        break;
                    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                        throttle = std::max(v, 0.0f);
                        break;
                    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                        brake = std::max(v, 0.0f);
                        break;
                    default:
                        // Returns from the handler because an axis such as the right stick's
                        // changes nothing that writePadAxes would send.
                        return;
                }
                writePadAxes();
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // Goes to the same call as the keyboard, so the receiver cannot tell a pad button
                // from a key.
                if (Key k = keyFromPadButton(e.cbutton.button); k != Key::None) {
                    Input::keyEvent(k, e.type == SDL_CONTROLLERBUTTONDOWN);
                }
                break;
            default:
                break;
        }
    }

    // Window coordinates to drawable pixels (they differ on high-density displays).
    Vec2 pixel(int x, int y) const {
        // Start at 1 so that the division below works even if SDL leaves them alone.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        return {static_cast<float>(x) * width / std::max(ww, 1),
                static_cast<float>(y) * height / std::max(wh, 1)};
    }

    // The first finger down is pointer 0, which menus follow; the others are touches that only
    // the driving controls read, and none of them becomes pointer 0 when the first lifts.
    void handleFinger(const SDL_TouchFingerEvent& f, Uint32 type) {
        Input::noteTouchScreen();
        // SDL gives finger positions as fractions of the window, so 0.5 across a 1600 pixel
        // drawable is 800.
        Vec2 p(f.x * static_cast<float>(width), f.y * static_cast<float>(height));
        const int action = type == SDL_FINGERDOWN ? 0 : type == SDL_FINGERUP ? 1 : 2;
        if (type == SDL_FINGERDOWN && !fingerDown) {
            fingerDown = true;
            finger = f.fingerId;
            Input::pointerEvent(p, 0);
        } else if (fingerDown && f.fingerId == finger) {
            // Once pointer 0 has lifted, the next finger to come down takes its place, even while
            // older touches are still held.
            if (type == SDL_FINGERUP) fingerDown = false;
            Input::pointerEvent(p, action);
        } else {
            Input::touchEvent(static_cast<long>(f.fingerId), p, action);
        }
    }
};

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}

SdlWindow::~SdlWindow() {
    if (gOpenWindow == this) {
        gOpenWindow = nullptr;
        // Removed before the window is destroyed, because the listener acts on that window.
        Screen::setModeListener(nullptr);
    }
    // The context goes before the window it was created for.
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    // Matches the start in open(). A failed open has already shut the subsystems down and left the
    // window null, so they are not quit twice.
    if (impl_->window) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool SdlWindow::available() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    // An explicit driver choice settles the question without looking for a display: only "dummy",
    // which shows nothing, counts as unavailable.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        std::string d = driver;
        return d != "dummy";
    }
    // Otherwise an X11 or Wayland session must be announced in the environment.
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// A second call returns true and ignores its options. Each failure undoes the steps before it, so
// the window stays null and open can be tried again.
bool SdlWindow::open(const Options& options) {
    if (impl_->window) return true;
    // Stops SDL from turning touches into mouse events and the reverse, which would report one
    // action twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::error(std::string("window: SDL video failed to start: ") + SDL_GetError());
        return false;
    }
#ifdef __EMSCRIPTEN__
    // WebGL 2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    // WebGL 2 corresponds to OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    // The attributes apply to windows and contexts created afterwards, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Covers the desktop at its present resolution instead of switching the display mode.
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!impl_->window) {
        Log::error(std::string("window: cannot create the window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        Log::error(std::string("window: no OpenGL context (3.3 core, or WebGL 2): ") +
                   SDL_GetError());
        SDL_DestroyWindow(impl_->window);
        impl_->window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return false;
    }
#ifdef __EMSCRIPTEN__
    // The page's animation callback paces every frame to the display.
    impl_->vsync = true;
#else
    // True only if vsync was asked for and the driver accepted it; if it refused, pace() takes
    // over the timing.
    impl_->vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
#endif
    impl_->pace = options.pace;
    impl_->openPads();
    // The real size is read back, as the drawable can differ from the requested width and height.
    impl_->syncSize();
    Screen::setFullScreen(options.fullscreen);
    gOpenWindow = this;
    // Captures nothing and finds the window through the global pointer.
    Screen::setModeListener([](int w, int h, bool fullScreen) {
        if (!gOpenWindow) return;
        SDL_Window* win = gOpenWindow->impl_->window;
        SDL_SetWindowFullscreen(win, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // The size is applied after leaving full screen, and only if both sides are positive; a
        // full-screen window keeps the desktop's size.
        if (!fullScreen && w > 0 && h > 0) SDL_SetWindowSize(win, w, h);
        gOpenWindow->impl_->syncSize();
    });
    // Starts the clock, so that the first pace() does not measure from zero.
    impl_->lastPresent = SDL_GetPerformanceCounter();
    return true;
}

bool SdlWindow::isOpen() const {
    return impl_->window != nullptr;
}
int SdlWindow::drawableWidth() const {
    return impl_->width;
}
int SdlWindow::drawableHeight() const {
    return impl_->height;
}
bool SdlWindow::vsync() const {
    return impl_->vsync;
}

void SdlWindow::push(const PlatformEvent& p) {
    using K = PlatformEvent::Kind;
    SDL_Event e{};
    // 0 when no window is open; the event is queued all the same.
    Uint32 window = gOpenWindow ? SDL_GetWindowID(gOpenWindow->impl_->window) : 0;
    switch (p.kind) {
        case K::KeyDown:
        case K::KeyUp:
            e.type = p.kind == K::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.sym = sdlFromKey(p.key);
            e.key.windowID = window;
            break;
        case K::MouseDown:
        case K::MouseUp:
            e.type = p.kind == K::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            // Window units, not pixels, because the handler converts them on arrival.
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(p.y);
            e.button.windowID = window;
            break;
        case K::MouseMove:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<int>(p.x);
            e.motion.y = static_cast<int>(p.y);
            e.motion.xrel = static_cast<int>(p.dx);
            e.motion.yrel = static_cast<int>(p.dy);
            e.motion.windowID = window;
            break;
        case K::Wheel:
            e.type = SDL_MOUSEWHEEL;
            // The handler reads this precise value; the whole-number field beside it drops the
            // fraction.
            e.wheel.preciseY = p.y;
            e.wheel.y = static_cast<Sint32>(p.y);
            break;
        case K::FingerDown:
        case K::FingerUp:
        case K::FingerMove:
            e.type = p.kind == K::FingerDown ? SDL_FINGERDOWN
                     : p.kind == K::FingerUp ? SDL_FINGERUP
                                             : SDL_FINGERMOTION;
            e.tfinger.fingerId = p.id;
            // Fractions of the window, 0 to 1, as SDL itself reports them.
            e.tfinger.x = p.x;
            e.tfinger.y = p.y;
            break;
        case K::PadAxis:
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.axis = static_cast<Uint8>(p.id);
            // Clamped before the cast so that it fits 16 bits: 1 becomes 32767 and 0.5 becomes
            // 16383, which axisValue turns back into about 0.5.
            e.caxis.value = static_cast<Sint16>(clampf(p.value, -1, 1) * 32767.0f);
            break;
        case K::PadButtonDown:
        case K::PadButtonUp:
            e.type = p.kind == K::PadButtonDown ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.button = static_cast<Uint8>(p.id);
            break;
        case K::Quit:
            e.type = SDL_QUIT;
            break;
        case K::Resized:
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
            e.window.windowID = window;
            break;
    }
    // Only queues the event; it takes effect at the next pollEvents.
    SDL_PushEvent(&e);
}

void SdlWindow::pollEvents() {
    if (!impl_->window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->handle(e);
}

void SdlWindow::present() {
    // Swapping first makes the time spent in it part of the frame that pace() measures.
    swap();
    pace();
}

void SdlWindow::swap() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

void SdlWindow::pace() {
    if (!impl_->window || impl_->vsync || !impl_->pace) return;
    // No vsync (offscreen, or turned off): hold the frame to the target rate.
    int rate = Application::targetFrameRate > 0 ? Application::targetFrameRate : kDefaultFrameRate;
    const double frame = 1.0 / rate;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - impl_->lastPresent) / freq;
    // At 60 frames a second a frame lasts 16.67 ms; after 10 ms of work the remaining 6.67 is cut
    // to a 6 ms delay. A frame that ran over gets no delay.
    if (spent < frame) SDL_Delay(static_cast<Uint32>((frame - spent) * 1000.0));
    // Read after the delay, so the next frame is timed from here and a late one is not made up
    // for.
    impl_->lastPresent = SDL_GetPerformanceCounter();
}

}  // namespace mud
