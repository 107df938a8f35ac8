/*
 * Runs the game as a child process for the length of a test and trades one line of JSON for one
 * answer. Commands funnel through askLine(): ok() expects acceptance, refused() expects a refusal,
 * and probe(), callProbe() and frames() are built on ok(). A failed expectation is recorded
 * without stopping the helper, so the caller still gets a value back. The calls of one test share
 * the process and its data directory, so a later command sees what an earlier one changed.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/mudlark_process.h"

namespace mud::test {

using nlohmann::json;

// `mudlark --headless --drive` on the driver fixture content, with a fresh data directory.
class DriverSession : public ::testing::Test {
protected:
    static std::vector<std::string> driveArgs(const std::string& dataDir,
                                              std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {
            "--headless", "--drive",    "--content",         MUD_FIXTURES_DIR "/driver",
            "--scene",    "DriverMain", "--test-components", "--data-dir",
            dataDir};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    void SetUp() override { start(); }

    void start(std::vector<std::string> extra = {}) {
        game = std::make_unique<MudlarkProcess>(
            MudlarkProcess::Options{driveArgs(data.path(), extra)});
    }

    // One command, one parsed answer; a line that is not JSON fails the test.
    json ask(const json& command) { return askLine(command.dump()); }
    json askLine(const std::string& line) {
        const std::string answer = game->exchange(line);
        EXPECT_FALSE(answer.empty()) << "no answer to " << line.substr(0, 200) << "\nstderr:\n"
                                     << game->err();
        json parsed = json::parse(answer, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << answer;
        // The substitute is an object because callers go on to use value(), which throws on other
        // JSON types.
        return parsed.is_discarded() ? json{{"ok", false}, {"error", "(not JSON)"}} : parsed;
    }
    json ok(const json& command) {
        json a = ask(command);
        EXPECT_EQ(a.value("ok", false), true) << command.dump() << " -> " << a.dump();
        return a;
    }
    // The error of a refused command ("" if it was not refused).
    std::string refused(const json& command) { return refusedLine(command.dump()); }
    std::string refusedLine(const std::string& line) {
        json a = askLine(line);
        // The default is true here and false in ok(), so an answer without "ok" fails either way.
        EXPECT_EQ(a.value("ok", true), false) << line.substr(0, 200) << " -> " << a.dump();
        return a.value("error", "");
    }
    json probe(const std::string& field, const std::string& path = "Probe") {
        return ok({{"cmd", "get"},
                   {"path", path},
                   {"component", "DriverProbe"},
                   {"field", field}})["value"];
    }
    void callProbe(const std::string& method, const json& arg = nullptr,
                   const std::string& path = "Probe") {
        json c = {
            {"cmd", "call"}, {"path", path}, {"component", "DriverProbe"}, {"method", method}};
        // Null means no argument, so the key is left out.
        if (!arg.is_null()) c["arg"] = arg;
        ok(c);
    }
    void frames(long n) { ok({{"cmd", "frames"}, {"n", n}}); }

    // Declared before game, so it is destroyed after the process that uses it.
    ScratchDir data;
    std::unique_ptr<MudlarkProcess> game;
};

}  // namespace mud::test
