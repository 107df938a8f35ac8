/*
 * Holds one table of failure reasons and answers lookups in it by value and by name.
 * GamePlayManager takes the panel texts and the logged name from failReasonInfo, and its failLevel
 * turns a word into a value through failReasonFromName. A new FailReason needs its own row here,
 * or it is shown with the texts of None.
 */
#include "game/gameplay/fail_reason.h"

#include <array>

namespace mud::game {
namespace {

// Short words a child reads at a glance.
constexpr std::array<FailReasonInfo, 15> kReasons = {{
    {FailReason::None, "none", "Try again!", ""},
    {FailReason::TimeUp, "time", "Time ran out!", "Keep going and stay on the road."},
    {FailReason::Crash, "crash", "You crashed!", "Steer round things on the road."},
    {FailReason::Animal, "animal", "You hit an animal!", "Slow down and let the animals cross."},
    {FailReason::Person, "person", "You hit a person!", "Slow down and look out for people."},
    {FailReason::Car, "car", "You hit a car!", "Keep clear of the other cars."},
    {FailReason::Barrier, "barrier", "You hit a barrier!", "Steer round the barriers."},
    {FailReason::Rock, "rock", "You hit a rock!", "Steer round the rocks."},
    {FailReason::OffRoad, "offRoad", "You left the road!", "Stay on the road."},
    {FailReason::River, "river", "You drove into the river!",
     "Stay on the road, away from the water."},
    {FailReason::Cliff, "cliff", "You drove off the cliff!", "Slow down at the bends."},
    {FailReason::Lake, "lake", "You drove into the lake!",
     "Stay on the road, away from the water."},
    {FailReason::Ditch, "ditch", "You drove into the ditch!", "Stay on the road."},
    {FailReason::ClosedRoad, "closedRoad", "That road is closed!",
     "Follow your road, not the side streets."},
    {FailReason::BridgeBroke, "bridge", "The bridge broke!",
     "Cross the bridge slowly, in the middle."},
}};

}  // namespace

// Falls back to the first row, so None must stay at the top of the table. The reference points
// into static data and stays valid for the whole program.
const FailReasonInfo& failReasonInfo(FailReason reason) {
    for (const FailReasonInfo& r : kReasons) {
        if (r.reason == reason) return r;
    }
    return kReasons[0];
}

// The match is exact, including case, and out keeps its old value when nothing matches; failLevel
// relies on that to end up with None.
bool failReasonFromName(std::string_view name, FailReason& out) {
    for (const FailReasonInfo& r : kReasons) {
        if (r.name == name) {
            out = r.reason;
            return true;
        }
    }
    return false;
}

std::vector<std::pair<std::string, FailReason>> failReasonNames() {
    std::vector<std::pair<std::string, FailReason>> names;
    for (const FailReasonInfo& r : kReasons) names.emplace_back(std::string(r.name), r.reason);
    return names;
}

}  // namespace mud::game
