/*
 * Follows one run of a level by polling scene state and turning changes into report lines.
 * attach() must succeed first: it binds the controller, level manager and timer, then records the
 * starting state of hazards, checkpoints, fires and the route. Each poll() compares the scene with
 * that stored state, says what changed, and answers whether the run is still open, complete or
 * failed. A hazard that becomes active during a poll gets its moving parts recorded, and later
 * polls judge their movement against those starting positions. whyFailed() relies on what earlier
 * polls noted about a held vehicle.
 */
#include "game/autoplay/run_watch.h"

#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/car_controller.h"
#include "game/autoplay/autoplay_report.h"
#include "game/gameplay/destination_point.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/fly_away.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/gameplay/obstacles.h"
#include "game/gameplay/proximity_release.h"
#include "game/gameplay/timer.h"
#include "game/machines/my_particle_system.h"
#include "game/state/game_constants.h"
#include "game/traffic/my_way_point.h"

namespace mud::game {

namespace {

// What each hazard of the level set-up is, in words.
struct HazardName {
    // A pointer to member, so one constant table can be applied to whichever LevelManager attach()
    // finds.
    Ref<GameObject> LevelManager::*field;
    const char* label;
};
constexpr HazardName kHazards[] = {
    {&LevelManager::level1Sheeps, "sheep"},        {&LevelManager::level2Pigeons, "pigeons"},
    {&LevelManager::level3Stones, "stones"},       {&LevelManager::level4Pigeons, "pigeons"},
    {&LevelManager::level5Stones, "stones"},       {&LevelManager::level5Sheeps, "sheep"},
    {&LevelManager::level6Pigeons, "pigeons"},     {&LevelManager::level7Stones1, "stones"},
    {&LevelManager::level7Stones2, "more stones"}, {&LevelManager::level7Sheeps, "sheep"},
    {&LevelManager::level8Stones, "stones"},       {&LevelManager::level8Sheeps, "sheep"},
    {&LevelManager::level9Pigeon1, "pigeons"},     {&LevelManager::level9Pigeon2, "pigeons"},
    {&LevelManager::level9Pigeon3, "pigeons"},
};

// What a player would call a hazard doing its thing: a sheep two waypoints into its walk, a
// stone that started off the road come down within the road's half width (plus a shoulder)
// of the route, a bird a few metres up. Some rock falls start on level ground and roll, so a
// stone is judged by where it ends up, not by how far it dropped.
constexpr int kWaypointsWalked = 2;
// Metres from the route, measured by Polyline::nearest, within which a stone counts as on the
// road.
constexpr float kRoadReach = 5.0f;
constexpr float kFlightClimb = 3.0f;

// A null reference reads as not on show, so callers can pass optional panels and objects without
// checking them first.
bool active(const Ref<GameObject>& o) {
    return o && o->activeInHierarchy();
}

// Height is ignored: (0, 5, 0) and (3, 0, 4) are 5 apart.
float horizontalDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The name of the nearest object on show that carries T and the tag, within `range` metres.
template <class T>
std::string nearest(const GameObject* from, std::string_view tag, float range) {
    if (!from) return "";
    const Vec3 at = from->transform().position();
    std::string name;
    // The limit shrinks to each closer match. The comparison is strict, so an object exactly at
    // the range is left out and the first of two equally near ones wins.
    float best = range;
    for (T* t : World::get().findObjectsOfType<T>()) {
        const GameObject& o = t->gameObject();
        if (!o.compareTag(tag)) continue;
        const float d = horizontalDistance(o.transform().position(), at);
        if (d < best) {
            best = d;
            name = o.name();
        }
    }
    return name;
}

}  // namespace

// The report is kept by reference and must outlive this watch.
RunWatch::RunWatch(int level, const AutoplayReport& report) : level_(level), report_(report) {}

// The lists are rebuilt on each call, but the counters, finishSeen_ and held_ are not reset, so
// one RunWatch serves one run. lm_ has to be set before the two watch calls, which read it;
// without a level manager they leave their lists empty.
bool RunWatch::attach() {
    gpm_ = World::get().findObjectOfType<GamePlayManager>();
    if (!gpm_) return false;
    lm_ = gpm_->lm.get();
    timer_ = gpm_->time.get();
    watchHazards();
    watchLevelContent();
    return true;
}

void RunWatch::watchHazards() {
    hazards_.clear();
    if (!lm_) return;
    for (const HazardName& h : kHazards) {
        const Ref<GameObject>& o = (*lm_).*h.field;
        // The current state is stored as the baseline, so a hazard already active at attach is not
        // announced as released.
        if (o) hazards_.push_back({o, h.label, active(o)});
    }
    for (size_t i = 0; i < lm_->level10Objects.size(); ++i) {
        const Ref<GameObject>& o = lm_->level10Objects[i];
        if (o) hazards_.push_back({o, "guide " + std::to_string(i + 1), active(o)});
    }
    if (const Ref<GameObject>& line = lm_->level10FinishLine) {
        hazards_.push_back({line, "the finish line", active(line)});
    }
}

void RunWatch::watchLevelContent() {
    checkpoints_.clear();
    fires_.clear();
    motions_.clear();
    route_ = Polyline();
    // Levels count from 1 while the vector counts from 0. The test for less than 1 comes before
    // the cast, which would turn a negative level into a huge index.
    if (!lm_ || level_ < 1 || static_cast<size_t>(level_) > lm_->levels.size()) return;
    const GameObject* root = lm_->levels[level_ - 1].get();
    if (!root) return;
    // A route needs at least two points; otherwise route_ stays empty and falling stones are never
    // reported.
    if (const GameObject* route = root->find("Route"); route && route->childCount() >= 2) {
        std::vector<Vec3> points;
        for (size_t i = 0; i < route->childCount(); ++i)
            points.push_back(route->child(i)->transform().position());
        route_ = Polyline::smooth(points);
    }
    for (DestinationPoint* d : root->getComponentsInChildren<DestinationPoint>(true)) {
        GameObject& o = d->gameObject();
        if (o.compareTag("Animal")) checkpoints_.push_back({&o, o.name(), o.activeInHierarchy()});
    }
    for (MyParticleSystem* f : root->getComponentsInChildren<MyParticleSystem>(true)) {
        // Starts as not burning whatever the scene shows; the first poll fills in the real state,
        // so a fire must be seen burning before it can be reported out.
        fires_.push_back({f, false});
    }
}

// All reports run before the outcome is decided, so events of the final frame are still said and a
// hit is noted before whyFailed() is asked. Completion is tested before failure and needs both the
// flag and its panel on show.
RunWatch::End RunWatch::poll() {
    if (!gpm_) return End::Failed;
    reportCheckpoints();
    reportMotion();
    reportFires();
    reportFinish();
    reportHeld();
    if (GameConstants::isLevelComplete && active(gpm_->levelCompletePanel)) return End::Complete;
    if (active(gpm_->levelFailPanel) || active(gpm_->confirmPanel)) return End::Failed;
    return End::None;
}

// A checkpoint counts as passed when it goes from active to inactive, and a hazard as released on
// the opposite change. Both are gathered before anything is said so that they can share a line.
void RunWatch::reportCheckpoints() {
    int passed = 0;
    for (Watched& c : checkpoints_) {
        const bool now = active(c.object);
        if (c.wasActive && !now) ++passed;
        c.wasActive = now;
    }
    std::string released;
    for (Watched& h : hazards_) {
        const bool now = active(h.object);
        if (now && !h.wasActive) {
            released += (released.empty() ? "" : " and ") + h.label;
            // Must happen in the poll that sees the release, because the positions taken here are
            // the starting points for later judgement.
            watchMotion(h);
        }
        h.wasActive = now;
    }
    for (int i = 1; i <= passed; ++i) {
        std::string line = "checkpoint " + std::to_string(++checkpointsPassed_);
        // Releases are credited to the last checkpoint of the poll. With two already passed and
        // two more now, sheep released gives "checkpoint 3", then "checkpoint 4: sheep released".
        if (i == passed && !released.empty()) line += ": " + released + " released";
        report_.say(line);
    }
    if (passed == 0 && !released.empty()) report_.say("hazard released: " + released);
}

// The moving parts of a hazard just released: its waypoint walkers, the bodies its rock falls
// let go, the birds its take-off lifts. Guides and the finish line stand still.
void RunWatch::watchMotion(const Watched& released) {
    GameObject* hazard = released.object.get();
    if (!hazard) return;
    Motion walk{Motion::Kind::Walk, released.label, {}};
    for (MyWayPoint* w : hazard->getComponentsInChildren<MyWayPoint>(true)) {
        walk.movers.push_back({&w->gameObject(), w->transform().position(), w});
    }
    Motion fall{Motion::Kind::Fall, released.label, {}};
    for (ProximityRelease* r : hazard->getComponentsInChildren<ProximityRelease>(true)) {
        for (Rigidbody* b : r->gameObject().getComponentsInChildren<Rigidbody>(true)) {
            // The body on the releasing object itself is not one of the falling stones.
            if (&b->gameObject() != &r->gameObject())
                fall.movers.push_back({&b->gameObject(), b->transform().position(), nullptr});
        }
    }
    Motion flight{Motion::Kind::Flight, released.label, {}};
    for (FlyAway* f : hazard->getComponentsInChildren<FlyAway>(true)) {
        // Without a separate flock object, the direct children of the component's own object are
        // taken as the birds.
        GameObject* flock = f->flock ? f->flock.get() : &f->gameObject();
        for (size_t i = 0; i < flock->childCount(); ++i) {
            GameObject* bird = flock->child(i);
            flight.movers.push_back({bird, bird->transform().position(), nullptr});
        }
    }
    // Kinds with no movers are dropped, so a guide or finish line without such parts adds nothing
    // to watch.
    for (Motion* m : {&walk, &fall, &flight}) {
        if (!m->movers.empty()) motions_.push_back(std::move(*m));
    }
}

// One mover doing its thing is enough for the whole group, and seen then keeps the line from being
// repeated.
void RunWatch::reportMotion() {
    for (Motion& m : motions_) {
        if (m.seen) continue;
        for (const Mover& mover : m.movers) {
            const GameObject* o = mover.object.get();
            if (!o || !o->activeInHierarchy()) continue;
            const Vec3 at = o->transform().position();
            switch (m.kind) {
                case Motion::Kind::Walk:
                    m.seen = mover.walker && mover.walker->num >= kWaypointsWalked;
                    break;
                case Motion::Kind::Fall:
                    // The stone must have started off the road: one going from 12 m to 4 m from
                    // the route counts, while one that started 3 m away never does.
                    m.seen = !route_.empty() && route_.nearest(mover.start).distance > kRoadReach &&
                             route_.nearest(at).distance <= kRoadReach;
                    break;
                case Motion::Kind::Flight:
                    // A bird that started at height 2 counts once it is above 5.
                    m.seen = at.y > mover.start.y + kFlightClimb;
                    break;
            }
            // The breaks inside the switch leave only the switch; this one ends the search through
            // the movers.
            if (m.seen) break;
        }
        if (!m.seen) continue;
        switch (m.kind) {
            case Motion::Kind::Walk:
                report_.say(m.label + " walk their waypoints");
                break;
            case Motion::Kind::Fall:
                report_.say(m.label + " fall onto the road");
                break;
            case Motion::Kind::Flight:
                report_.say(m.label + " fly");
                break;
        }
    }
}

void RunWatch::reportFires() {
    for (Fire& f : fires_) {
        if (!f.fire) continue;
        const bool burning =
            active(f.fire->fireHigh) || active(f.fire->fireMedium) || active(f.fire->fireLow);
        // Numbered in the order the fires go out, not by their place in the level. A fire that
        // relights and goes out again is counted again.
        if (f.burning && !burning) report_.say("fire " + std::to_string(++firesOut_) + " out");
        f.burning = burning;
    }
}

void RunWatch::reportFinish() {
    if (finishSeen_ || !active(gpm_->levelCompletePlatform)) return;
    finishSeen_ = true;
    report_.say("finish");
}

// An obstacle and the end-of-course mark both hold the vehicle where it is; the mark also
// takes the HUD away while it counts down to the completion.
void RunWatch::reportHeld() {
    GameObject* car = vehicle();
    const Rigidbody* body = car ? car->getComponent<Rigidbody>() : nullptr;
    // A kinematic body is the sign that the vehicle is being held. held_ latches, so only the
    // first hold is reported.
    if (held_ || !body || !body->isKinematic) return;
    held_ = true;
    // The hidden HUD tells the end mark from an obstacle, and heldBy_ stays empty in that case.
    if (!active(gpm_->mainCanvas)) {
        report_.say("end of course");
        return;
    }
    heldBy_ = nearest<Obstacles>(car, "obstacle", 30.0f);
    report_.say("hit " + (heldBy_.empty() ? std::string("an obstacle") : heldBy_));
}

// The controller's own player is preferred if active and tagged; otherwise the first active tagged
// object with a CarController is used, which passes over other objects sharing the tag.
GameObject* RunWatch::vehicle() const {
    if (!gpm_) return nullptr;
    GameObject* player = gpm_->player.get();
    if (player && player->activeInHierarchy() && player->compareTag("Player")) return player;
    for (GameObject* o : World::get().findAllWithTag("Player")) {
        if (o->activeInHierarchy() && o->getComponent<CarController>()) return o;
    }
    return nullptr;
}

GameObject* RunWatch::messageBox() const {
    GameObject* box = gpm_ && gpm_->dialogScript ? &gpm_->dialogScript->gameObject() : nullptr;
    return box && box->activeInHierarchy() ? box : nullptr;
}

std::string RunWatch::message() const {
    const DialogScript* d = gpm_ ? gpm_->dialogScript.get() : nullptr;
    return d && d->dialogText ? d->dialogText->text : "";
}

GameObject* RunWatch::ratePrompt() const {
    return gpm_ && active(gpm_->rateUsPanel) ? gpm_->rateUsPanel.get() : nullptr;
}

float RunWatch::timeLeft() const {
    return timer_ ? timer_->timeLeft : 0.0f;
}

// Causes are tried from most to least certain: a noted hold, then a timer at 1 or below, then the
// nearest "End" destination.
std::string RunWatch::whyFailed() const {
    if (held_ && !heldBy_.empty()) return "hit " + heldBy_;
    if (held_) return "hit an obstacle";
    if (timer_ && timer_->timeLeft <= 1.0f) return "the countdown ran out";
    const std::string area =
        nearest<DestinationPoint>(vehicle(), "End", std::numeric_limits<float>::max());
    return area.empty() ? "a failure area" : "drove into " + area;
}

}  // namespace mud::game
