// The preferences store as the player's disk may really hold it (damaged, foreign, of the
// wrong types, out of range, unwritable), placed at the store's path before the real program
// starts. The game must start, say what it found in one log line, keep the damaged file aside
// untouched, play every shipped scene with defaults or with the values read safely, and lose
// nothing that was already saved.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "reliability/driven_game.h"
#include "support/file_access.h"

namespace mud::test {
namespace {

namespace fs = std::filesystem;

constexpr long kFramesPerScene = 120;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// What a file or directory holds, so that "set aside untouched" can be compared.
std::string snapshot(const fs::path& at) {
    std::error_code ec;
    if (!fs::is_directory(at, ec)) return readBytes(at);
    std::string listing = "directory:";
    for (const auto& entry : fs::recursive_directory_iterator(at, ec)) {
        listing += " " + fs::relative(entry.path(), at).string() + "=" + readBytes(entry.path());
    }
    return listing;
}

// A store written by the game's own store code, so that its format is the real one.
void writeStore(const fs::path& dir, const std::function<void()>& fill) {
    Prefs::open(dir.string());
    fill();
    ASSERT_TRUE(Prefs::save());
    Prefs::close();
}

void progress() {
    Prefs::setInt("unlockedLevels", 6);
    Prefs::setFloat("currency", 2500.5f);
    Prefs::setInt("car2", 1);
    Prefs::setInt("privacy", 1);
}

void runSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The problem lines that concern the store: the store's own, or any naming one of the keys.
std::vector<std::string> storeProblems(const std::vector<std::string>& lines) {
    static const char* const kAbout[] = {"prefs", "privacy", "unlockedLevels", "currency",
                                         "car2",  "car3",    "car4",           "rateUs"};
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (!line.starts_with("error: ") && !line.starts_with("warning: ")) continue;
        for (const char* word : kAbout) {
            if (line.find(word) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

std::vector<fs::path> setAside(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("prefs.db.damaged-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The first text column of every row a query gives.
std::vector<std::string> rowsOf(const fs::path& file, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql,
            [](void* out, int, char** row, char**) {
                static_cast<std::vector<std::string>*>(out)->push_back(row[0] ? row[0] : "NULL");
                return 0;
            },
            &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

// A journal that another database's crash left: `other` is mid-transaction (rollback journal)
// or holds committed frames in its log (write-ahead log) when its side file is copied over.
void placeForeignJournal(const fs::path& dir, const char* suffix) {
    writeStore(dir, progress);
    const fs::path other = dir / "other.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    const bool wal = std::string(suffix) == "-wal";
    const std::string sql =
        // Without syncs the journal's record count is left open, so all of it is replayed.
        std::string(wal ? "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                        : "PRAGMA synchronous=OFF;") +
        "CREATE TABLE scores (player TEXT, points INTEGER);"
        "INSERT INTO scores VALUES ('ann', 12);" +
        (wal ? "" : "BEGIN; CREATE TABLE more (x); INSERT INTO scores VALUES ('bob', 3);");
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    fs::copy_file(other.string() + suffix, dir / (std::string("prefs.db") + suffix));
    sqlite3_close(db);
    fs::remove(other);
}

void expectProgress() {
    EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6);
    EXPECT_EQ(Prefs::getFloat("currency", -1.0f), 2500.5f);
    EXPECT_EQ(Prefs::getInt("car2", -1), 1);
}

// The player's progress, then a hand edit of the file.
std::function<void(const fs::path&)> edited(std::string sql) {
    return [sql](const fs::path& dir) {
        writeStore(dir, progress);
        runSql(dir / "prefs.db", sql.c_str());
    };
}

void expectFirstRunKeys() {
    EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 1);
    EXPECT_EQ(Prefs::getFloat("currency", -1.0f), 500.0f);
    EXPECT_FALSE(Prefs::hasKey("car2"));
}

struct StoreCase {
    const char* name;
    std::function<void(const fs::path& dir)> place;  // puts something at dir/prefs.db
    bool setAside;     // the game must move it aside and start from defaults
    const char* line;  // the one problem line says this; "" when there is nothing to report
    std::function<void()> stored;  // the store as the next run reads it
    bool playerPermissions = false;
    bool journalAside = false;  // the store is kept; its journals are moved aside unapplied
};

const StoreCase kStoreCases[] = {
    {"RandomBytes",
     [](const fs::path& dir) {
         std::mt19937 rng(7);
         std::string bytes(4096, '\0');
         for (char& b : bytes) b = static_cast<char>(rng());
         writeBytes(dir / "prefs.db", bytes);
     },
     true, "not an SQLite database", expectFirstRunKeys},
    {"TruncatedDatabase",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             for (int i = 0; i < 300; ++i)
                 Prefs::setString("pad" + std::to_string(i), std::string(200, 'p'));
         });
         const fs::path file = dir / "prefs.db";
         fs::resize_file(file, fs::file_size(file) * 2 / 5);
     },
     true, "is damaged", expectFirstRunKeys},
    // What SQLite itself leaves when a first run dies right after creating the file: nothing
    // to keep, so it is simply the empty store.
    {"ZeroLengthFile", [](const fs::path& dir) { writeBytes(dir / "prefs.db", ""); }, false, "",
     expectFirstRunKeys},
    {"AnotherProgramsDatabase",
     [](const fs::path& dir) {
         runSql(dir / "prefs.db",
                "CREATE TABLE scores (player TEXT, points INTEGER);"
                "INSERT INTO scores VALUES ('ann', 12);");
     },
     true, "another program's database", expectFirstRunKeys},
    {"EmptyDatabaseOfAnotherSchema",
     [](const fs::path& dir) { runSql(dir / "prefs.db", "CREATE TABLE prefs (k, v);"); }, true,
     "another program's database", expectFirstRunKeys},
    {"Directory",
     [](const fs::path& dir) {
         fs::create_directory(dir / "prefs.db");
         writeBytes(dir / "prefs.db" / "notes.txt", "not a store");
     },
     true, "a directory is in its place", expectFirstRunKeys},
    {"UnreadableFile",
     [](const fs::path& dir) {
         writeStore(dir, progress);
         fs::permissions(dir / "prefs.db", fs::perms::none);
     },
     true, "unreadable", expectFirstRunKeys, true},
    {"StringUnderCurrency",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             Prefs::setString("currency", "lots");
         });
     },
     false, "'currency' holds a string",
     [] {
         EXPECT_EQ(Prefs::getString("currency"), "lots") << "kept until the game writes it";
         EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6);
     }},
    {"StringUnderUnlockedLevels",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             Prefs::setString("unlockedLevels", "ten");
         });
     },
     false, "'unlockedLevels' holds a string",
     [] {
         EXPECT_EQ(Prefs::getString("unlockedLevels"), "ten");
         EXPECT_EQ(Prefs::getFloat("currency", -1.0f), 2500.5f);
     }},
    {"LargestIntUnderUnlockedLevels",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             Prefs::setInt("unlockedLevels", INT_MAX);
         });
     },
     false, "", [] { EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), INT_MAX); }},
    {"SmallestIntUnderUnlockedLevels",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             Prefs::setInt("unlockedLevels", INT_MIN);
         });
     },
     false, "unlockedLevels holds -2147483648",
     [] { EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), INT_MIN); }},
    {"NotANumberUnderCurrency",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             Prefs::setFloat("currency", std::numeric_limits<float>::quiet_NaN());
         });
     },
     false, "currency", [] { EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6); }},
    {"InfinityUnderCurrency",
     [](const fs::path& dir) {
         writeStore(dir, [] {
             progress();
             Prefs::setFloat("currency", std::numeric_limits<float>::infinity());
         });
     },
     false, "currency", [] { EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6); }},
    // Hand-edited rows: a number in another storage form than its type names is that number.
    {"IntegerUnderFloatCurrency", edited("UPDATE prefs SET value = 2500 WHERE key = 'currency'"),
     false, "",
     [] {
         EXPECT_EQ(Prefs::getFloat("currency", -1.0f), 2500.0f);
         EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6);
     }},
    {"TextUnderIntUnlockedLevels",
     edited("UPDATE prefs SET value = '6' WHERE key = 'unlockedLevels'"), false, "",
     expectProgress},
    // Unreadable: the game starts from the first-run coins, and the row is kept aside.
    {"BlobUnderCurrency", edited("UPDATE prefs SET value = x'00ff' WHERE key = 'currency'"), false,
     "skipped 1 unreadable",
     [] {
         EXPECT_EQ(Prefs::getFloat("currency", -1.0f), 500.0f);
         EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6);
         EXPECT_EQ(rowsOf(Prefs::path(), "SELECT key || ' ' || hex(value) FROM prefs_aside"),
                   std::vector<std::string>{"currency 00FF"});
     }},
    {"ForeignRollbackJournal", [](const fs::path& dir) { placeForeignJournal(dir, "-journal"); },
     false, "does not belong to it", expectProgress, false, true},
    {"ForeignWriteAheadLog", [](const fs::path& dir) { placeForeignJournal(dir, "-wal"); }, false,
     "does not belong to it", expectProgress, false, true},
};

void PrintTo(const StoreCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedStore : public testing::TestWithParam<StoreCase> {};

TEST_P(DamagedStore, TheGameStartsSaysSoOnceAndLosesNothing) {
    const StoreCase& c = GetParam();
    if (!isShipped("MainMenu")) GTEST_SKIP() << "the game has no main menu scene yet";
    ScratchDir data;
    const fs::path dir = data.path();
    c.place(dir);
    fs::permissions(dir / "prefs.db", fs::perms::owner_read, fs::perm_options::add);
    const std::string before = snapshot(dir / "prefs.db");
    std::map<std::string, std::string> journalsBefore;
    for (const char* suffix : {"-journal", "-wal"}) {
        const fs::path journal = dir / (std::string("prefs.db") + suffix);
        if (fs::exists(journal)) journalsBefore[suffix] = readBytes(journal);
    }
    if (c.playerPermissions) fs::permissions(dir / "prefs.db", fs::perms::none);

    DrivenGame game(dir.string(), c.playerPermissions ? PlayerFileAccess::childPrefix()
                                                      : std::vector<std::string>{});
    EXPECT_EQ(game.scene(), "MainMenu");
    game.frames(1);
    EXPECT_EQ(game.ok({{"cmd", "object"}, {"path", "Canvas/SaveNotice"}})["activeInHierarchy"],
              c.setAside)
        << "the player is told when the store was set aside";
    if (c.setAside) {
        EXPECT_EQ(game.ok({{"cmd", "get"},
                           {"path", "Canvas/SaveNotice/Message"},
                           {"component", "Text"},
                           {"field", "text"}})["value"],
                  "Your saved progress could not be read; a copy was kept.");
    }
    for (const std::string& scene : shippedScenes()) {
        SCOPED_TRACE(scene);
        game.play(scene, kFramesPerScene);
    }
    const std::vector<std::string> problems = storeProblems(game.log());
    if (*c.line) {
        ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
        EXPECT_NE(problems[0].find(c.line), std::string::npos) << problems[0];
    } else {
        EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    }
    EXPECT_TRUE(game.ok({{"cmd", "quit"}}).value("saved", false));
    EXPECT_EQ(game.finish().exitCode, 0);

    const std::vector<fs::path> aside = setAside(dir);
    if (c.setAside) {
        ASSERT_EQ(aside.size(), 1u);
        fs::permissions(aside[0], fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(snapshot(aside[0]), before) << "the damaged file is kept as it was";
    } else {
        EXPECT_TRUE(aside.empty());
    }
    if (c.journalAside) {
        ASSERT_FALSE(journalsBefore.empty());
        for (const auto& [suffix, bytes] : journalsBefore) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.path().filename().string().starts_with("prefs.db" + suffix + ".damaged-"))
                    found.push_back(entry.path());
            }
            ASSERT_EQ(found.size(), 1u) << suffix;
            EXPECT_EQ(readBytes(found[0]), bytes) << "the journal is kept as it was, unapplied";
        }
    }
    const size_t mark = Log::count();
    Prefs::open(dir.string());
    EXPECT_EQ(Log::count(), mark) << "the store left behind opens cleanly";
    c.stored();
    Prefs::close();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore, testing::ValuesIn(kStoreCases),
                         [](const testing::TestParamInfo<StoreCase>& p) { return p.param.name; });

// A balance that is not a finite number counts as 0 coins, so finishing a level pays into a
// real balance again instead of into the stored NaN, where every reward would vanish.
class DamagedBalance : public testing::TestWithParam<float> {};

TEST_P(DamagedBalance, EarnsFromZeroAgain) {
    if (!isShipped("GamePlay")) GTEST_SKIP() << "the game has no gameplay scene yet";
    ScratchDir data;
    writeStore(data.path(), [] {
        progress();
        Prefs::setFloat("currency", GetParam());
    });
    DrivenGame game(data.path());
    game.play("GamePlay", kFramesPerScene);
    const json managers = game.ok({{"cmd", "find"}, {"component", "GamePlayManager"}})["paths"];
    ASSERT_FALSE(managers.empty());
    game.ok({{"cmd", "call"},
             {"path", managers[0]},
             {"component", "GamePlayManager"},
             {"method", "LevelComplete"}});
    const json coins = game.disk()["currency"]["value"];
    ASSERT_TRUE(coins.is_number()) << coins.dump();
    EXPECT_GE(coins.get<double>(), 400.0) << "the reward, saved at once";
    EXPECT_LE(coins.get<double>(), 400.0 + 330.0);
    EXPECT_EQ(storeProblems(game.log()).size(), 1u);
    EXPECT_TRUE(game.ok({{"cmd", "quit"}}).value("saved", false));
}

INSTANTIATE_TEST_SUITE_P(Values, DamagedBalance,
                         testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()),
                         [](const testing::TestParamInfo<float>& p) {
                             return std::isnan(p.param) ? std::string("NotANumber")
                                    : p.param > 0       ? std::string("Infinity")
                                                        : std::string("MinusInfinity");
                         });

// Saves that cannot reach the disk: the game says so once, plays on with what is in memory,
// and the progress saved before is still there for the next run.
struct FailingDisk {
    const char* name;
    std::function<void(const fs::path& dir)> breakDisk;
    std::function<void(const fs::path& dir)> repairDisk;
    bool playerPermissions;
};

// Files grow past the limit with EFBIG instead of a signal; root is bound by it too. Set only
// while the program starts, which inherits it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

const FailingDisk kFailingDisks[] = {
    // The store file is already larger than this, and a save's journal larger still.
    {"FullDisk", nullptr, nullptr, false},
    {"ReadOnlyDataDirectory",
     [](const fs::path& dir) {
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
     },
     [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); }, true},
};

void PrintTo(const FailingDisk& c, std::ostream* out) {
    *out << c.name;
}

class FailingSaves : public testing::TestWithParam<FailingDisk> {};

TEST_P(FailingSaves, AreReportedOnceAndKeepWhatWasSaved) {
    const FailingDisk& c = GetParam();
    if (!isShipped("MainMenu") || !isShipped("CharacterSelection")) {
        GTEST_SKIP() << "the game has no main menu and showroom scenes yet";
    }
    ScratchDir data;
    const fs::path dir = data.path();
    writeStore(dir, [] {
        Prefs::setInt("unlockedLevels", 6);
        Prefs::setFloat("currency", 2500.5f);
    });
    const std::string saved = readBytes(dir / "prefs.db");
    if (c.breakDisk) c.breakDisk(dir);

    std::unique_ptr<DrivenGame> game;
    if (c.breakDisk) {
        game = std::make_unique<DrivenGame>(dir.string(), c.playerPermissions
                                                              ? PlayerFileAccess::childPrefix()
                                                              : std::vector<std::string>{});
    } else {
        FileSizeLimit full(1024);
        game = std::make_unique<DrivenGame>(dir.string());
    }
    // Two saves the player makes: accepting the privacy notice, then buying vehicle 2.
    const json menu = game->ok({{"cmd", "find"}, {"component", "PrivacyPolicy"}})["paths"];
    ASSERT_FALSE(menu.empty());
    game->ok({{"cmd", "call"},
              {"path", menu[0]},
              {"component", "PrivacyPolicy"},
              {"method", "acceptPolicy"}});
    game->frames(10);
    EXPECT_EQ(game->ok({{"cmd", "object"}, {"path", "Canvas/SaveNotice"}})["activeInHierarchy"],
              true)
        << "the player is told that saves fail";
    EXPECT_EQ(game->ok({{"cmd", "get"},
                        {"path", "Canvas/SaveNotice/Message"},
                        {"component", "Text"},
                        {"field", "text"}})["value"],
              "Progress cannot be saved right now.");
    game->ok({{"cmd", "load"}, {"scene", "CharacterSelection"}});
    game->frames(2);
    const json showroom = game->ok({{"cmd", "find"}, {"component", "CharacterSelection"}})["paths"];
    ASSERT_FALSE(showroom.empty());
    for (const char* method : {"nextCar", "UnlockCars"}) {
        game->ok({{"cmd", "call"},
                  {"path", showroom[0]},
                  {"component", "CharacterSelection"},
                  {"method", method}});
    }
    game->frames(60);

    const json memory = game->memory();
    EXPECT_EQ(memory["privacy"]["value"], 1) << "the game plays on with what it holds";
    EXPECT_EQ(memory["car2"]["value"], 1);
    EXPECT_EQ(memory["currency"]["value"], 1000.5);
    const std::vector<std::string> problems = storeProblems(game->log());
    ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("cannot be saved"), std::string::npos) << problems[0];
    EXPECT_FALSE(game->ok({{"cmd", "quit"}}).value("saved", true));
    EXPECT_EQ(game->finish().exitCode, 0);

    if (c.repairDisk) c.repairDisk(dir);
    EXPECT_EQ(readBytes(dir / "prefs.db"), saved) << "a failed save leaves the file as it was";
    EXPECT_TRUE(setAside(dir).empty());
    Prefs::open(dir.string());
    EXPECT_EQ(Prefs::getInt("unlockedLevels", -1), 6);
    EXPECT_EQ(Prefs::getFloat("currency", -1.0f), 2500.5f);
    EXPECT_FALSE(Prefs::hasKey("privacy"));
    Prefs::close();
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingSaves, testing::ValuesIn(kFailingDisks),
                         [](const testing::TestParamInfo<FailingDisk>& p) { return p.param.name; });

}  // namespace
}  // namespace mud::test
