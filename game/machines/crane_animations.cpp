#include "game/machines/crane_animations.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/state/game_constants.h"

namespace mud::game {

namespace {

enum class Axis { X, Y, Z };

struct JointRow {
    int machine;  // activeCharacter
    Ref<GameObject> CraneAnimations::*joint;
    const char* field;
    Axis axis;
    float min, max;
    Vec3 rest;  // the angles written on the other two axes
};

constexpr Vec3 kOnAxis{0, 0, 0};
constexpr Vec3 kBasket{0, -90, 0};

constexpr JointRow kJoints[] = {
    {1, &CraneAnimations::cutterMainBody, "cutterMainBody", Axis::Z, 2, 100, kOnAxis},
    {1, &CraneAnimations::cutterHand, "cutterHand", Axis::X, 50, 120, kOnAxis},
    {1, &CraneAnimations::cutterTool, "cutterTool", Axis::X, 60, 160, kOnAxis},
    {2, &CraneAnimations::hammerMainBody, "hammerMainBody", Axis::Z, 2, 100, kOnAxis},
    {2, &CraneAnimations::hammerHand, "hammerHand", Axis::Y, 5, 45, kOnAxis},
    {2, &CraneAnimations::hammerTool, "hammerTool", Axis::Y, 2, 45, kOnAxis},
    {3, &CraneAnimations::excavatorMainBody, "excavatorMainBody", Axis::Z, 2, 130, kOnAxis},
    {3, &CraneAnimations::excavatorHand, "excavatorHand", Axis::X, 2, 65, kOnAxis},
    {3, &CraneAnimations::excavatorTool, "excavatorTool", Axis::X, 2, 60, kOnAxis},
    {3, &CraneAnimations::excavatorScoop, "excavatorScoop", Axis::X, 2, 90, kOnAxis},
    {4, &CraneAnimations::truckBasket, "truckBasket", Axis::Z, 50, 100, kBasket},
};

float& on(Vec3& v, Axis a) {
    return a == Axis::X ? v.x : a == Axis::Y ? v.y : v.z;
}
float on(const Vec3& v, Axis a) {
    return a == Axis::X ? v.x : a == Axis::Y ? v.y : v.z;
}

// How far a reading is from the row's pose on the two axes the joint must not turn about.
float offAxis(const Vec3& e, const JointRow& row) {
    float total = 0;
    for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
        if (a != row.axis) total += std::fabs(deltaAngle(on(row.rest, a), on(e, a)));
    }
    return total;
}

// Every rotation reads back as two Euler triples, (x, y, z) and (180 - x, y + 180, z + 180);
// the engine reports the one with the pitch within ±90. A joint pitched past 90 on its own
// x axis (the cutter's arm and tool reach 120 and 160) is read as the triple nearer its
// axis, so it is not flipped back below 90.
Vec3 readAngles(const Transform& t, const JointRow& row) {
    const Vec3 e = t.localEulerAngles();
    const Vec3 other{wrapAngle360(180 - e.x), wrapAngle360(e.y + 180), wrapAngle360(e.z + 180)};
    return offAxis(other, row) < offAxis(e, row) ? other : e;
}

}  // namespace

void CraneAnimations::describe(Schema<CraneAnimations>& s) {
    for (const JointRow& row : kJoints) s.field(row.field, row.joint);
    s.field("drill", &CraneAnimations::drill);
    s.method("playDrill", &CraneAnimations::playDrill);
    s.method("playCytter", &CraneAnimations::playCytter);
}

void CraneAnimations::update() {
    if (GameConstants::entryCheck) return;
    for (const JointRow& row : kJoints) {
        if (row.machine != GameConstants::activeCharacter) continue;
        GameObject* joint = (this->*row.joint).get();
        if (!joint) {
            unset_.report(*this, row.field);
            continue;
        }
        Transform& t = joint->transform();
        Vec3 angles = row.rest;
        on(angles, row.axis) = clampf(on(readAngles(t, row), row.axis), row.min, row.max);
        t.setLocalEulerAngles(angles);
    }
}

void CraneAnimations::playDrill(bool val) {
    Animator* animator = drill ? drill->getComponent<Animator>() : nullptr;
    if (!drill) {
        logUnset("drill");
    } else if (!animator) {
        Log::error("CraneAnimations.drill has no Animator");
    } else {
        animator->setBool("isTrue", val);
    }
    GameConstants::drillerCheck = val;
}

void CraneAnimations::playCytter(bool) {}

}  // namespace mud::game
