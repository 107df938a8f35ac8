// The four player vehicles on open pads of mud, grass and tarmac, dry and wet: 0 to 100 m,
// top speed, braking from 20 m/s, the full-lock turn at 10 m/s with its peak sideways
// acceleration and slip, the bounce after a drop and how far a crate is pushed. The grid goes
// to stderr (the bench log) and, with --grid, to stdout; the table rows are the orderings the
// vehicles' characters are built on.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/vehicle/handling_trial.h"
#include "game/register_game.h"

namespace {

// A vehicle under trial: `name` labels its grid row and its entries in the table rows, `prefab` is
// what measureHandling is given.
struct Vehicle {
    const char* name;
    const char* prefab;
};
// The order is a contract: main's Jeep, Pickup, Hauler, Rally enum indexes the measured figures by
// position here, and its loops count to 4. A vehicle added or moved here needs both changed.
constexpr Vehicle kVehicles[] = {{"Jeep", "prefabs/vehicles/jeep.json"},
                                 {"Pickup", "prefabs/vehicles/pickup.json"},
                                 {"Hauler", "prefabs/vehicles/hauler.json"},
                                 {"Rally", "prefabs/vehicles/rally.json"}};
struct Ground {
    const char* name;
    mud::HandlingGround ground;
};
// Here too position matters: main's Tarmac, WetTarmac, Mud enum stands for indices 0, 1 and 2. New
// grounds belong at the end; wet mud and grass appear in the grid but in no verdict.
const Ground kGrounds[] = {{"tarmac", {mud::Surface::Tarmac, false}},
                           {"wet tarmac", {mud::Surface::Tarmac, true}},
                           {"mud", {mud::Surface::Mud, false}},
                           {"wet mud", {mud::Surface::Mud, true}},
                           {"grass", {mud::Surface::Grass, false}}};

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at, so --grid has no effect in a later position.
    const bool grid = argc > 1 && std::strcmp(argv[1], "--grid") == 0;
    mud::registerEngineTypes();
    mud::game::registerGameTypes();  // the vehicle prefabs carry the water cannon
    mud::SceneManager::setContentDir(MUD_CONTENT_DIR);
    // Indexed as figures[vehicle][ground], in the order of the two arrays above.
    std::vector<std::vector<mud::HandlingFigures>> figures;
    std::string table =
        "| vehicle | ground | 0-100 m | top speed | braking from 20 m/s | turn radius at 10 m/s | "
        "peak lateral | peak slip | settling after a drop | crate pushed "
        "|\n|---|---|---|---|---|---|---|---|---|"
        "---|\n";
    for (const Vehicle& v : kVehicles) {
        // The reference stays valid through the inner loop because `figures` itself grows only
        // when the next vehicle starts.
        auto& row = figures.emplace_back();
        for (const Ground& g : kGrounds) {
            // Every pairing is measured, 4 vehicles x 5 grounds = 20 trials, with or without
            // --grid.
            const mud::HandlingFigures f = mud::measureHandling(v.prefab, g.ground);
            row.push_back(f);
            char line[320];
            std::snprintf(line, sizeof line,
                          "| %s | %s | %.1f s | %.1f m/s | %.1f m | %.1f m | %.1f m/s2 | %.1f m/s "
                          "| %.2f s | %.1f m |\n",
                          v.name, g.name, f.to100m, f.topSpeed, f.braking, f.turnRadius,
                          f.peakLateral, f.peakSlip, f.bounce, f.push);
            table += line;
        }
    }
    // The grid goes to stderr in both modes, which keeps stdout to one table: the grid with
    // --grid, the verdict rows without.
    std::fputs(table.c_str(), stderr);
    if (grid) {
        std::fputs(table.c_str(), stdout);
        return 0;
    }

    using mud::bench::fmt;
    using mud::bench::print;
    using mud::bench::verdict;
    enum { Jeep, Pickup, Hauler, Rally };
    enum { Tarmac, WetTarmac, Mud };
    // Lists one figure for all four vehicles on one ground; the member pointer picks which. Values
    // are rounded to one decimal, so 6.04 prints as 6.0.
    auto each = [&](int ground, float mud::HandlingFigures::*field, const char* unit) {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            if (i) out += ", ";
            out += std::string(kVehicles[i].name) + " " +
                   fmt("%.1f", double(figures[i][ground].*field)) + unit;
        }
        return out;
    };
    // The unrounded figure, used for the verdicts: two vehicles may print alike in a row and still
    // be ranked.
    auto at = [&](int v, int ground, float mud::HandlingFigures::*field) {
        return figures[v][ground].*field;
    };
    using F = mud::HandlingFigures;
    mud::bench::printHeader();
    // Three strict comparisons of neighbours fix the whole order; a tie between any two neighbours
    // gives MISSED.
    print({"handling: 0-100 m on tarmac", each(Tarmac, &F::to100m, " s"), "-", "-",
           "Rally < Pickup < Jeep < Hauler",
           verdict(at(Rally, Tarmac, &F::to100m) < at(Pickup, Tarmac, &F::to100m) &&
                   at(Pickup, Tarmac, &F::to100m) < at(Jeep, Tarmac, &F::to100m) &&
                   at(Jeep, Tarmac, &F::to100m) < at(Hauler, Tarmac, &F::to100m))});
    // The pattern for the rows below: a flag starts true and one failed comparison clears it for
    // good. Each list omits the vehicle being judged, since a strict comparison with itself would
    // always fail.
    bool rallyFastest = true, haulerSlowest = true;
    for (int i : {Jeep, Pickup, Hauler}) {
        rallyFastest =
            rallyFastest && at(Rally, Tarmac, &F::topSpeed) > at(i, Tarmac, &F::topSpeed);
    }
    for (int i : {Jeep, Pickup, Rally}) {
        haulerSlowest =
            haulerSlowest && at(Hauler, Tarmac, &F::topSpeed) < at(i, Tarmac, &F::topSpeed);
    }
    print({"handling: top speed on tarmac", each(Tarmac, &F::topSpeed, " m/s"), "-", "-",
           "Rally highest, Hauler lowest", verdict(rallyFastest && haulerSlowest)});
    // A smaller radius is the tighter turn, so the Jeep must be below the others and the Hauler
    // above them.
    bool jeepTightest = true, haulerWidest = true;
    for (int i : {Pickup, Hauler, Rally}) {
        jeepTightest =
            jeepTightest && at(Jeep, Tarmac, &F::turnRadius) < at(i, Tarmac, &F::turnRadius);
    }
    for (int i : {Jeep, Pickup, Rally}) {
        haulerWidest =
            haulerWidest && at(Hauler, Tarmac, &F::turnRadius) > at(i, Tarmac, &F::turnRadius);
    }
    print({"handling: turn radius on tarmac", each(Tarmac, &F::turnRadius, " m"), "-", "-",
           "Jeep smallest, Hauler largest", verdict(jeepTightest && haulerWidest)});
    // Both flags read the mud column but different figures: sideways acceleration for the Pickup,
    // slip for the Rally.
    bool pickupGrips = true, rallySlides = true;
    for (int i : {Jeep, Hauler, Rally}) {
        pickupGrips = pickupGrips && at(Pickup, Mud, &F::peakLateral) > at(i, Mud, &F::peakLateral);
    }
    for (int i : {Jeep, Pickup, Hauler}) {
        // A margin, not just first place: if another vehicle slips 4 m/s, the Rally must exceed 6
        // m/s.
        rallySlides = rallySlides && at(Rally, Mud, &F::peakSlip) > 1.5f * at(i, Mud, &F::peakSlip);
    }
    print({"handling: peak lateral on mud", each(Mud, &F::peakLateral, " m/s2"), "-", "-",
           "Pickup most", verdict(pickupGrips)});
    print({"handling: peak slip on mud", each(Mud, &F::peakSlip, " m/s"), "-", "-",
           "Rally over 1.5 x every other", verdict(rallySlides)});
    // Bounce is a settling time, so the largest value means the vehicle that takes longest to come
    // to rest.
    bool jeepBounces = true, haulerPushes = true;
    for (int i : {Pickup, Hauler, Rally}) {
        jeepBounces = jeepBounces && at(Jeep, Tarmac, &F::bounce) > at(i, Tarmac, &F::bounce);
    }
    for (int i : {Jeep, Pickup, Rally}) {
        haulerPushes = haulerPushes && at(Hauler, Tarmac, &F::push) > at(i, Tarmac, &F::push);
    }
    print({"handling: settling after a 0.3 m drop", each(Tarmac, &F::bounce, " s"), "-", "-",
           "Jeep most", verdict(jeepBounces)});
    print({"handling: 600 kg crate met at 8 m/s, coasting", each(Tarmac, &F::push, " m"), "-", "-",
           "Hauler furthest", verdict(haulerPushes)});
    // Unlike the rows above, this sets each vehicle against itself on two grounds. The row prints
    // the mud radii only; the tarmac ones are in the turn radius row.
    bool mudWider = true;
    for (int i = 0; i < 4; ++i)
        mudWider = mudWider && at(i, Mud, &F::turnRadius) > at(i, Tarmac, &F::turnRadius);
    print({"handling: full lock on mud against tarmac", each(Mud, &F::turnRadius, " m"), "-", "-",
           "every vehicle wider on mud", verdict(mudWider)});
    // A MISSED verdict does not change the exit code; it shows only in the table.
    return 0;
}
