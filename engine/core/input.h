#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"

namespace mud {

enum class Key {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Count
};
std::string_view keyName(Key k);
Key keyFromName(std::string_view name);  // Key::None when unknown

// Something holding the screen: pointer 0 (id -1) or another finger of a touch screen.
struct Contact {
    long id = -1;
    Vec2 position;
    bool began = false;  // came down this frame
};

// Input state for one frame. Platform back ends and the automation driver feed events in
// between frames; beginFrame applies them, so "down this frame" lasts exactly one frame.
class Input {
public:
    static bool getKey(Key k);
    static bool getKeyDown(Key k);
    static bool getKeyUp(Key k);
    // Escape doubles as the Back key.
    static bool backPressed() { return getKeyDown(Key::Escape); }

    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static Vec2 mousePosition();  // pixels, origin top left
    // Pointer 0 while held, then every other finger on the screen: on-screen driving controls
    // are held together (gas with one thumb, steering with the other). Menus use pointer 0 only.
    static const std::vector<Contact>& contacts();

    // "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel", or any virtual axis.
    static float getAxis(std::string_view name);
    static void setVirtualAxis(std::string_view name, float value);  // holds until changed
    // Only what on-screen controls last wrote under this name, 0 when none has.
    static float virtualAxis(std::string_view name);
    // How far the device is turned like a steering wheel, -1 (left) to 1 (right); nothing until
    // the device reports its orientation (a phone's browser; never a desktop).
    static std::optional<float> deviceTilt();
    static void setDeviceTilt(float steer);
    // True once a finger has touched the screen in this run (the platform says so): hints
    // about keys mean nothing to a player on a phone.
    static bool touchScreenUsed();
    static void noteTouchScreen();

    // Feeding events (between frames).
    static void keyEvent(Key k, bool down);
    static void tapKey(Key k);                            // down this frame, up the next
    static void pointerEvent(Vec2 position, int action);  // 0 down, 1 up, 2 move
    // A finger other than the one that is pointer 0; actions as for the pointer.
    static void touchEvent(long id, Vec2 position, int action);
    static void mouseMotion(Vec2 delta);
    static void scroll(float amount);
    static void beginFrame();
    static void reset();
};

class Screen {
public:
    enum class Orientation {
        LandscapeLeft,
        LandscapeRight,
        Portrait,
        PortraitUpsideDown,
        AutoRotation
    };
    static int width();
    static int height();
    static bool fullScreen();
    static void setFullScreen(bool on);
    static void setResolution(int width, int height, bool fullScreen);
    // The display's current mode, the size full-screen takes; 1920 x 1080 until a platform
    // back end reports the real one.
    static int displayWidth();
    static int displayHeight();
    static void setDisplaySize(int width, int height);
    static Orientation orientation();
    static void setOrientation(Orientation o);
    static float dpi() { return 96.0f; }
    // Platform side: the window's real size.
    static void setSize(int width, int height);
    // Screen pixels to one of the window system's units (a CSS pixel in the browser): 2 on a
    // phone's high-density screen, 1 on most desktops.
    static float pixelRatio();
    static void setPixelRatio(float ratio);
    // The windowed back end listens here to resize or switch mode for real.
    static void setModeListener(void (*listener)(int width, int height, bool fullScreen));
    static void reset();
};

class Application {
public:
    // Starts the desktop's opener with the URL as one argument (never through a shell);
    // headless runs only record it.
    static void openURL(std::string_view url);
    static const std::vector<std::string>& openedURLs();
    static void setLaunchesOpener(bool launches);
    // Quits at the end of the frame: components get onApplicationQuit, the store is saved.
    static void quit();
    static bool quitRequested();
    static void reset();
    static int targetFrameRate;
};

}  // namespace mud
