/*
 * Carries out the driver's commands on the running engine, through its world, type registry,
 * input, preferences, ad and game-state services. A command that can be refused returns a string:
 * "" when it was done, otherwise the reason, which often comes from the object and component
 * lookups at the top. Frames run only in advance(), which load() also calls, so input and field
 * changes made by other commands wait there for the next frames. The queries copy what they read
 * into plain structs and strings.
 */
#include "engine/app/engine_driver_game.h"

#include "engine/ads/ad_sdk.h"
#include "engine/app/game_state_bridge.h"
#include "engine/app/headless_loop.h"
#include "engine/app/session.h"
#include "engine/audio/audio_source.h"
#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/ui/widgets.h"

namespace mud {

namespace {

// `error` is written only on failure, so callers test the pointer and then return the string as
// their own answer.
GameObject* objectAt(const std::string& path, std::string& error) {
    GameObject* o = World::get().find(path);
    if (!o) error = "no object at '" + path + "'";
    return o;
}

// The first live component of a registered type on the object at `path`.
Component* componentAt(const std::string& path, const std::string& type, std::string& error) {
    // The type is looked up before the object, so a misspelt type is the one reported when the
    // path is wrong too.
    const TypeInfo* info = Registry::get().find(type);
    if (!info) {
        error = "unknown component type '" + type + "'";
        return nullptr;
    }
    GameObject* o = objectAt(path, error);
    if (!o) return nullptr;
    Component* c = o->getComponent(*info);
    if (!c) error = "'" + path + "' has no " + type;
    return c;
}

// Object references written by the driver are object paths.
class PathContext final : public ReadContext {
public:
    // Empty text is refused without asking the world, and the message then shows an empty path.
    GameObject* resolve(std::string_view text, std::string& err) const override {
        GameObject* o = text.empty() ? nullptr : World::get().find(text);
        if (!o) err = "no object at '" + std::string(text) + "'";
        return o;
    }
};

// Reads the clock at the moment of the call, so it has to come after the frames it reports on.
DriverGame::Frames framesNow(bool quit) {
    return {Time::frameCount(), Time::time(), Time::realtimeSinceStartup(), quit};
}

}  // namespace

float EngineDriverGame::frameTime() const {
    return loop_.frameTime();
}

// `out` is filled only on success. One frame runs after the load, so the answer describes a scene
// that has begun to run. If the loop has already ended, no frame runs and `out` carries the quit
// flag instead.
std::string EngineDriverGame::load(const std::string& scene, Frames& out) {
    if (!SceneManager::exists(scene)) return "unknown scene '" + scene + "'";
    if (std::string e = SceneManager::loadNow(scene); !e.empty()) return e;
    out = advance(1);
    return "";
}

// Splits the run so that the renderer is asked to keep a frame just before the final one: for 10
// frames, 9 run first, then the request, then 1. For a single frame the first run gets 0 and does
// nothing. With 0 frames the request is skipped, as no frame would follow to answer it.
DriverGame::Frames EngineDriverGame::advance(long frames) {
    if (renderer_ && frames > 0) {
        loop_.run(frames - 1);
        renderer_->keepNextFrame();
        loop_.run(1);
    } else {
        loop_.run(frames);
    }
    // The loop may stop before `frames` have run, so the answer takes its count and quit flag from
    // the engine and not from the request.
    return framesNow(loop_.ended());
}

std::string EngineDriverGame::sceneName() const {
    return SceneManager::activeSceneName();
}

// Calls the button directly instead of sending a pointer to its place on the screen, so the
// conditions for a press are tested here one by one. Their order decides which reason the driver
// hears: missing object, no Button, inactive, not interactable, then an ad.
std::string EngineDriverGame::click(const std::string& path) {
    std::string error;
    GameObject* o = objectAt(path, error);
    if (!o) return error;
    Button* b = o->getComponent<Button>();
    if (!b) return "'" + path + "' has no Button";
    if (!b->isActiveAndEnabled()) return "button '" + path + "' is inactive";
    if (!b->interactable) return "button '" + path + "' is not interactable";
    if (AdSdk::takesPointer()) return "a full-screen ad is on show and takes the pointer";
    b->click();
    return "";
}

// Down and Up are separate events: a key sent Down is not released here until the driver sends Up.
void EngineDriverGame::key(Key key, KeyAction action) {
    switch (action) {
        case KeyAction::Down:
            Input::keyEvent(key, true);
            break;
        case KeyAction::Up:
            Input::keyEvent(key, false);
            break;
        case KeyAction::Tap:
            Input::tapKey(key);
            break;
    }
}

void EngineDriverGame::pointer(Vec2 at, PointerAction action) {
    // The action crosses as its bare number, so the enumerators of PointerAction must keep the
    // values that Input::pointerEvent expects.
    Input::pointerEvent(at, static_cast<int>(action));
}

void EngineDriverGame::axis(const std::string& name, float value) {
    Input::setVirtualAxis(name, value);
}

std::string EngineDriverGame::call(const std::string& path, const std::string& component,
                                   const std::string& method, const Arg& arg,
                                   std::optional<bool>& result) {
    std::string error;
    Component* c = componentAt(path, component, error);
    if (!c) return error;
    const MethodInfo* m = c->typeInfo().findMethod(method);
    if (!m) return component + " has no method '" + method + "'";
    // The argument is converted to the kind the method declares before the call; if that fails the
    // method is not run and `result` keeps its old value.
    Arg converted;
    if (!convertArg(arg, m->arg, converted)) {
        return component + "." + method + " takes " + std::string(argKindName(m->arg));
    }
    result = m->call(*c, converted);
    return "";
}

std::string EngineDriverGame::get(const std::string& path, const std::string& component,
                                  const std::string& field, Value& out) {
    std::string error;
    Component* c = componentAt(path, component, error);
    if (!c) return error;
    const FieldInfo* f = c->typeInfo().findField(field);
    if (!f) return component + " has no field '" + field + "'";
    // The value travels as JSON both ways: writeField produces it here, and set() hands the same
    // form to readField.
    out.json = writeField(*c, *f);
    return "";
}

std::string EngineDriverGame::set(const std::string& path, const std::string& component,
                                  const std::string& field, const Value& value) {
    std::string error;
    Component* c = componentAt(path, component, error);
    if (!c) return error;
    const FieldInfo* f = c->typeInfo().findField(field);
    if (!f) return component + " has no field '" + field + "'";
    // Resolves object paths inside the value, and holds readField's reason when the value is
    // refused.
    PathContext cx;
    if (!readField(*c, *f, value.json, cx)) return component + "." + field + ": " + cx.error;
    return "";
}

std::string EngineDriverGame::object(const std::string& path, Object& out) {
    std::string error;
    GameObject* o = objectAt(path, error);
    if (!o) return error;
    out.name = o->name();
    out.tag = o->tag();
    out.activeSelf = o->activeSelf();
    out.activeInHierarchy = o->activeInHierarchy();
    out.position = o->transform().position();
    out.euler = o->transform().eulerAngles();
    // The caller may reuse `out`, so the list is emptied and the rect reset before they are
    // filled. An object without a RectTransform then shows no rect left from an earlier query.
    out.components.clear();
    for (size_t i = 0; i < o->componentCount(); ++i) {
        if (!o->component(i)->isDestroyed()) out.components.push_back(o->component(i)->typeName());
    }
    out.rect.reset();
    if (o->getComponent<RectTransform>()) {
        const Rect r = screenRectOf(*o);
        // Divides the screen rect by the pixel ratio: at a ratio of 2, a rect of 200, 100, 400, 80
        // is reported as 100, 50, 200, 40.
        const float k = 1.0f / Screen::pixelRatio();
        out.rect = std::array<float, 4>{r.x * k, r.y * k, r.w * k, r.h * k};
    }
    return "";
}

// The filters that are given must all match and an absent one matches everything, so an empty
// query lists each active, live object. Paths are appended to what `paths` already holds.
std::string EngineDriverGame::find(const Find& query, std::vector<std::string>& paths) {
    const TypeInfo* type = nullptr;
    if (query.component) {
        // An unknown type is an error, while a known type that nobody carries gives an empty list.
        type = Registry::get().find(*query.component);
        if (!type) return "unknown component type '" + *query.component + "'";
    }
    World::get().forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        if (query.tag && o.tag() != *query.tag) return;
        if (query.name && o.name() != *query.name) return;
        if (type && !o.getComponent(*type)) return;
        paths.push_back(o.path());
    });
    return "";
}

// An empty path stands for the top of the scene and lists its roots. Unlike find(), this gives
// names and not paths, and includes inactive children.
std::string EngineDriverGame::children(const std::string& path, std::vector<std::string>& names) {
    if (path.empty()) {
        for (GameObject* r : World::get().roots()) names.push_back(r->name());
        return "";
    }
    std::string error;
    GameObject* o = objectAt(path, error);
    if (!o) return error;
    for (size_t i = 0; i < o->childCount(); ++i) {
        if (!o->child(i)->isDestroyed()) names.push_back(o->child(i)->name());
    }
    return "";
}

// Calls each getter now, in registration order, so the result is a copy that later frames do not
// change.
std::vector<std::pair<std::string, Arg>> EngineDriverGame::state() {
    std::vector<std::pair<std::string, Arg>> out;
    for (const auto& f : GameStateBridge::fields()) out.emplace_back(f.name, f.get());
    return out;
}

std::string EngineDriverGame::setState(const std::string& field, const Arg& value) {
    return GameStateBridge::set(field, value);
}

DriverGame::Clock EngineDriverGame::clock() {
    Clock c{Time::timeScale(), Time::time(), Time::frameCount(), false};
    c.audioPaused = AudioListener::pause();
    return c;
}

std::vector<DriverGame::Pref> EngineDriverGame::prefs(bool fromDisk) {
    std::vector<Pref> out;
    for (const Prefs::Entry& e : fromDisk ? Prefs::diskEntries() : Prefs::entries()) {
        Pref p;
        p.key = e.key;
        // The cast relies on both enums numbering their types alike. All three values are copied,
        // and `type` says which one counts.
        p.type = static_cast<Pref::Type>(e.type);
        p.intValue = e.intValue;
        p.floatValue = e.floatValue;
        p.stringValue = e.stringValue;
        out.push_back(std::move(p));
    }
    return out;
}

// Only the value that matches `type` is read. The casts narrow to int and float, so the range has
// to be checked before this call.
void EngineDriverGame::setPref(const Pref& value) {
    switch (value.type) {
        case Pref::Type::Int:
            Prefs::setInt(value.key, static_cast<int>(value.intValue));
            break;
        case Pref::Type::Float:
            Prefs::setFloat(value.key, static_cast<float>(value.floatValue));
            break;
        case Pref::Type::String:
            Prefs::setString(value.key, value.stringValue);
            break;
    }
}

std::vector<std::string> EngineDriverGame::log(size_t since, size_t& next) {
    const auto& lines = Log::lines();
    std::vector<std::string> out;
    for (size_t i = since; i < lines.size(); ++i) {
        const char* prefix = lines[i].level == Log::Level::Error     ? "error: "
                             : lines[i].level == Log::Level::Warning ? "warning: "
                                                                     : "";
        out.push_back(prefix + lines[i].text);
    }
    next = lines.size();
    return out;
}

std::vector<DriverGame::AdRequest> EngineDriverGame::ads(size_t since, size_t& next) {
    const auto& log = AdSdk::requests();
    std::vector<AdRequest> out;
    for (size_t i = since; i < log.size(); ++i) {
        // Qualified because plain AdRequest means DriverGame's own struct inside this class.
        const mud::AdRequest& r = log[i];
        out.push_back({std::string(adOpName(r.op)), r.placement, r.handle, r.frame,
                       std::string(adOutcomeName(r.outcome))});
    }
    next = log.size();
    return out;
}

void EngineDriverGame::adReady(int placement, bool ready) {
    AdSdk::setRewardedReady(placement, ready);
}

std::string EngineDriverGame::adFinish(bool completed) {
    // Only a rewarded video can be finished or abandoned this way; another kind of full-screen ad
    // is refused just like none at all.
    const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd();
    if (!ad || ad->kind != AdKind::Rewarded) return "no rewarded video is on show";
    if (completed) {
        AdSdk::finishVideo();
    } else {
        AdSdk::abandonVideo();
    }
    return "";
}

std::vector<std::string> EngineDriverGame::urls() {
    return Application::openedURLs();
}

bool EngineDriverGame::quit() {
    return Session::quit();
}

// Draws nothing itself: it writes the frame kept during an earlier advance(), so changes made
// since then do not show.
std::string EngineDriverGame::screenshot(const std::string& file) {
    if (!renderer_) return "no window";
    return renderer_->writeKeptFrame(file);
}

}  // namespace mud
