/*
 * Drives a four-wheeled car through simulated time and checks speed, pose, wheel angles, engine
 * sound and log messages. The fixture builds the car and lets it settle, then a test sets input,
 * advances frames and reads the results. Input comes either from setInput() or, once inputSource
 * is Player, from keys and virtual axes. MobileControls settings are static and outlive the car,
 * so tests that change them put them back.
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/mobile_controls.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// A 1200-unit car on a wide flat floor, facing +z, driven by code unless a test says otherwise.
class CarScene : public PhysicsScene {
public:
    CarController* car = nullptr;
    GameObject* carObject = nullptr;
    std::vector<GameObject*> wheels;

    void SetUp() override {
        PhysicsScene::SetUp();
        floor(1000);
        carObject = object("Car", {0, 0.6f, 0});
        body(carObject, 1200);
        // The raised centre puts the bottom of the box level with the car's origin, leaving the
        // space below to the wheels.
        box(carObject, {1.8f, 0.6f, 4}).center = {0, 0.3f, 0};
        const Vec3 at[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        // Some tests call SetUp a second time, and wheels left from the old car would shift the
        // indices.
        wheels.clear();
        for (int i = 0; i < 4; ++i) {
            // Adding the car's own height of 0.6 turns the offset into a world position. Indices 0
            // and 1 are the front wheels and 2 and 3 the rear ones, and the steering checks rely
            // on that order.
            wheels.push_back(object(names[i], at[i] + Vec3{0, 0.6f, 0}, carObject));
        }
        car = &carObject->addComponent<CarController>();
        for (GameObject* w : wheels) car->wheels.emplace_back(w);
        car->inputSource = CarController::InputSource::Code;
        car->audioType = CarController::AudioType::Off;
        seconds(1);  // settle on the suspension
    }

    float heading() const { return carObject->transform().eulerAngles().y; }
    Vec3 position() const { return carObject->transform().position(); }
    // Heading of a wheel relative to the car, in (-180, 180].
    float wheelSteer(int i) const {
        // Removing the car's rotation leaves the wheel's own turn, whatever the heading. A forward
        // of (1, 0, 0) in the car's frame reads as 90 degrees, to the right.
        Quat rel = carObject->transform().rotation().inverse() * wheels[i]->transform().rotation();
        Vec3 f = rel * Vec3::forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
};

// Wheel meshes are placed before the first physics step: the pose must not be made of
// whatever the physics library left unset.
TEST_F(PhysicsScene, AWheelReadBeforeTheFirstStepHangsAtItsRestLength) {
    GameObject* o = object("Cart", {3, 2, 5});
    Rigidbody& b = body(o, 500);
    box(o, {1.5f, 0.5f, 3});
    frames(0);
    RaycastVehicle vehicle(b);
    const int w = vehicle.addWheel({0.7f, 0, 1.2f}, 0.4f, 0.35f, true, {});
    const RaycastVehicle::WheelPose pose = vehicle.wheelPose(w);
    EXPECT_FALSE(pose.inContact);
    // The mount is at (3, 2, 5) + (0.7, 0, 1.2) = (3.7, 2, 6.2), and the wheel hangs 0.4, the
    // second argument, below it at y = 1.6.
    EXPECT_NEAR(pose.position.x, 3.7f, 1e-3f);
    EXPECT_NEAR(pose.position.y, 1.6f, 1e-3f);
    EXPECT_NEAR(pose.position.z, 6.2f, 1e-3f);
}

TEST_F(CarScene, RestsOnItsWheelsAndDrivesTurnsAndStops) {
    EXPECT_NEAR(car->speed(), 0, 0.01f);
    // The floor's surface is at y = 0, so a wheel touching it has its centre one radius up.
    for (GameObject* w : wheels) EXPECT_NEAR(w->transform().position().y, car->wheelRadius, 0.02f);

    car->setInput(1, 0, 0, false);
    seconds(3);
    EXPECT_GT(car->speed(), 6);
    EXPECT_GT(position().z, 8);
    EXPECT_NEAR(position().x, 0, 0.1f);

    float before = heading();
    car->setInput(0.5f, 1, 0, false);
    seconds(1);
    // Headings wrap at 360, so they are compared with deltaAngle rather than subtracted.
    EXPECT_GT(deltaAngle(before, heading()), 20);  // right, clockwise from above
    EXPECT_NEAR(wheelSteer(0), car->maxSteerAngle, 0.5f);
    EXPECT_NEAR(wheelSteer(1), car->maxSteerAngle, 0.5f);
    EXPECT_NEAR(wheelSteer(2), 0, 0.5f);

    car->setInput(0, 0, 1, false);
    seconds(3);
    EXPECT_NEAR(car->speed(), 0, 0.05f);
    Vec3 stopped = position();
    seconds(1);
    EXPECT_LT(distance(position(), stopped), 0.02f);
}

TEST_F(CarScene, WheelsSpinForwardAsTheCarRolls) {
    car->setInput(0.3f, 0, 0, false);
    frames(10);
    auto pitchOf = [&](int i) {
        Quat rel = carObject->transform().rotation().inverse() * wheels[i]->transform().rotation();
        Vec3 f = rel * Vec3::forward();
        // A front pointing straight down, (0, -1, 0), gives atan2(1, 0), which is 90 degrees.
        return std::atan2(-f.y, f.z) * kRad2Deg;  // forward roll turns the front down
    };
    float a = pitchOf(2);
    // Two frames keep the roll between the readings small. Past half a turn, the signed difference
    // would come out negative.
    frames(2);
    float b = pitchOf(2);
    EXPECT_GT(deltaAngle(a, b), 0);
}

TEST_F(CarScene, BrakingAtAStandstillReversesAndTopSpeedHolds) {
    car->setInput(-1, 0, 0, false);
    seconds(2);
    EXPECT_LT(car->speed(), -2);
    // Reverse is held to 30% of top speed, with 0.5 to spare: at a top speed of 20 the limit would
    // be -6.5.
    EXPECT_GE(car->speed(), -car->topSpeed * 0.3f - 0.5f);

    car->topSpeed = 8;
    car->setInput(1, 0, 0, false);
    seconds(8);
    EXPECT_NEAR(car->speed(), 8, 0.6f);
}

TEST_F(CarScene, EnginePitchAndVolumeStayWithinTheirRange) {
    struct Case {
        float throttle, brake, seconds;
    };
    // Full throttle, coasting, braking, reversing and coasting again, so the range is checked
    // through each kind of change.
    const Case drive[] = {{1, 0, 6}, {0, 0, 2}, {0, 1, 2}, {-1, 0, 2}, {0, 0, 1}};
    for (const Case& c : drive) {
        car->setInput(c.throttle, 0, c.brake, false);
        // Checks every frame at 60 a second, so the first phase alone makes 360 checks, and an
        // overshoot lasting one frame is still caught.
        for (int i = 0; i < static_cast<int>(c.seconds * 60); ++i) {
            frames(1);
            ASSERT_GE(car->enginePitch(), car->minEnginePitch - 1e-5f);
            ASSERT_LE(car->enginePitch(), car->maxEnginePitch + 1e-5f);
            ASSERT_GE(car->engineVolume(), car->minEngineVolume - 1e-5f);
            ASSERT_LE(car->engineVolume(), car->maxEngineVolume + 1e-5f);
        }
    }
    car->setEngineSound(0, 0, 0, 0);
    frames(1);
    EXPECT_EQ(car->enginePitch(), 0);
    EXPECT_EQ(car->engineVolume(), 0);
}

TEST_F(CarScene, TheEngineSoundFollowsTheAudioMode) {
    SceneManager::setContentDir(MUD_CONTENT_DIR);  // the game's own engine clip
    auto& sound = carObject->addComponent<AudioSource>();
    sound.clip = "engine_loop";
    car->engineSound = &sound;
    car->setAudioType(CarController::AudioType::OneSource);
    car->setInput(1, 0, 0, false);
    seconds(2);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_TRUE(sound.loop);
    EXPECT_GT(sound.pitch, car->minEnginePitch);
    EXPECT_FLOAT_EQ(sound.pitch, car->enginePitch());

    car->setAudioType(CarController::AudioType::Off);
    // No frame has run since the mode changed, so setAudioType itself must stop the clip. The
    // second that follows shows that later updates do not restart it.
    EXPECT_FALSE(sound.isPlaying());
    seconds(1);
    EXPECT_FALSE(sound.isPlaying());

    car->engineSound = nullptr;
    // Only messages logged after this mark count, and a whole second of frames may add just one.
    size_t mark = Log::count();
    car->setAudioType(CarController::AudioType::OneSource);
    seconds(1);
    EXPECT_EQ(Log::countContaining("CarController.engineSound is not set", mark), 1u);
}

TEST_F(CarScene, TheSameInputsGiveTheSameTrajectoryTwice) {
    auto drive = [&] {
        std::vector<Vec3> track;
        for (int i = 0; i < 300; ++i) {
            float t = static_cast<float>(i) / 60.0f;
            // Full throttle lasts 3 seconds and braking starts after 4: frame 270 is t = 4.5, with
            // throttle 0.2 and brake 0.5.
            car->setInput(t < 3 ? 1.0f : 0.2f, std::sin(t * 2), t > 4 ? 0.5f : 0.0f, false);
            frames(1);
            track.push_back(position());
        }
        return track;
    };
    auto first = drive();
    // The scene is rebuilt from nothing, and the lambda reads the fixture's members afresh, so the
    // second run drives the new car.
    TearDown();
    SetUp();
    auto second = drive();
    // Positions must match exactly, with no tolerance, so any dependence on leftover state shows
    // up here.
    EXPECT_EQ(first, second);
}

TEST_F(CarScene, PlayerControlsComeFromKeysAndOnScreenAxes) {
    car->inputSource = CarController::InputSource::Player;
    Input::keyEvent(Key::W, true);
    seconds(1);
    Input::keyEvent(Key::W, false);
    EXPECT_GT(car->speed(), 1);

    // The brake pedal slows the car, then reverses it once stopped.
    Input::setVirtualAxis(MobileControls::kBrakeAxis, 1);
    seconds(3);
    EXPECT_LT(car->speed(), -0.5f);
    Input::setVirtualAxis(MobileControls::kBrakeAxis, 0);

    Input::setVirtualAxis(MobileControls::kAccelerateAxis, 1);
    Input::setVirtualAxis(MobileControls::kSteerAxis, -1);
    float before = heading();
    seconds(3);
    EXPECT_GT(car->speed(), 1);
    EXPECT_LT(deltaAngle(before, heading()), -20);  // left
}

// One-thumb play: with no pedal held the car drives off, and the brake alone stops it.
TEST_F(CarScene, AutomaticThrottleDrivesUntilTheBrakeIsHeld) {
    car->inputSource = CarController::InputSource::Player;
    seconds(1);
    EXPECT_NEAR(car->speed(), 0, 0.05f);  // off: nothing moves it

    MobileControls::autoThrottle = true;
    seconds(3);
    EXPECT_GT(car->speed(), 6);
    const float cruising = car->speed();

    Input::setVirtualAxis(MobileControls::kBrakeAxis, 1);
    float slowest = cruising;
    // Stops looking as soon as the car is slow enough, because a brake held after that would put
    // it into reverse. 180 frames are three seconds.
    for (int i = 0; i < 180 && slowest > 0.3f; ++i) {
        frames(1);
        slowest = std::min(slowest, car->speed());
    }
    EXPECT_LT(slowest, 0.3f);  // it stopped within three seconds
    Input::setVirtualAxis(MobileControls::kBrakeAxis, 0);
    seconds(2);
    EXPECT_GT(car->speed(), 3);  // and drives on when the brake is let go

    car->inputSource = CarController::InputSource::Code;  // the autopilot is never pushed
    // autoThrottle is still on here, so the car stays stopped only if Code input ignores it.
    car->setInput(0, 0, 1, false);
    seconds(4);
    EXPECT_NEAR(car->speed(), 0, 0.3f);
    MobileControls::autoThrottle = false;
}

// The sensitivity setting: a player's keys and arrows bring the wheels round faster or slower.
TEST_F(CarScene, SteeringSensitivityScalesHowFastThePlayersWheelsTurn) {
    car->inputSource = CarController::InputSource::Player;
    float turned[2] = {};
    const float sensitivity[2] = {0.5f, 2.0f};
    for (int k = 0; k < 2; ++k) {
        MobileControls::steerSensitivity = sensitivity[k];
        Input::setVirtualAxis(MobileControls::kSteerAxis, 0);
        // A second with the axis at 0 brings the wheels back to centre, so both runs start from
        // the same angle.
        seconds(1);
        Input::setVirtualAxis(MobileControls::kSteerAxis, 1);
        // Four frames are too few to reach the lock. At the lock both angles would be equal and
        // the 2.0 / 0.5 = 4 ratio would be lost, which the last check guards against.
        frames(4);
        turned[k] = car->steerAngle();
    }
    Input::setVirtualAxis(MobileControls::kSteerAxis, 0);
    MobileControls::steerSensitivity = 1;
    EXPECT_NEAR(turned[1], 4 * turned[0], 0.5f);
    EXPECT_LT(turned[1], car->maxSteerAngle);
}

TEST_F(CarScene, AKinematicCarStandsStillAndPushesNothingStrange) {
    GameObject* crate = object("Crate", {0, 0.5f, 12});
    body(crate, 20);
    box(crate, {1, 1, 1});
    car->setInput(1, 0, 0, false);
    seconds(2);
    // Switched while the car is moving, so the speed it had must be dropped and not carried on.
    carObject->getComponent<Rigidbody>()->isKinematic = true;
    frames(1);
    Vec3 held = position();
    seconds(1);
    EXPECT_EQ(position(), held);
    EXPECT_EQ(car->speed(), 0);
    Vec3 c = crate->transform().position();
    // A NaN or infinite position would mean that the contact with the held car had upset the
    // solver.
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

TEST_F(CarScene, TuningMakesVehiclesDriveDifferently) {
    struct Tune {
        float mass, engineForce;
    };
    // Each run gets a new car, so car and carObject must be read after SetUp and not kept from
    // before.
    auto speedAfter = [&](Tune t) {
        TearDown();
        SetUp();
        carObject->getComponent<Rigidbody>()->mass = t.mass;
        car->engineForce = t.engineForce;
        car->setInput(1, 0, 0, false);
        seconds(2);
        return car->speed();
    };
    float light = speedAfter({800, 5000});
    float heavy = speedAfter({2500, 5000});
    float weak = speedAfter({800, 2000});
    // Force over mass is 6.25 for light, 2 for heavy and 2.5 for weak. The factor of 1.5 leaves
    // room for drag and grip to narrow those gaps.
    EXPECT_GT(light, heavy * 1.5f);
    EXPECT_GT(light, weak * 1.5f);
}

TEST_F(CarScene, AMissingBodyOrWheelsIsReportedOnce) {
    GameObject* bare = object("Bare", {10, 1, 0});
    bare->addComponent<CarController>();
    GameObject* wheelless = object("Wheelless", {20, 1, 0});
    body(wheelless);
    wheelless->addComponent<CarController>();
    size_t mark = Log::count();
    // Ten frames give a repeated message the chance to show up.
    frames(10);
    EXPECT_EQ(Log::countContaining("needs a Rigidbody", 0), 1u);
    EXPECT_EQ(Log::countContaining("has fewer than 2 wheels", mark), 1u);
}

}  // namespace
}  // namespace mud::test
