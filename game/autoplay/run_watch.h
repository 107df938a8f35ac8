#pragma once

#include <string>
#include <vector>

#include "engine/content/polyline.h"
#include "engine/core/registry.h"

namespace mud::game {

class AutoplayReport;
class DialogScript;
class GamePlayManager;
class LevelManager;
class MyParticleSystem;
class MyWayPoint;
class Timer;

// Watches one run of the gameplay scene the way a player follows it on screen, and reports
// what happens: checkpoints passed and the hazards they release, what those hazards then do
// (sheep walking their path, stones landing on the road, birds taking off), fires put out,
// the finish, an obstacle hit, and how the run ends. It only looks; it never calls into the
// scene.
class RunWatch {
public:
    enum class End { None, Complete, Failed };

    RunWatch(int level, const AutoplayReport& report);

    // Binds to the gameplay scene on show; false when the scene has no controller.
    bool attach();
    // Reports what changed since the last call and returns how the run stands.
    End poll();

    // The player's vehicle: the active one tagged "Player" that the controller drives.
    GameObject* vehicle() const;
    // The objective box while it is on show, waiting for its OK.
    GameObject* messageBox() const;
    std::string message() const;
    // The rating prompt while it is on show.
    GameObject* ratePrompt() const;
    float timeLeft() const;
    // Why the run failed, as a player would tell it.
    std::string whyFailed() const;

private:
    struct Watched {
        Ref<GameObject> object;
        std::string label;
        bool wasActive = false;
    };
    // What a released hazard is seen to do, reported once.
    struct Mover {
        Ref<GameObject> object;
        Vec3 start;
        Ref<MyWayPoint> walker;  // sheep: the waypoint walker that moves it
    };
    struct Motion {
        enum class Kind { Walk, Fall, Flight };
        Kind kind;
        std::string label;
        std::vector<Mover> movers;
        bool seen = false;
    };
    struct Fire {
        Ref<MyParticleSystem> fire;
        bool burning = false;
    };

    void watchHazards();
    void watchLevelContent();
    void watchMotion(const Watched& released);
    void reportCheckpoints();
    void reportMotion();
    void reportFires();
    void reportFinish();
    void reportHeld();

    int level_;
    const AutoplayReport& report_;
    Ref<GamePlayManager> gpm_;
    Ref<LevelManager> lm_;
    Ref<Timer> timer_;
    std::vector<Watched> checkpoints_;
    std::vector<Watched> hazards_;
    std::vector<Fire> fires_;
    std::vector<Motion> motions_;
    Polyline route_;
    int checkpointsPassed_ = 0;
    int firesOut_ = 0;
    bool finishSeen_ = false;
    bool held_ = false;
    std::string heldBy_;  // the obstacle that stopped the vehicle, "" for the end mark
};

}  // namespace mud::game
