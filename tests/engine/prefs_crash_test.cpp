/*
 * Kills a separate writer program with SIGKILL at random moments and checks that the preferences
 * it leaves are one whole save, no older than the last one it reported. runAndKill starts the
 * writer and gathers its output, and parse turns that into the last counter printed. The test then
 * opens the same directory through Prefs and lets the writer's torn function compare the stored
 * values with the stored counter. The directory is kept from one kill to the next, so the counter
 * must not go back either.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace mud {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What a killed writer printed: whether it got going, and the last counter it saw saved.
struct Printed {
    bool started = false;
    std::optional<int> lastSaved;
};

Printed parse(const std::string& out) {
    Printed printed;
    // A kill can cut a number short: "started", "41" and an unfinished "4" must give 41, not 4.
    // With no newline at all, npos + 1 wraps to 0 and nothing is parsed.
    std::istringstream lines(out.substr(0, out.rfind('\n') + 1));  // whole lines only
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "started") {
            printed.started = true;
        } else if (!line.empty()) {
            // Any other line has to be a number, since stoi throws on anything else.
            printed.lastSaved = std::stoi(line);
        }
    }
    return printed;
}

// Reads what is ready on fd within `wait`; false at end of file.
bool readReady(int fd, std::chrono::nanoseconds wait, std::string& out) {
    pollfd p{fd, POLLIN, 0};
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(wait);
    // timespec wants the nanoseconds below one second, so 1.5 s becomes 1 and 500000000. ppoll is
    // used because poll counts in whole milliseconds, too coarse for these delays.
    const timespec ts{static_cast<time_t>(secs.count()), static_cast<long>((wait - secs).count())};
    // A timeout or a failed wait counts as still open, so callers must keep their own deadline.
    if (ppoll(&p, 1, &ts, nullptr) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
}

// Runs the writer on dir and kills it `delay` after it says it started.
Printed runAndKill(const char* writer, const std::string& dir, std::chrono::microseconds delay) {
    int fds[2];
    // The flag closes both pipe ends in the writer when it is executed; the copy that dup2 puts on
    // standard output doesn't carry it and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Takes the writer down too if the test process dies first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fds[1], STDOUT_FILENO);
        execl(writer, writer, dir.c_str(), nullptr);
        // Reached if execl fails. _exit skips the exit handlers and buffered output copied from
        // the parent.
        _exit(127);
    }
    // While the parent held this end, the pipe would not reach end of file after the writer's
    // death.
    close(fds[1]);
    std::string out;
    bool open = pid > 0;
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (open && out.find('\n') == std::string::npos && Clock::now() < giveUp) {
        open = readReady(fds[0], std::chrono::milliseconds(50), out);
    }
    // The delay counts from the first full line, so a slow program start doesn't use it up.
    const auto killAt = Clock::now() + delay;
    while (open && Clock::now() < killAt) open = readReady(fds[0], killAt - Clock::now(), out);
    if (pid > 0) kill(pid, SIGKILL);
    // Counters printed just before the kill may still sit in the pipe; missing them would make the
    // check on the last save too lenient.
    while (readReady(fds[0], std::chrono::seconds(5), out)) {
    }
    close(fds[0]);
    // Returns once the writer is gone, so the store isn't opened beside a live one and no zombies
    // pile up.
    if (pid > 0) waitpid(pid, nullptr, 0);
    return parse(out);
}

std::string integrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Without the create flag a missing file is an error. Write access lets SQLite recover from a
    // journal the killed writer left behind.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        // The first row is "ok" or the first problem found. If preparing failed, the null
        // statement makes this step fail and the error message is returned.
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

// Empty when the store reads as one whole save of the writer (or none at all).
std::string savesTorn(int counter) {
    std::ostringstream why;
    // A counter of 0 stands for no save yet, so a single stored key already means part of one.
    if (counter == 0) {
        if (!Prefs::entries().empty()) why << "keys without a counter";
        return why.str();
    }
    if (Prefs::getInt("twice") != 2 * counter) why << "twice=" << Prefs::getInt("twice") << " ";
    if (Prefs::getFloat("half") != static_cast<float>(counter) * 0.5f) why << "half ";
    // For counter 27 the whole save is twice 54, half 13.5 and "run 27" followed by 12000 times
    // 'b', as 27 % 26 is 1. The length spreads the save over several database pages.
    const std::string label = "run " + std::to_string(counter) +
                              std::string(12000, static_cast<char>('a' + counter % 26));
    if (Prefs::getString("label") != label) why << "label ";
    // The key must be gone at multiples of 3, so removals are checked as part of the same save as
    // the writes.
    const bool wantSometimes = counter % 3 != 0;
    if (Prefs::hasKey("sometimes") != wantSometimes ||
        (wantSometimes && Prefs::getInt("sometimes") != counter)) {
        why << "sometimes ";
    }
    return why.str();
}

// Empty when the store holds the coins of exactly the completions it holds the unlocks of.
std::string completionTorn(int unlocked) {
    const bool hasUnlock = Prefs::hasKey("unlockedLevels");
    if (!hasUnlock) return Prefs::hasKey("currency") ? "coins without the unlock" : "";
    // At unlockedLevels 1 the right sum is 0, so a default of 0 would hide a missing key; -1 shows
    // it.
    const float coins = Prefs::getFloat("currency", -1.0f);
    // Each completion after level 1 adds 400: with 3 unlocked the store must hold 800.
    if (coins == 400.0f * static_cast<float>(unlocked - 1)) return "";
    return "currency " + std::to_string(coins) + " with unlockedLevels " + std::to_string(unlocked);
}

struct Writer {
    const char* name;
    const char* program;
    const char* counterKey;  // what the writer prints after each save that returned
    std::string (*torn)(int counter);
};

// GoogleTest finds this by overload and prints the name instead of the struct's raw bytes.
void PrintTo(const Writer& w, std::ostream* out) {
    *out << w.name;
}

class PrefsCrash : public testing::TestWithParam<Writer> {};

TEST_P(PrefsCrash, EverySaveThatReturnedSurvivesSigkill) {
    const Writer& w = GetParam();
    constexpr int kKills = 200;
    std::string pattern = (fs::path(testing::TempDir()) / "mud-prefs-crash-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern holds the path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;

    // The fixed seed repeats the same delays of 0 to 30 ms, though where each lands in the
    // writer's work still varies.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int survived = 0;
    int torn = 0;
    int afterASave = 0;
    int counter = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const Printed printed =
            runAndKill(w.program, dir.string(), std::chrono::microseconds(delayUs(rng)));
        ASSERT_TRUE(printed.started) << "the writer did not start";
        if (printed.lastSaved) ++afterASave;

        std::string failure;
        // A very early kill may come before the file exists. The check runs before Prefs opens the
        // store, so it isn't looking at something Prefs has changed.
        if (fs::exists(dir / "prefs.db")) {
            const std::string check = integrityCheck(dir / "prefs.db");
            if (check != "ok") failure += "integrity: " + check + "; ";
        }
        const size_t logMark = Log::count();
        Prefs::open(dir.string());
        // Opening after a kill must be silent; any new log line counts as a failure.
        if (Log::count() != logMark) failure += "open logged: " + Log::lines().back().text + "; ";
        const int previous = counter;
        counter = Prefs::getInt(w.counterKey);
        if (counter < previous)
            failure += "counter went back from " + std::to_string(previous) + "; ";
        // Reading more than was printed is fine, as the kill can fall between the save and its
        // line: printed 41 and read 42 passes, 40 fails.
        if (printed.lastSaved && counter < *printed.lastSaved) {
            failure += "saved " + std::to_string(*printed.lastSaved) + " but read " +
                       std::to_string(counter) + "; ";
        }
        const std::string half = w.torn(counter);
        if (!half.empty()) {
            ++torn;
            failure += "half a save: " + half;
        }
        // Has to be closed before the next round starts a writer on the same directory.
        Prefs::close();
        if (failure.empty()) {
            ++survived;
        } else {
            // Doesn't end the test, so the remaining kills still run and the totals below stay
            // complete.
            ADD_FAILURE() << "kill " << kill << ": " << failure;
        }
    }
    std::printf(
        "prefs crash, %s: %d kills tried, %d survived, %d torn (%d after a save returned, "
        "counter %d)\n",
        w.name, kKills, survived, torn, afterASave, counter);
    EXPECT_EQ(survived, kKills);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Both programs' paths come from macros set by the build. The last argument names each case after
// its writer, which must therefore be a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Writers, PrefsCrash,
    testing::Values(Writer{"saves", MUD_PREFS_CRASH_WRITER, "counter", savesTorn},
                    Writer{"completions", MUD_COMPLETION_CRASH_WRITER, "unlockedLevels",
                           completionTorn}),
    [](const testing::TestParamInfo<Writer>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mud
