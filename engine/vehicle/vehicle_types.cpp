/*
 * Adds the vehicle module's components to the shared Registry under the string names given here. A
 * static flag makes later calls return at once, so each type is added a single time however many
 * callers ask for it.
 */
#include "engine/vehicle/vehicle_types.h"

#include "engine/core/registry.h"
#include "engine/vehicle/axis_button.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/drag_pad.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/mobile_controls.h"
#include "engine/vehicle/speed_readout.h"
#include "engine/vehicle/steering_wheel.h"

namespace mud {

void registerVehicleTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& r = Registry::get();
    r.add<CarController>("CarController");
    r.add<FollowCamera>("FollowCamera");
    r.add<MobileControls>("MobileControls");
    r.add<AxisButton>("AxisButton");
    r.add<SteeringWheel>("SteeringWheel");
    r.add<SpeedReadout>("SpeedReadout");
    r.add<DragPad>("DragPad");
}

}  // namespace mud
