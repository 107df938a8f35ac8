#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>
#if __has_include(<sys/file.h>) && !defined(__EMSCRIPTEN__)
#include <sys/file.h>
#define MUD_PREFS_FILE_LOCKS 1
#else
#define MUD_PREFS_FILE_LOCKS 0
#endif

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/core/decimal.h"
#include "engine/core/log.h"
#include "engine/prefs/store_persistence.h"

namespace mud {
namespace {

namespace fs = std::filesystem;
using Entry = Prefs::Entry;
using Type = Entry::Type;

constexpr const char* kFileName = "prefs.db";
constexpr int kBusyTimeoutMs = 1000;  // a second game instance may hold the write lock briefly

// Damaged files are set aside; unavailable ones are left alone, because the directory, the
// disk or a lock is at fault rather than the file.
enum class Fault { None, Damaged, Unavailable };

struct Outcome {
    Fault fault = Fault::None;
    std::string reason;
};

Outcome damaged(std::string reason) {
    return {Fault::Damaged, std::move(reason)};
}
Outcome unavailable(std::string reason) {
    return {Fault::Unavailable, std::move(reason)};
}

Outcome fromSqlite(sqlite3* db, int rc) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return damaged(std::move(reason));
    return unavailable(std::move(reason));
}

const char* typeName(Type type) {
    switch (type) {
        case Type::Int:
            return "int";
        case Type::Float:
            return "float";
        case Type::String:
            return "string";
    }
    return "";
}

std::optional<Type> typeFromName(std::string_view name) {
    for (Type type : {Type::Int, Type::Float, Type::String}) {
        if (name == typeName(type)) return type;
    }
    return std::nullopt;
}

Entry makeEntry(std::string key, Type type) {
    Entry entry;
    entry.key = std::move(key);
    entry.type = type;
    return entry;
}

std::string columnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, column)))
                : std::string();
}

// Runs a query and hands each result row to onRow; returns SQLITE_OK or the error.
template <class OnRow>
int eachRow(sqlite3* db, const char* sql, OnRow&& onRow) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<long long> exactInt(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> exactDouble(std::string_view text) {
    return parseDecimal(text);
}

constexpr double kExactIntLimit = 9007199254740992.0;  // 2^53: every int64 below converts exactly

// A row as this store reads it, or nothing for one it cannot read. A value stored in another
// form than the type names (a hand edit, another tool) is read when it converts exactly: an
// integer under a float, a decimal text under an int or a float, a whole float under an int.
std::optional<Entry> entryFromRow(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const std::optional<Type> type = typeFromName(columnText(row, 1));
    if (!type) return std::nullopt;
    Entry entry = makeEntry(columnText(row, 0), *type);
    const int storage = sqlite3_column_type(row, 2);
    switch (*type) {
        case Type::Int:
            if (storage == SQLITE_INTEGER) {
                entry.intValue = sqlite3_column_int64(row, 2);
            } else if (storage == SQLITE_FLOAT) {
                const double value = sqlite3_column_double(row, 2);
                if (!std::isfinite(value) || value != std::trunc(value) ||
                    std::fabs(value) > kExactIntLimit) {
                    return std::nullopt;
                }
                entry.intValue = static_cast<long long>(value);
            } else if (storage == SQLITE_TEXT) {
                const std::optional<long long> value = exactInt(columnText(row, 2));
                if (!value) return std::nullopt;
                entry.intValue = *value;
            } else {
                return std::nullopt;
            }
            break;
        case Type::Float:
            if (storage == SQLITE_NULL) {
                // SQLite turns a bound NaN into NULL.
                entry.floatValue = std::numeric_limits<double>::quiet_NaN();
                break;
            }
            if (storage == SQLITE_FLOAT) {
                entry.floatValue = sqlite3_column_double(row, 2);
            } else if (storage == SQLITE_INTEGER) {
                const long long value = sqlite3_column_int64(row, 2);
                if (std::fabs(static_cast<double>(value)) > kExactIntLimit) return std::nullopt;
                entry.floatValue = static_cast<double>(value);
            } else if (storage == SQLITE_TEXT) {
                const std::optional<double> value = exactDouble(columnText(row, 2));
                if (!value) return std::nullopt;
                entry.floatValue = *value;
            } else {
                return std::nullopt;
            }
            if (std::isfinite(entry.floatValue) &&
                std::fabs(entry.floatValue) > std::numeric_limits<float>::max()) {
                return std::nullopt;
            }
            break;
        case Type::String:
            if (storage == SQLITE_TEXT || storage == SQLITE_INTEGER) {
                entry.stringValue = columnText(row, 2);
            } else {
                return std::nullopt;
            }
            break;
    }
    return entry;
}

using Values = std::map<std::string, Entry, std::less<>>;

// Visible without SQLite, which would otherwise replay a stray journal into a foreign file.
std::optional<std::string> fileProblem(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) return "a directory is in its place";
    if (!fs::is_regular_file(status)) return "not a regular file";
    // Effective credentials, as opening the file uses them.
    if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        return std::string("unreadable: ") + std::strerror(errno);
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(header, sizeof header);
    if (in.gcount() == 0) return std::nullopt;  // an empty file is an empty database
    if (in.gcount() < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) {
        return "not an SQLite database";
    }
    return std::nullopt;
}

Outcome connect(const std::string& path, int flags, sqlite3** out) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Outcome outcome = unavailable(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return outcome;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file may come from anywhere: no triggers, views or schema tricks run from it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    *out = db;
    return {};
}

// Rows that could not be read. Those under a key the game may write are set aside into
// kAsideTable by the save that would otherwise overwrite them.
struct Unreadable {
    int count = 0;
    std::set<std::string, std::less<>> keys;
};

constexpr const char* kAsideTable = "prefs_aside";

// Checks that the file is an intact store of ours (creating the table in an empty one) and
// reads its rows.
Outcome readStore(sqlite3* db, Values& values, Unreadable& unreadable) {
    std::string check;
    int rc = eachRow(db, "PRAGMA quick_check", [&](sqlite3_stmt* row) {
        if (check.empty()) check = columnText(row, 0);
    });
    if (rc != SQLITE_OK) return fromSqlite(db, rc);
    if (check != "ok") return damaged("integrity check: " + check);

    std::vector<std::string> objects;
    rc = eachRow(db, "SELECT type || ' ' || name FROM sqlite_master",
                 [&](sqlite3_stmt* row) { objects.push_back(columnText(row, 0)); });
    if (rc != SQLITE_OK) return fromSqlite(db, rc);
    if (objects.empty()) {
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                          "type TEXT NOT NULL, value) WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? Outcome{} : fromSqlite(db, rc);
    }
    std::vector<std::string> columns;
    rc = eachRow(db, "PRAGMA table_info(prefs)",
                 [&](sqlite3_stmt* row) { columns.push_back(columnText(row, 1)); });
    if (rc != SQLITE_OK) return fromSqlite(db, rc);
    const std::vector<std::string> ours = {"key", "type", "value"};
    const bool knownObjects =
        objects == std::vector<std::string>{"table prefs"} ||
        (objects.size() == 2 && std::set<std::string>(objects.begin(), objects.end()) ==
                                    std::set<std::string>{"table prefs", "table prefs_aside"});
    if (!knownObjects || columns != ours) {
        return damaged("another program's database");
    }

    Values read;
    rc = eachRow(db, "SELECT key, type, value FROM prefs", [&](sqlite3_stmt* row) {
        if (std::optional<Entry> entry = entryFromRow(row)) {
            std::string key = entry->key;
            read.insert_or_assign(std::move(key), std::move(*entry));
        } else {
            ++unreadable.count;
            if (sqlite3_column_type(row, 0) == SQLITE_TEXT)
                unreadable.keys.insert(columnText(row, 0));
        }
    });
    if (rc != SQLITE_OK) return fromSqlite(db, rc);
    values = std::move(read);
    return {};
}

// An unused name beside the store; the time says when the damage was found.
std::string asideName(const std::string& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(name, ec)); ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

// SQLite applies a rollback journal or a write-ahead log left beside the store to it on the
// first read, and folds a log into it when the journal mode changes, whichever database they
// came from. So they are tried on copies first: the store with its side files, then alone.
constexpr const char* kJournals[] = {"-journal", "-wal"};

bool hasJournal(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : kJournals) {
        if (fs::exists(fs::symlink_status(path + suffix, ec))) return true;
    }
    return false;
}

// Opens a byte-for-byte copy of the store (and its journals, when asked) in a scratch folder
// and checks it as open() would; the files themselves are never handed to SQLite.
Outcome checkCopy(const std::string& path, bool withJournals) {
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "mudlark-prefs-XXXXXX").string();
    if (ec || !mkdtemp(scratch.data())) {
        return unavailable("no scratch folder to check it in: " +
                           std::string(std::strerror(errno)));
    }
    const fs::path copy = fs::path(scratch) / kFileName;
    fs::copy_file(path, copy, ec);
    for (const char* suffix : kJournals) {
        std::error_code missing;
        if (!ec && withJournals && fs::exists(fs::symlink_status(path + suffix, missing))) {
            fs::copy_file(path + suffix, copy.string() + suffix, ec);
        }
    }
    Outcome outcome;
    if (ec) {
        outcome = unavailable("cannot copy it to check it: " + ec.message());
    } else {
        sqlite3* db = nullptr;
        outcome = connect(copy.string(), SQLITE_OPEN_READWRITE, &db);
        if (outcome.fault == Fault::None) {
            Values values;
            Unreadable unreadable;
            outcome = readStore(db, values, unreadable);
        }
        sqlite3_close(db);
    }
    fs::remove_all(scratch, ec);
    return outcome;
}

// One log line however the reason reads: SQLite's integrity report spans lines.
void logError(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    Log::error(text);
}

struct Store {
    bool inMemory = true;
    std::string path;  // "" when in memory
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    Values values;
    std::set<std::string, std::less<>> changed;  // written or deleted since the last save
    std::set<std::string, std::less<>> mistypedReported;
    Unreadable unreadable;
    bool cannotSaveReported = false;
    Prefs::Notice notice = Prefs::Notice::None;

    ~Store() { disconnect(); }

    void disconnect() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        // Back to a rollback journal between runs (see attach).
        if (db) sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        upsert = erase = nullptr;
        db = nullptr;
    }

    void reset() {
        disconnect();
        inMemory = true;
        path.clear();
        values.clear();
        changed.clear();
        mistypedReported.clear();
        unreadable = {};
        cannotSaveReported = false;
        notice = Prefs::Notice::None;
    }

    void reportCannotSave(const std::string& reason) {
        if (cannotSaveReported) return;
        cannotSaveReported = true;
        if (notice == Prefs::Notice::None) notice = Prefs::Notice::CannotSave;
        const std::string where = path.empty() ? std::string() : " to " + path;
        logError("prefs: progress cannot be saved" + where + " (" + reason +
                 "); keeping it in memory");
    }

    // Opens the file, reads it and readies the statements save() runs.
    Outcome attach() {
        Outcome outcome = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db);
        if (outcome.fault == Fault::None) outcome = readStore(db, values, unreadable);
        if (outcome.fault != Fault::None) return outcome;
        // A write-ahead log synced on every commit: a committed save outlives a crash or a
        // power cut at the cost of one sync (a rollback journal with a synced directory took
        // five, 20 ms on our disks). Checkpoints every 16 pages keep the log short, so that
        // it is written over in place rather than grown. The store goes back to a rollback
        // journal when it closes, so that between runs the file stays readable from a
        // read-only directory, which a WAL file would not be (SQLite needs its shared-memory
        // file beside it).
        const std::string pragmas = std::string("PRAGMA journal_mode=") + storeJournalMode() +
                                    "; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=16";
        sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
        primeLog();
        int rc = sqlite3_prepare_v3(
            db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1,
            SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1", -1,
                                    SQLITE_PREPARE_PERSISTENT, &erase, nullptr);
        }
        return rc == SQLITE_OK ? Outcome{} : fromSqlite(db, rc);
    }

    // The first commit to a new write-ahead log also writes and syncs the log's header and
    // syncs the directory that now holds it: three syncs, 12 ms on our disks, which would
    // fall on the first save in play (a level's completion). One commit here pays them while
    // the game starts, so every save in play costs one sync. It rewrites the header's user
    // version with the value it has; a store that cannot be written is left as it is.
    void primeLog() {
        int version = 0;
        eachRow(db, "PRAGMA user_version",
                [&](sqlite3_stmt* row) { version = sqlite3_column_int(row, 0); });
        const std::string rewrite = "PRAGMA user_version=" + std::to_string(version);
        sqlite3_exec(db, rewrite.c_str(), nullptr, nullptr, nullptr);
    }

    // One log line whichever way it goes; false leaves the store in memory only.
    bool setAside(const std::string& reason) {
        const std::string target = asideName(path);
        std::error_code ec;
        fs::rename(path, target, ec);
        if (ec) {
            cannotSaveReported = true;
            notice = Prefs::Notice::CannotSave;
            logError("prefs: " + path + " is damaged (" + reason + ") and cannot be moved aside (" +
                     ec.message() + "); progress cannot be saved");
            return false;
        }
        notice = Prefs::Notice::SetAside;
        // A journal left beside the file belongs to it: replayed into a new store it would
        // bring the damage back.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            if (fs::exists(fs::symlink_status(path + suffix, ec))) {
                fs::rename(path + suffix, target + suffix, ec);
            }
        }
        logError("prefs: " + path + " is damaged (" + reason + "); moved it to " + target +
                 " and started from defaults");
        return true;
    }

    // Journals that do not belong to an intact store are moved aside unapplied; the store
    // keeps its own content. False leaves the store in memory only.
    bool setJournalsAside(const std::string& reason) {
        std::string moved;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string file = path + suffix;
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(file, ec))) continue;
            const std::string target = asideName(file);
            fs::rename(file, target, ec);
            if (ec) {
                cannotSaveReported = true;
                notice = Prefs::Notice::CannotSave;
                logError("prefs: " + file + " does not belong to " + path + " (" + reason +
                         ") and cannot be moved aside (" + ec.message() +
                         "); progress cannot be saved");
                return false;
            }
            moved += (moved.empty() ? "" : ", ") + target;
        }
        logError("prefs: the journal beside " + path + " does not belong to it (" + reason +
                 "); moved it to " + moved + " and kept the store");
        return true;
    }

    // Settles the journals beside the store before SQLite may apply them. False when the
    // store cannot be used (reported).
    bool settleJournals() {
        std::error_code ec;
        if (!hasJournal(path) || !fs::exists(fs::symlink_status(path, ec))) return true;
        const Outcome whole = checkCopy(path, true);
        if (whole.fault == Fault::None) return true;  // a crash's journal: SQLite applies it
        const Outcome alone = checkCopy(path, false);
        if (alone.fault == Fault::None) return setJournalsAside(whole.reason);
        if (alone.fault == Fault::Damaged) return setAside(alone.reason);
        reportCannotSave(alone.reason);
        return false;
    }

    int bindAndStep(sqlite3_stmt* stmt, const Entry* entry, const std::string& key) {
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (entry) {
            sqlite3_bind_text(stmt, 2, typeName(entry->type), -1, SQLITE_STATIC);
            switch (entry->type) {
                case Type::Int:
                    sqlite3_bind_int64(stmt, 3, entry->intValue);
                    break;
                case Type::Float:
                    sqlite3_bind_double(stmt, 3, entry->floatValue);
                    break;
                case Type::String:
                    sqlite3_bind_text(stmt, 3, entry->stringValue.data(),
                                      static_cast<int>(entry->stringValue.size()),
                                      SQLITE_TRANSIENT);
                    break;
            }
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Every changed key in one transaction; "" when it committed, else what failed.
    std::string writeChanges() {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::vector<std::string> movedAside;
        for (auto key = changed.begin(); rc == SQLITE_OK && key != changed.end(); ++key) {
            if (unreadable.keys.contains(*key)) {
                rc = keepAside(*key);
                movedAside.push_back(*key);
                if (rc != SQLITE_OK) break;
            }
            const auto it = values.find(*key);
            rc = it == values.end() ? bindAndStep(erase, nullptr, *key)
                                    : bindAndStep(upsert, &it->second, *key);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            for (const std::string& key : movedAside) {
                unreadable.keys.erase(key);
                Log::info("prefs: the unreadable row of '" + key + "' is kept in " + kAsideTable +
                          " of " + path);
            }
            return {};
        }
        std::string error = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }

    // Copies the row the game is about to overwrite into the side table, in the save's
    // transaction: what could not be read is kept for the player or a tool to recover.
    int keepAside(const std::string& key) {
        int rc = sqlite3_exec(db,
                              "CREATE TABLE IF NOT EXISTS prefs_aside (key, type, value, "
                              "found TEXT NOT NULL)",
                              nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db,
                                "INSERT INTO prefs_aside (key, type, value, found) SELECT key, "
                                "type, value, datetime('now') FROM prefs WHERE key = ?1",
                                -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    void assign(Entry entry) {
        const auto it = values.find(entry.key);
        if (it != values.end() && sameValue(it->second, entry)) return;
        changed.insert(entry.key);
        std::string key = entry.key;
        values.insert_or_assign(std::move(key), std::move(entry));
    }

    static bool sameValue(const Entry& a, const Entry& b) {
        if (a.type != b.type) return false;
        switch (a.type) {
            case Type::Int:
                return a.intValue == b.intValue;
            case Type::Float:
                return std::memcmp(&a.floatValue, &b.floatValue, sizeof a.floatValue) == 0;
            case Type::String:
                return a.stringValue == b.stringValue;
        }
        return false;
    }
};

Store& store() {
    static Store s;
    return s;
}

const Entry* find(std::string_view key) {
    const auto it = store().values.find(key);
    return it == store().values.end() ? nullptr : &it->second;
}

std::string describeValue(const Entry& entry) {
    switch (entry.type) {
        case Type::Int:
            return "the int " + std::to_string(entry.intValue);
        case Type::Float: {
            char text[32];
            std::snprintf(text, sizeof text, "%g", entry.floatValue);
            return std::string("the float ") + text;
        }
        case Type::String:
            return "a string";
    }
    return "";
}

// A value that does not read as the type asked for gives the default. The first such read of
// a key says so, once: a store edited by hand or by an older build is bad input, not a crash,
// and the value stays stored until the game writes the key again.
template <class T>
T mistyped(const Entry& entry, const char* wanted, T defaultValue) {
    if (store().mistypedReported.insert(entry.key).second) {
        Log::warning("prefs: '" + entry.key + "' holds " + describeValue(entry) + ", not " +
                     wanted + "; reading it as the default");
    }
    return defaultValue;
}

std::optional<int> wholeInt(double value) {
    if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

void Prefs::open(const std::string& dataDir) {
    close();
    Store& s = store();
    s.inMemory = false;
    if (dataDir.empty()) {
        s.reportCannotSave("no data directory");
        return;
    }
    std::error_code ec;
    // Absolute, so that SQLite never reads the name as a "file:" URI.
    s.path = (fs::absolute(dataDir, ec) / kFileName).string();
    fs::create_directories(dataDir, ec);
    if (ec) {
        s.reportCannotSave("cannot create " + dataDir + ": " + ec.message());
        return;
    }
    if (std::optional<std::string> problem = fileProblem(s.path)) {
        if (!s.setAside(*problem)) return;
    } else if (!s.settleJournals()) {
        return;
    }
    Outcome outcome = s.attach();
    if (outcome.fault == Fault::Damaged) {
        s.disconnect();
        s.values.clear();
        s.unreadable = {};
        if (!s.setAside(outcome.reason)) return;
        outcome = s.attach();
    }
    if (outcome.fault != Fault::None) {
        s.disconnect();
        s.reportCannotSave(outcome.reason);
    }
    if (s.unreadable.count > 0) {
        Log::warning("prefs: skipped " + std::to_string(s.unreadable.count) +
                     " unreadable entries in " + s.path + "; a save that writes their keys keeps " +
                     "them in " + kAsideTable);
    }
}

std::string Prefs::lockDataDir(const std::string& dataDir) {
#if MUD_PREFS_FILE_LOCKS
    // An flock on the directory itself: held while the process lives, released by the kernel
    // however it ends, so a killed game never blocks the next start, and nothing is left on
    // disk. A directory that cannot be opened is left to open() to report.
    static int held = -1;
    if (held >= 0) ::close(held);
    held = -1;
    if (dataDir.empty()) return {};
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    const int fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return "another game is running on the data directory " + dataDir;
        return {};
    }
    held = fd;
#else
    (void)dataDir;
#endif
    return {};
}

Prefs::Notice Prefs::notice() {
    return store().notice;
}

void Prefs::dismissNotice() {
    store().notice = Notice::None;
}

void Prefs::openInMemory() {
    close();
}

void Prefs::close() {
    store().reset();
}

std::string Prefs::defaultDataDir() {
    // Relative XDG paths are invalid by the XDG rules and are ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/mudlark";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0]) {
        home = env;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.local/share/mudlark";
}

const std::string& Prefs::path() {
    return store().path;
}

int Prefs::getInt(std::string_view key, int defaultValue) {
    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    switch (entry->type) {
        case Type::Int:
            if (entry->intValue < INT_MIN || entry->intValue > INT_MAX) {
                return mistyped(*entry, "an int", defaultValue);
            }
            return static_cast<int>(entry->intValue);
        case Type::Float:
            if (std::optional<int> whole = wholeInt(entry->floatValue)) return *whole;
            return mistyped(*entry, "an int", defaultValue);
        case Type::String:
            return mistyped(*entry, "an int", defaultValue);
    }
    return defaultValue;
}

float Prefs::getFloat(std::string_view key, float defaultValue) {
    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    switch (entry->type) {
        case Type::Int:
            return static_cast<float>(entry->intValue);
        case Type::Float:
            return static_cast<float>(entry->floatValue);
        case Type::String:
            return mistyped(*entry, "a float", defaultValue);
    }
    return defaultValue;
}

std::string Prefs::getString(std::string_view key, std::string_view defaultValue) {
    const Entry* entry = find(key);
    if (!entry) return std::string(defaultValue);
    if (entry->type != Type::String) {
        return mistyped(*entry, "a string", std::string(defaultValue));
    }
    return entry->stringValue;
}

void Prefs::setInt(std::string_view key, int value) {
    Entry entry = makeEntry(std::string(key), Type::Int);
    entry.intValue = value;
    store().assign(std::move(entry));
}

void Prefs::setFloat(std::string_view key, float value) {
    Entry entry = makeEntry(std::string(key), Type::Float);
    entry.floatValue = value;
    store().assign(std::move(entry));
}

void Prefs::setString(std::string_view key, std::string_view value) {
    Entry entry = makeEntry(std::string(key), Type::String);
    entry.stringValue = value;
    store().assign(std::move(entry));
}

bool Prefs::hasKey(std::string_view key) {
    return find(key) != nullptr;
}

void Prefs::deleteKey(std::string_view key) {
    Store& s = store();
    const auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.changed.insert(it->first);
    s.values.erase(it);
}

bool Prefs::save() {
    Store& s = store();
    if (s.inMemory) {
        s.changed.clear();
        return true;
    }
    if (s.changed.empty()) return true;
    if (!s.db) return false;  // reported when the store was opened
    const std::string error = s.writeChanges();
    if (!error.empty()) {
        s.reportCannotSave(error);
        return false;
    }
    s.changed.clear();
    s.cannotSaveReported = false;
    if (s.notice == Notice::CannotSave) s.notice = Notice::None;
    persistStoreFiles();
    return true;
}

std::vector<Prefs::Entry> Prefs::entries() {
    std::vector<Entry> out;
    out.reserve(store().values.size());
    for (const auto& [key, entry] : store().values) out.push_back(entry);
    return out;
}

std::vector<Prefs::Entry> Prefs::diskEntries() {
    const Store& s = store();
    std::vector<Entry> out;
    sqlite3* db = nullptr;
    if (s.path.empty() || fileProblem(s.path) || !fs::exists(s.path)) return out;
    // Read-write so that a journal left by a crash is rolled back, as a fresh open would.
    if (connect(s.path, SQLITE_OPEN_READWRITE, &db).fault != Fault::None) return out;
    const int rc =
        eachRow(db, "SELECT key, type, value FROM prefs ORDER BY key", [&](sqlite3_stmt* row) {
            if (std::optional<Entry> entry = entryFromRow(row)) {
                out.push_back(std::move(*entry));
            }
        });
    sqlite3_close(db);
    if (rc != SQLITE_OK) out.clear();
    return out;
}

}  // namespace mud
