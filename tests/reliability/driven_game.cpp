/*
 * Drives the game in a child process by sending one JSON command at a time and reading one answer
 * back. Every command goes through ask(), which parses the answer; ok() also demands success, and
 * log() and play() build on ok(). The process keeps its state between calls, so their order
 * matters. Failed checks are recorded and the test runs on.
 */
#include "reliability/driven_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace mud::test {

std::vector<std::string> shippedScenes() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : fs::directory_iterator(MUD_CONTENT_DIR "/scenes", ec)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified; sorting keeps the monkey's seed-to-scene choice repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool isShipped(const std::string& scene) {
    const std::vector<std::string> names = shippedScenes();
    return std::find(names.begin(), names.end(), scene) != names.end();
}

DrivenGame::DrivenGame(const std::string& dataDir, const std::vector<std::string>& prefix)
    : process_(MudlarkProcess::Options{{"--headless", "--drive", "--data-dir", dataDir}}, prefix) {}

json DrivenGame::ask(const json& command) {
    const std::string answer = process_.exchange(command.dump());
    json parsed = json::parse(answer, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << command.dump() << " -> '" << answer << "'\nstderr:\n"
                                        << process_.err();
    // The substitute refusal lets callers keep reading an object; through ok() it records a second
    // failure.
    return parsed.is_discarded() ? json{{"ok", false}, {"error", "(no answer)"}} : parsed;
}

json DrivenGame::ok(const json& command) {
    json a = ask(command);
    EXPECT_TRUE(a.value("ok", false)) << command.dump() << " -> " << a.dump();
    return a;
}

std::vector<std::string> DrivenGame::log() {
    const json answer = ok({{"cmd", "log"}});
    std::vector<std::string> lines;
    for (const json& line : answer["lines"]) lines.push_back(line);
    return lines;
}

void DrivenGame::play(const std::string& scene, long n) {
    ok({{"cmd", "load"}, {"scene", scene}});
    frames(n);
    const json briefings = ok({{"cmd", "find"}, {"component", "DialogScript"}})["paths"];
    // Without a briefing the scene gets n frames; with one, 2n: 100 before dismissal and 100 after
    // for n = 100.
    if (briefings.empty()) return;
    ok({{"cmd", "call"},
        {"path", briefings[0]},
        {"component", "DialogScript"},
        {"method", "hideObjBox"}});
    frames(n);
}

size_t countContaining(const std::vector<std::string>& lines, const std::string& text) {
    // A line counts once however often it holds the text.
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

}  // namespace mud::test
