/*
 * Maps humanoid bones to objects by name and bends the arms and legs towards goals on top of the
 * animated pose. Names are looked up on first use and the result is kept until rebind. A pass runs
 * beginIKPass, then the callbacks that set goals, then solveIK, which hands the joints of weighted
 * goals to solveTwoBoneIK. Rotations from before and after a solve stay in written_ so the next
 * beginIKPass can take it back.
 */
#include "engine/anim/humanoid.h"

#include <algorithm>

#include "engine/anim/ik.h"
#include "engine/anim/ik_pass.h"
#include "engine/core/log.h"

namespace mud {
namespace {

// In enum order, since the index converts both ways between name and HumanBodyBones. A name left
// out would still compile and leave an empty string at the end.
constexpr std::array<std::string_view, static_cast<size_t>(HumanBodyBones::Count)> kBoneNames = {
    "Hips",          "Spine",         "Chest",         "Neck",         "Head",
    "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm",  "LeftHand",     "RightShoulder",
    "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg", "LeftLowerLeg",
    "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot"};

struct Chain {
    HumanBodyBones upper, lower, end;
};
// Indexed by AvatarIKGoal.
constexpr Chain kChains[] = {
    {HumanBodyBones::LeftUpperLeg, HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftFoot},
    {HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot},
    {HumanBodyBones::LeftUpperArm, HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftHand},
    {HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand},
};
constexpr std::string_view kGoalNames[] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
// Knees bend forwards, elbows down, when a straight chain must choose.
constexpr Vec3 kLegPole{0, 0, 1};
constexpr Vec3 kArmPole{0, -1, 0};

// Depth first: a child's whole subtree is searched before its next sibling, and the first match
// wins when names repeat. The root itself is not matched.
GameObject* findBelow(GameObject& root, std::string_view name) {
    for (size_t i = 0; i < root.childCount(); ++i) {
        GameObject* child = root.child(i);
        if (child->name() == name) return child;
        if (GameObject* found = findBelow(*child, name)) return found;
    }
    return nullptr;
}

bool isBelow(const GameObject& o, const GameObject& ancestor) {
    for (const GameObject* p = o.parent(); p; p = p->parent()) {
        if (p == &ancestor) return true;
    }
    return false;
}

size_t index(AvatarIKGoal g) {
    return static_cast<size_t>(g);
}

}  // namespace

std::string_view boneName(HumanBodyBones bone) {
    const auto i = static_cast<size_t>(bone);
    return i < kBoneNames.size() ? kBoneNames[i] : "";
}

bool boneFromName(std::string_view name, HumanBodyBones& out) {
    const auto it = std::find(kBoneNames.begin(), kBoneNames.end(), name);
    if (it == kBoneNames.end()) return false;
    out = static_cast<HumanBodyBones>(it - kBoneNames.begin());
    return true;
}

void HumanoidAvatar::describe(Schema<HumanoidAvatar>& s) {
    s.field("boneNames", &HumanoidAvatar::boneNames);
}

void HumanoidAvatar::onEnable() {
    IKPass::get().add(*this);
}
void HumanoidAvatar::onDisable() {
    IKPass::get().remove(*this);
}

void HumanoidAvatar::rebind() {
    std::array<std::string, kBones> names;
    for (size_t i = 0; i < kBones; ++i) names[i] = kBoneNames[i];
    for (const std::string& entry : boneNames) {
        // Splits at the first '=': "RightHand=Wrist_R" splits at index 9, and a later '=' would
        // belong to the object name. If a bone is listed twice, the last valid entry wins.
        const size_t eq = entry.find('=');
        HumanBodyBones bone{};
        if (eq == std::string::npos || !boneFromName(entry.substr(0, eq), bone) ||
            eq + 1 == entry.size()) {
            Log::error("HumanoidAvatar on '" + gameObject().path() + "': '" + entry +
                       "' is not Bone=ObjectName with a humanoid bone");
            continue;
        }
        names[static_cast<size_t>(bone)] = entry.substr(eq + 1);
    }
    // A name that isn't found leaves a null bone, yet bound_ is still set, so the search isn't
    // repeated until the next rebind.
    for (size_t i = 0; i < kBones; ++i) bones_[i] = findBelow(gameObject(), names[i]);
    bound_ = true;
}

void HumanoidAvatar::bindIfNeeded() {
    if (!bound_) rebind();
}

Transform* HumanoidAvatar::boneTransform(HumanBodyBones bone) {
    const auto i = static_cast<size_t>(bone);
    if (i >= kBones) return nullptr;
    bindIfNeeded();
    GameObject* o = bones_[i].get();
    return o ? &o->transform() : nullptr;
}

void HumanoidAvatar::setIKPositionWeight(AvatarIKGoal goal, float weight) {
    if (index(goal) < kGoals) goals_[index(goal)].weight = clampf(weight, 0, 1);
}

float HumanoidAvatar::getIKPositionWeight(AvatarIKGoal goal) const {
    return index(goal) < kGoals ? goals_[index(goal)].weight : 0.0f;
}

void HumanoidAvatar::setIKPosition(AvatarIKGoal goal, Vec3 worldPosition) {
    if (index(goal) < kGoals) goals_[index(goal)].position = worldPosition;
}

Vec3 HumanoidAvatar::getIKPosition(AvatarIKGoal goal) const {
    return index(goal) < kGoals ? goals_[index(goal)].position : Vec3{};
}

void HumanoidAvatar::beginIKPass() {
    // Restored in reverse, so a bone written twice ends at what animation gave it.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
        GameObject* bone = it->bone.get();
        // Say two solves took a bone from A to B and then to C: undoing C gives B, which matches
        // the earlier entry and gives A. In forward order the first comparison would fail and the
        // bone would end at B.
        if (bone && bone->transform().localRotation() == it->solved) {
            bone->transform().setLocalRotation(it->animated);
        }
    }
    written_.clear();
    for (Goal& g : goals_) g.weight = 0;
}

void HumanoidAvatar::solveIK() {
    for (size_t g = 0; g < kGoals; ++g) {
        if (goals_[g].weight > 0) solve(static_cast<AvatarIKGoal>(g));
    }
}

// Call after the solver has run: the solved rotation is read back from the transform, and
// beginIKPass compares against that value.
void HumanoidAvatar::remember(GameObject& bone, Quat animated) {
    written_.push_back({&bone, animated, bone.transform().localRotation()});
}

void HumanoidAvatar::solve(AvatarIKGoal goal) {
    const Chain& chain = kChains[index(goal)];
    Transform* upper = boneTransform(chain.upper);
    Transform* lower = boneTransform(chain.lower);
    Transform* end = boneTransform(chain.end);
    // Other objects may sit between the joints, but each joint must be below the one before, since
    // turning it has to carry the rest of the chain along.
    const bool linked = upper && lower && end &&
                        isBelow(lower->gameObject(), upper->gameObject()) &&
                        isBelow(end->gameObject(), lower->gameObject());
    if (!linked) {
        if (!reportedChain_[index(goal)]) {
            Log::error("HumanoidAvatar on '" + gameObject().path() + "': no " +
                       std::string(boneName(chain.upper)) + ", " +
                       std::string(boneName(chain.lower)) + " and " +
                       std::string(boneName(chain.end)) + " chain for the " +
                       std::string(kGoalNames[index(goal)]) + " goal");
        }
        // A broken chain comes back here each pass its goal has weight; the flag keeps that to one
        // error per goal.
        reportedChain_[index(goal)] = true;
        return;
    }
    const Goal& g = goals_[index(goal)];
    // The weight blends the target, not the rotations: with the end at x = 2, the goal at x = 6
    // and weight 0.25, the chain reaches for x = 3.
    const Vec3 target = lerp(end->position(), g.position, g.weight);
    const Quat upperAnimated = upper->localRotation();
    const Quat lowerAnimated = lower->localRotation();
    const bool leg = goal == AvatarIKGoal::LeftFoot || goal == AvatarIKGoal::RightFoot;
    // The pole turns with the avatar's object, so knees bend towards its own forward whichever way
    // it faces in the world.
    const Vec3 pole = gameObject().transform().transformDirection(leg ? kLegPole : kArmPole);
    solveTwoBoneIK(*upper, *lower, *end, target, pole);
    remember(upper->gameObject(), upperAnimated);
    remember(lower->gameObject(), lowerAnimated);
}

}  // namespace mud
