#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"
#include "engine/physics/raycast_vehicle.h"

namespace mud {

class AudioSource;
class Rigidbody;

// The player vehicle: a raycast vehicle on the Rigidbody of its object, driven by throttle,
// brake, steering and handbrake from the keyboard (arrows or WASD, Space), the "Horizontal"
// and "Vertical" axes (gamepad), the on-screen controls' virtual axes, or by code. Wheels are
// child objects that it turns and spins. The engine sound follows the revs between the
// minimum and maximum pitch and volume.
class CarController : public Component {
public:
    enum class AudioType { Off, OneSource };
    enum class InputSource { Player, Code };
    enum class Drive { Rear, Front, All };

    static void describe(Schema<CarController>& s);
    CarController();
    ~CarController() override;

    // Engine sound.
    float minEnginePitch = 0.75f;
    float maxEnginePitch = 1.75f;
    float minEngineVolume = 0.05f;
    float maxEngineVolume = 0.85f;
    AudioType audioType = AudioType::OneSource;
    Ref<AudioSource> engineSound;

    InputSource inputSource = InputSource::Player;

    // Handling, per vehicle in scene data. Forces in world units (mass x distance / s^2).
    Drive driveType = Drive::Rear;
    float engineForce = 4000;
    float reverseForce = 2000;
    float brakeForce = 3000;      // per wheel
    float handbrakeForce = 6000;  // per rear wheel
    float maxSteerAngle = 30;     // degrees
    float steerSpeed = 150;  // degrees per second towards the wanted angle (player: x sensitivity)
    float topSpeed = 30;     // world units per second
    float suspensionStiffness = 30;
    float suspensionDamping = 2.3f;
    float suspensionCompression = 4.4f;
    float suspensionRestLength = 0.4f;
    float maxSuspensionTravel = 0.3f;
    float wheelRadius = 0.4f;
    float friction = 2.5f;     // tyre grip on dry tarmac
    float offroadGrip = 1.0f;  // share of it kept on mud, grass, gravel and water
    float rollInfluence = 0.1f;
    Vec3 centerOfMass{0, -0.3f, 0};
    int gears = 5;
    // The pull of each gear, first to top, as a share of engineForce (missing gears pull 1),
    // and the engine's curve across the revs of a gear, idle to the top, sampled evenly
    // (empty: flat). Together they shape the acceleration; topSpeed still ends it.
    std::vector<float> gearPull;
    std::vector<float> torqueCurve;
    // Front left, front right, rear left, rear right (more pairs may follow). The wheel
    // positions are these objects' local positions unless `wheelPositions` gives them.
    std::vector<Ref<GameObject>> wheels;
    std::vector<Vec3> wheelPositions;

    // The autopilot's controls, used while inputSource is Code. throttle -1..1 (negative
    // reverses), steer -1..1 (positive right), brake 0..1.
    void setInput(float throttle, float steer, float brake, bool handbrake);
    // Signed speed along the vehicle's forward axis, world units per second.
    float speed() const;
    // 0 at idle to 1 at the top of a gear.
    float revs() const { return revs_; }
    float enginePitch() const { return pitch_; }
    float engineVolume() const { return volume_; }
    int gear() const { return gear_; }
    float steerAngle() const { return steerAngle_; }
    // The pull at the current gear and revs, as a share of engineForce.
    float enginePull() const;
    // The physics vehicle while it is built (null before the first update or without a body).
    const RaycastVehicle* vehicle() const { return vehicle_.get(); }

    // The engine-sound settings the gameplay scene switches between.
    void setEngineSound(float minPitch, float maxPitch, float minVolume, float maxVolume);
    void setAudioType(AudioType type);

    void awake() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

private:
    struct Controls {
        float throttle = 0;
        float steer = 0;
        float brake = 0;
        bool handbrake = false;
    };
    Controls readPlayer() const;
    bool findBody();
    void build();
    RaycastVehicle::Tuning currentTuning() const;
    bool isDriven(int wheel) const;
    float wheelSpin() const;  // how far the driven wheels give way, 0 to 1
    void applyControls(const Controls& c, float dt);
    void updateRevs(float dt);
    void updateEngineSound();
    void placeWheels();

    std::unique_ptr<RaycastVehicle> vehicle_;
    Ref<Rigidbody> body_;
    Controls code_;
    float steerAngle_ = 0;
    float revs_ = 0;
    float pitch_ = 0;
    float volume_ = 0;
    int gear_ = 0;
    float inGear_ = 0;  // how far through the current gear's speeds, 0 to 1
    float lastThrottle_ = 0;
    bool loggedBody_ = false;
    bool loggedWheels_ = false;
    bool loggedSound_ = false;
};

}  // namespace mud
