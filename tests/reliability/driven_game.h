#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/mudlark_process.h"

namespace mud::test {

using nlohmann::json;

// The scenes the game ships (content/scenes/*.json), by name, sorted. The harnesses walk all
// of them, so a scene that lands later is covered without a change here.
std::vector<std::string> shippedScenes();
bool isShipped(const std::string& scene);

// `mudlark --headless --drive` on the shipped content with one data directory, started at the
// main menu. An answer that is not JSON fails the test; so does a refusal where ok() expects
// success.
class DrivenGame {
public:
    // `prefix` starts the binary through another program (see MudlarkProcess::Options).
    explicit DrivenGame(const std::string& dataDir, const std::vector<std::string>& prefix = {});

    json ask(const json& command);
    json ok(const json& command);
    json frames(long n) { return ok({{"cmd", "frames"}, {"n", n}}); }
    std::string scene() { return ok({{"cmd", "scene"}}).value("scene", ""); }
    json memory() { return ok({{"cmd", "prefs"}})["values"]; }
    json disk() { return ok({{"cmd", "prefsDisk"}})["values"]; }
    // Every log line so far, errors and warnings with their "error: " / "warning: " prefix.
    std::vector<std::string> log();
    // Loads a scene and runs it for a while; a gameplay scene also has its briefing dismissed,
    // so that its countdown runs.
    void play(const std::string& scene, long frames);

    MudlarkProcess::Result finish() { return process_.finish(); }
    std::string err() const { return process_.err(); }

private:
    MudlarkProcess process_;
};

// Lines that contain `text`.
size_t countContaining(const std::vector<std::string>& lines, const std::string& text);

}  // namespace mud::test
