#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mud::game {

// Why a run failed, as the failed panel tells it. Scene content names a reason by its name
// ("animal", "river", ...); code passes the value to GamePlayManager::GameOver.
enum class FailReason {
    None,  // a failure that did not say why
    TimeUp,
    Crash,  // something that must not be hit, of no kind below
    Animal,
    Person,
    Car,
    Barrier,
    Rock,
    OffRoad,  // a failure area of no kind below
    River,
    Cliff,
    Lake,
    Ditch,
    ClosedRoad,
    BridgeBroke,
};

struct FailReasonInfo {
    FailReason reason;
    std::string_view name;  // in scene files and the driver
    std::string_view what;  // the panel's line: what happened
    std::string_view tip;   // the panel's second line: how to do better
};

const FailReasonInfo& failReasonInfo(FailReason reason);
// False for a name that is no reason.
bool failReasonFromName(std::string_view name, FailReason& out);
// Every reason by name, for a component's enum field.
std::vector<std::pair<std::string, FailReason>> failReasonNames();

}  // namespace mud::game
