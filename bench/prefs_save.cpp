// Cost of one save() on a real file: the game's own keys changed (as a level completion or a
// purchase leaves them), and ten changed keys. The figure is dominated by the sync that makes
// a save outlive a power cut, so it depends on the disk; MUD_BENCH_DIR picks where the store
// goes (default: the system's temporary directory). Beside each save, on the same disk: a
// bare SQLite database (one table, write-ahead log, full sync) committing one changed row,
// the least a durable SQLite save costs, and one page written and synced to a plain file.
// Goal: at most 5 ms.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/prefs/prefs.h"

namespace {

using namespace mud::bench;
namespace fs = std::filesystem;

constexpr int kStores = 40;  // fresh stores, as each run of the game opens one
constexpr int kSavesPerStore = 10;
constexpr double kGoalMs = 5;

class ScratchStore {
public:
    const fs::path& dir() const { return dir_; }
    ScratchStore() {
        const char* base = std::getenv("MUD_BENCH_DIR");
        std::string pattern =
            (fs::path(base ? base : fs::temp_directory_path().string()) / "mud-prefs-bench-XXXXXX")
                .string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        mud::Prefs::open(dir_.string());
    }
    ~ScratchStore() {
        mud::Prefs::close();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

void setGameKeys(int round) {
    mud::Prefs::setInt("privacy", round % 2);
    mud::Prefs::setInt("unlockedLevels", 1 + round % 10);
    mud::Prefs::setFloat("currency", 500.0f + static_cast<float>(round));
    mud::Prefs::setInt("car2", round % 2);
    mud::Prefs::setInt("car3", (round + 1) % 2);
    mud::Prefs::setInt("car4", round % 2);
    mud::Prefs::setInt("rateUs", (round + 1) % 2);
}

void setTenKeys(int round) {
    for (int k = 0; k < 10; ++k) mud::Prefs::setInt("key" + std::to_string(k), round * 10 + k);
}

struct Saves {
    std::vector<double> first;  // the first save of a store just opened
    std::vector<double> later;
    std::vector<double> sqlite;  // a bare SQLite commit beside the store, between saves
    std::vector<double> sync;    // a page written and synced beside the store, between saves
};

// A bare SQLite database with the store's settings and nothing of ours around it.
class BareSqlite {
public:
    explicit BareSqlite(const fs::path& dir) {
        const std::string path = (dir / "bare.db").string();
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return;
        ok_ = exec(
                  "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                  "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID") &&
              sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv VALUES ('currency', ?1)", -1,
                                 &upsert_, nullptr) == SQLITE_OK &&
              commit(0) >= 0;  // the log's first commit syncs its header too: not timed
    }
    ~BareSqlite() {
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }
    BareSqlite(const BareSqlite&) = delete;
    BareSqlite& operator=(const BareSqlite&) = delete;

    // Milliseconds of one transaction that changes one row; negative when it failed.
    double commit(int value) {
        if (!db_ || !upsert_) return -1;
        const auto t0 = Clock::now();
        bool done = exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(upsert_, 1, value);
        done = done && sqlite3_step(upsert_) == SQLITE_DONE;
        sqlite3_reset(upsert_);
        done = done && exec("COMMIT");
        const double took = msBetween(t0, Clock::now());
        return done ? took : -1;
    }
    bool ok() const { return ok_; }

private:
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool ok_ = false;
};

// The least any save that outlives a power cut pays on this disk, right now: one page
// written to a file and synced. Shared disks make this swing from 0.1 to 10 ms.
double pageSync(const fs::path& dir) {
    const std::string path = (dir / "sync-probe").string();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return 0;
    char page[4096] = {};
    ssize_t written = pwrite(fd, page, sizeof page, 0);  // the file exists before the timing
    fdatasync(fd);
    const auto t0 = Clock::now();
    written += pwrite(fd, page, sizeof page, 0);
    fdatasync(fd);
    const double took = msBetween(t0, Clock::now());
    close(fd);
    unlink(path.c_str());
    return written > 0 ? took : 0;
}

// Milliseconds of each save, the writes before it untimed; false if a save failed.
bool timeSaves(void (*write)(int), Saves& out) {
    for (int s = 0; s < kStores; ++s) {
        ScratchStore store;
        BareSqlite bare(store.dir());
        if (!bare.ok()) return false;
        for (int round = 1; round <= kSavesPerStore; ++round) {
            write(s * kSavesPerStore + round);
            const auto t0 = Clock::now();
            const bool saved = mud::Prefs::save();
            const auto t1 = Clock::now();
            if (!saved) return false;
            (round == 1 ? out.first : out.later).push_back(msBetween(t0, t1));
            const double raw = bare.commit(round);
            if (raw < 0) return false;
            out.sqlite.push_back(raw);
            out.sync.push_back(pageSync(store.dir()));
        }
    }
    return true;
}

}  // namespace

int main() {
    printHeader();
    struct Case {
        const char* figure;
        void (*write)(int);
    };
    const Case cases[] = {
        {"preferences save, the game's 7 keys changed", setGameKeys},
        {"preferences save, 10 keys changed", setTenKeys},
    };
    for (const Case& c : cases) {
        Saves saves;
        if (!timeSaves(c.write, saves)) {
            print({c.figure, "n/a (a save or a bare SQLite commit failed)", "-", "-", "<= 5 ms",
                   "n/a"});
            continue;
        }
        const double first = median(saves.first), later = median(saves.later);
        const double raw = median(saves.sqlite);
        print({c.figure,
               "first save " + ms(first) + ", later saves " + ms(later) + " (p99 " +
                   ms(percentile(saves.later, 99)) + ")",
               "bare SQLite commit of one row, full sync: " + ms(raw) +
                   "; one page written and synced to a file: " + ms(median(saves.sync)),
               ratio(later / raw), "<= 5 ms", verdict(first <= kGoalMs && later <= kGoalMs)});
    }
    return 0;
}
