#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/schema.h"
#include "engine/math/vec.h"

namespace mud {

class Value;

// The game as the automation driver sees it. DriverProtocol turns each command line into one
// call here, with every field already checked, and the answer back into a line. Operations that
// can fail return "" on success or the error text of the answer.
class DriverGame {
public:
    struct Frames {
        long frame = 0;
        double time = 0;      // game time
        double realtime = 0;  // unscaled
        bool quit = false;    // the application quit during these frames
    };
    struct Object {
        std::string name;
        std::string tag;
        bool activeSelf = false;
        bool activeInHierarchy = false;
        Vec3 position;  // world space
        Vec3 euler;     // world space, degrees
        std::vector<std::string> components;
        // UI objects: the rectangle on screen in the window system's units (CSS pixels in the
        // browser, window pixels on the desktop), origin top left.
        std::optional<std::array<float, 4>> rect;
    };
    struct Find {
        std::optional<std::string> tag, name, component;
    };
    struct Clock {
        float timeScale = 1;
        double time = 0;
        long frame = 0;
        bool audioPaused = false;
    };
    struct Pref {
        std::string key;
        enum class Type { Int, Float, String } type = Type::Int;
        long long intValue = 0;
        double floatValue = 0;
        std::string stringValue;
    };
    struct AdRequest {
        std::string op;
        int placement = -1;
        int handle = 0;
        long frame = 0;
        std::string outcome;
    };
    enum class KeyAction { Down, Up, Tap };
    enum class PointerAction { Down, Up, Move };

    virtual ~DriverGame() = default;

    virtual float frameTime() const = 0;
    [[nodiscard]] virtual std::string load(const std::string& scene, Frames& out) = 0;
    virtual Frames advance(long frames) = 0;
    virtual std::string sceneName() const = 0;

    [[nodiscard]] virtual std::string click(const std::string& path) = 0;
    virtual void key(Key key, KeyAction action) = 0;
    virtual void pointer(Vec2 at, PointerAction action) = 0;
    virtual void axis(const std::string& name, float value) = 0;

    [[nodiscard]] virtual std::string call(const std::string& path, const std::string& component,
                                           const std::string& method, const Arg& arg,
                                           std::optional<bool>& result) = 0;
    [[nodiscard]] virtual std::string get(const std::string& path, const std::string& component,
                                          const std::string& field, Value& out) = 0;
    [[nodiscard]] virtual std::string set(const std::string& path, const std::string& component,
                                          const std::string& field, const Value& value) = 0;
    [[nodiscard]] virtual std::string object(const std::string& path, Object& out) = 0;
    [[nodiscard]] virtual std::string find(const Find& query, std::vector<std::string>& paths) = 0;
    // "" lists the roots.
    [[nodiscard]] virtual std::string children(const std::string& path,
                                               std::vector<std::string>& names) = 0;

    virtual std::vector<std::pair<std::string, Arg>> state() = 0;
    [[nodiscard]] virtual std::string setState(const std::string& field, const Arg& value) = 0;
    virtual Clock clock() = 0;

    virtual std::vector<Pref> prefs(bool fromDisk) = 0;
    virtual void setPref(const Pref& value) = 0;

    // Lines from `since`; `next` is where the following read starts.
    virtual std::vector<std::string> log(size_t since, size_t& next) = 0;
    virtual std::vector<AdRequest> ads(size_t since, size_t& next) = 0;
    virtual void adReady(int placement, bool ready) = 0;
    [[nodiscard]] virtual std::string adFinish(bool completed) = 0;
    virtual std::vector<std::string> urls() = 0;

    // Quits as the application would; true when the store was saved.
    virtual bool quit() = 0;
    [[nodiscard]] virtual std::string screenshot(const std::string& file) = 0;
};

}  // namespace mud
