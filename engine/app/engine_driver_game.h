/*
 * Puts the running engine behind the DriverGame interface, so the driver's protocol needs to know
 * nothing of the loop or the renderer. Methods marked [[nodiscard]] return "" on success or the
 * reason for a refusal, and their out parameters count only after "". Frames run in load() and
 * advance(); the other methods act or read between frames.
 */
#pragma once

#include "engine/app/driver_game.h"

namespace mud {

// Declarations are enough here, as the class holds just a reference and a pointer.
class HeadlessLoop;
class RenderSystem;

// The running engine and game behind the automation driver. With a renderer (a windowed run)
// the last frame of every command is kept for `screenshot`; without one it answers "no window".
class EngineDriverGame final : public DriverGame {
public:
    // Neither the loop nor the renderer is owned, so both must outlive this object.
    explicit EngineDriverGame(HeadlessLoop& loop, RenderSystem* renderer = nullptr)
        : loop_(loop), renderer_(renderer) {}

    float frameTime() const override;
    [[nodiscard]] std::string load(const std::string& scene, Frames& out) override;
    Frames advance(long frames) override;
    std::string sceneName() const override;

    [[nodiscard]] std::string click(const std::string& path) override;
    void key(Key key, KeyAction action) override;
    void pointer(Vec2 at, PointerAction action) override;
    void axis(const std::string& name, float value) override;

    [[nodiscard]] std::string call(const std::string& path, const std::string& component,
                                   const std::string& method, const Arg& arg,
                                   std::optional<bool>& result) override;
    [[nodiscard]] std::string get(const std::string& path, const std::string& component,
                                  const std::string& field, Value& out) override;
    [[nodiscard]] std::string set(const std::string& path, const std::string& component,
                                  const std::string& field, const Value& value) override;
    [[nodiscard]] std::string object(const std::string& path, Object& out) override;
    [[nodiscard]] std::string find(const Find& query, std::vector<std::string>& paths) override;
    [[nodiscard]] std::string children(const std::string& path,
                                       std::vector<std::string>& names) override;

    std::vector<std::pair<std::string, Arg>> state() override;
    [[nodiscard]] std::string setState(const std::string& field, const Arg& value) override;
    Clock clock() override;

    std::vector<Pref> prefs(bool fromDisk) override;
    void setPref(const Pref& value) override;

    // log() and ads() share one paging scheme: pass 0 first, then the `next` of the previous
    // answer.
    std::vector<std::string> log(size_t since, size_t& next) override;
    std::vector<AdRequest> ads(size_t since, size_t& next) override;
    void adReady(int placement, bool ready) override;
    [[nodiscard]] std::string adFinish(bool completed) override;
    std::vector<std::string> urls() override;

    bool quit() override;
    [[nodiscard]] std::string screenshot(const std::string& file) override;

private:
    HeadlessLoop& loop_;
    // Null in a run without a window; advance() and screenshot() test it before use.
    RenderSystem* renderer_;
};

}  // namespace mud
