#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/math/vec.h"
#include "engine/physics/surface.h"

namespace mud {

class AudioSource;
class CarController;
class ParticleSystem;

// What the wheels of the CarController on the same object leave behind, from the slip the
// vehicle reports each frame: dark marks on tarmac and kerbs while a tyre slides, mud, dust or
// spray thrown up behind each wheel on soft ground and in water, a squeal while tyres slide on
// tarmac and a splash when a wheel drives into water. The marks are recycled oldest first.
class WheelEffects : public Component {
public:
    static void describe(Schema<WheelEffects>& s);
    WheelEffects();
    ~WheelEffects() override;

    std::string markMaterial = "skid_mark";
    int maxMarks = 160;
    float markWidth = 0.24f;
    Color mudColor{0.22f, 0.14f, 0.08f, 1};
    Color dustColor{0.66f, 0.58f, 0.44f, 1};
    Color waterColor{0.78f, 0.86f, 0.92f, 0.8f};
    float throwRate = 140;  // particles a second from a wheel sliding flat out
    std::string skidClip = "skid_loop";
    std::string splashClip = "splash";

    // 0 while the tyre holds, 1 sliding hard (last frame's reading).
    float wheelSlip(int wheel) const;
    int markCount() const { return static_cast<int>(marks_.size()); }
    float skidVolume() const;

    void start() override;
    void update() override;
    void onDisable() override;

private:
    struct WheelState {
        Ref<GameObject> emitter;
        Vec3 lastMark;
        bool marking = false;
        Surface surface = Surface::Tarmac;
        float slip = 0;
        float owed = 0;  // particles due but not yet whole
    };
    void build();
    void lay(WheelState& w, Vec3 at);
    void spray(WheelState& w, Vec3 at, float speed, float dt);
    GameObject* marksRoot();

    CarController* car_ = nullptr;
    std::vector<WheelState> wheels_;
    std::vector<Ref<GameObject>> marks_;
    size_t nextMark_ = 0;
    Ref<GameObject> marksRoot_;
    Ref<AudioSource> skid_;
    Ref<AudioSource> splash_;
};

}  // namespace mud
