// Loading each scene under content/scenes headless, from the load to the end of its first
// frame (so that what its components generate in awake and start is counted), beside reading
// and parsing the same file with nlohmann-json alone. Also a generated scene of 5,000
// objects with three components each, built from text. Rounds alternate between a load and
// its reference; figures are medians. Goals: GamePlay at most 150 ms, the generated scene at
// most 50 ms.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/register_game.h"
#include "game/state/game_constants.h"

namespace {

using namespace mud;
using namespace mud::bench;
namespace fs = std::filesystem;

// Odd, so the median is one measured round and a single slow one cannot move it far.
constexpr int kRounds = 7;
constexpr double kGamePlayGoalMs = 150;
constexpr double kGeneratedGoalMs = 50;

// A small component with one number, one text and one reference, so the generated scene exercises
// these kinds of field. Its angle is not described to the schema and so cannot be set from a
// scene.
class Spinner : public Component {
public:
    static void describe(Schema<Spinner>& s) {
        s.field("speed", &Spinner::speed);
        s.field("label", &Spinner::label);
        s.field("target", &Spinner::target);
    }
    void update() override { angle += speed; }
    float speed = 1;
    float angle = 0;
    std::string label;
    Ref<GameObject> target;
};

// Each object points to the one before it, so the loader has references to resolve throughout:
// object 3 has the id "o3" and the target "#o2". Object 0 has no predecessor and points to itself.
std::string generatedScene(int objects) {
    std::string s = "{\"objects\": [";
    for (int i = 0; i < objects; ++i) {
        if (i) s += ",";
        std::string id = "o" + std::to_string(i);
        std::string prev = "#o" + std::to_string(i > 0 ? i - 1 : 0);
        s += "{\"id\":\"" + id + "\",\"name\":\"Obj" + std::to_string(i) +
             "\",\"position\":[1,2,3],\"components\":[{\"type\":\"BenchSpinner\",\"speed\":2,"
             "\"label\":\"a\"},{\"type\":\"BenchSpinner\",\"target\":\"" +
             prev + "\"},{\"type\":\"BenchSpinner\",\"label\":\"c\"}]}";
    }
    return s + "]}";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves this empty, and the caller gets an empty string.
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reading and parsing the file, comments allowed as our loader allows them.
double parseOnly(const std::string& path) {
    const auto t0 = Clock::now();
    nlohmann::json j = nlohmann::json::parse(readAll(path), nullptr, true, true);
    // Taken before the parsed document is destroyed at the end of the function, so freeing it is
    // not counted.
    const auto t1 = Clock::now();
    if (j.is_discarded()) std::fprintf(stderr, "%s did not parse\n", path.c_str());
    return msBetween(t0, t1);
}

// The state the level selection leaves for the gameplay scene.
void chooseLevelOne() {
    game::GameConstants::activeLevel = 1;
    game::GameConstants::ActiveCar1 = true;
    game::GameConstants::isLevelComplete = game::GameConstants::isLevelFail = false;
}

double loadOnce(const std::string& name, std::string& error) {
    // Clearing the previous scene and setting up the level come before the clock starts, so only
    // loading and the first frame are timed.
    World::get().reset();
    chooseLevelOne();
    // The time scale is shared by all scenes, so a value left by the one before would otherwise
    // carry over into this first frame.
    Time::setTimeScale(1);
    const auto t0 = Clock::now();
    error = SceneManager::loadNow(name);
    World::get().frame(1 / 60.f);
    const auto t1 = Clock::now();
    return msBetween(t0, t1);
}

void measureScene(const std::string& name) {
    const std::string path = SceneLoader::scenePath(name);
    std::vector<double> ours, parse;
    std::string error;
    // The first error ends the loop, and the table then shows it in place of figures. Load and
    // parse take turns so that a busy spell on the machine affects both.
    for (int r = 0; r < kRounds && error.empty(); ++r) {
        ours.push_back(loadOnce(name, error));
        parse.push_back(parseOnly(path));
    }
    const std::string figure = "scene load, " + name + " (headless, to the end of its first frame)";
    // Only this scene is judged; the others are listed with "-" for goal and verdict.
    const bool hasGoal = name == "GamePlay";
    const std::string goal = hasGoal ? "<= 150 ms" : "-";
    if (!error.empty()) {
        print({figure, "n/a (" + error + ")", "-", "-", goal, "n/a"});
        return;
    }
    const double o = median(ours), p = median(parse);
    print({figure, ms(o), "nlohmann-json parse of the file: " + ms(p), ratio(o / p), goal,
           hasGoal ? verdict(o <= kGamePlayGoalMs) : "-"});
}

void measureGenerated() {
    // Built once, outside the timing, so all rounds read the same text.
    const std::string text = generatedScene(5000);
    std::vector<double> ours, parse;
    for (int r = 0; r < kRounds; ++r) {
        World::get().reset();
        std::string error;
        const auto t0 = Clock::now();
        auto scene = SceneLoader::buildSceneFromText("Bench", text, "Bench.json", error);
        const auto t1 = Clock::now();
        if (!scene) {
            print({"scene build, generated 5,000 objects", "n/a (" + error + ")", "-", "-",
                   "<= 50 ms", "n/a"});
            return;
        }
        // The built scene is never run, only handed back to be thrown away. This falls between the
        // two timed spans and counts in neither.
        SceneLoader::discard(std::move(scene));
        const auto t2 = Clock::now();
        nlohmann::json j = nlohmann::json::parse(text);
        const auto t3 = Clock::now();
        ours.push_back(msBetween(t0, t1));
        parse.push_back(msBetween(t2, t3));
    }
    const double o = median(ours), p = median(parse);
    print({"scene build, generated 5,000 objects x 3 components (from text)", ms(o),
           "nlohmann-json parse of the text: " + ms(p), ratio(o / p), "<= 50 ms",
           verdict(o <= kGeneratedGoalMs)});
}

}  // namespace

int main() {
    registerEngineTypes();
    game::registerGameTypes();
    // Has to be the type name that generatedScene writes, and has to be registered before
    // measureGenerated builds from it.
    Registry::get().add<Spinner>("BenchSpinner");
    Prefs::openInMemory();
    Log::setEcho(std::getenv("MUD_BENCH_LOG") != nullptr);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(SceneManager::contentDir() + "/scenes")) {
        // The scene's name is the file name without its ending: GamePlay.json becomes "GamePlay",
        // the name measureScene compares for the goal.
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    }
    // Directory entries come in no fixed order; sorting keeps the rows in the same place from run
    // to run.
    std::sort(names.begin(), names.end());
    printHeader();
    for (const std::string& name : names) measureScene(name);
    // The loop above lists only files that exist, so a missing gameplay scene gets its own n/a row
    // and its goal stays visible.
    if (!SceneManager::exists("GamePlay")) {
        print(notAvailable("scene load, GamePlay (headless, to the end of its first frame)",
                           "content/scenes/GamePlay.json", "<= 150 ms"));
    }
    measureGenerated();
    World::get().reset();
    return 0;
}
