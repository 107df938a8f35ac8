#include "engine/physics/physics.h"
#include "engine/vehicle/car_controller.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

class CarScene : public PhysicsScene {
protected:
    CarController* car = nullptr;
    GameObject* carObject = nullptr;
    std::vector<GameObject*> wheels;

    void SetUp() override {
        PhysicsScene::SetUp();
        floor(400);
        carObject = object("Car", {0, 0.6f, 0});
        body(carObject, 1200);
        box(carObject, {1.8f, 0.6f, 4}).center = {0, 0.3f, 0};
        const Vec3 at[] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (int i = 0; i < 4; ++i) wheels.push_back(object(names[i], at[i] + Vec3{0, 0.6f, 0}, carObject));
        car = &carObject->addComponent<CarController>();
        for (GameObject* w : wheels) car->wheels.emplace_back(w);
        car->inputSource = CarController::InputSource::Code;
        car->audioType = CarController::AudioType::Off;
    }
};

TEST_F(CarScene, Explore) {
    seconds(1);
    printf("settled y=%f speed=%f\n", carObject->transform().position().y, car->speed());
    car->setInput(1, 0, 0, false);
    for (int i = 0; i < 6; ++i) {
        seconds(0.5f);
        Vec3 p = carObject->transform().position();
        printf("t=%.1f pos=(%.2f %.2f %.2f) speed=%.2f heading=%.1f spin=%.1f\n", 0.5 * i, p.x, p.y, p.z, car->speed(), carObject->transform().eulerAngles().y, wheels[0]->transform().localEulerAngles().x);
    }
    car->setInput(1, 1, 0, false);
    for (int i = 0; i < 4; ++i) {
        seconds(0.5f);
        Vec3 p = carObject->transform().position();
        printf("steer t=%.1f pos=(%.2f %.2f %.2f) speed=%.2f heading=%.1f wheelYaw=%.1f\n", 0.5 * i, p.x, p.y, p.z, car->speed(), carObject->transform().eulerAngles().y, wheels[0]->transform().localEulerAngles().y);
    }
    car->setInput(0, 0, 1, false);
    for (int i = 0; i < 6; ++i) {
        seconds(0.5f);
        printf("brake speed=%.2f\n", car->speed());
    }
}

}  // namespace
}  // namespace mud::test
