/*
 * Exercises the process-wide Prefs store through its public calls: typed reads and writes, saving
 * to prefs.db and reopening it, moving an unusable file out of the way, and choosing the data
 * directory. A typical case opens the store in a temporary directory, changes values, saves,
 * reopens and compares. Several cases first write raw bytes or SQL to the file behind the back of
 * Prefs, so they do it while the store is closed. Prefs and Log outlive a single test, so the
 * fixture closes the store afterwards and counts errors from a remembered log position.
 */
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "support/file_access.h"

namespace mud {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not a failure.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The braces pick the iterator-range constructor, since stream iterators do not convert to
    // char.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream dies at the end of the statement, so the bytes are flushed and the file is
// closed before the caller goes on. Old content is truncated away; empty bytes leave a zero-length
// file.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Uses its own connection, outside Prefs, and creates the file if it is missing. The return type
// must stay void because ASSERT_EQ returns on failure, and that leaves this helper but not the
// test that called it.
void runSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Public members: the case tables below reach them from lambdas.
class PrefsTest : public testing::Test {
public:
    // mkdtemp fills in the X characters in place, so it needs the writable buffer of a
    // std::string, and it creates a directory with a name not in use. root_ and dir_ start out
    // equal.
    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "mud-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = dir_ = pattern;
        logMark_ = Log::count();
    }

    // The store is closed before its files go. Owner rights are added back to dir_ because a test
    // may have made it read-only, and then its entries could not be removed. The error_code
    // overloads keep a failed cleanup from throwing.
    void TearDown() override {
        Prefs::close();
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // Gives one row of a case table its own directory, still under root_ so that TearDown removes
    // it. The name must be a single path component and unique within the test: create_directory
    // accepts an existing directory, so a repeated name would bring back the old files.
    void useFreshDir(const std::string& name) {
        Prefs::close();
        dir_ = root_ / name;
        fs::create_directory(dir_);
    }

    fs::path storeFile() const { return dir_ / "prefs.db"; }

    // Moving logMark_ forward restarts this count.
    size_t errorsLogged() const {
        size_t n = 0;
        for (size_t i = logMark_; i < Log::count(); ++i) {
            if (Log::lines()[i].level == Log::Level::Error) ++n;
        }
        return n;
    }

    // Matches by prefix, so a journal moved along with its store counts as a second entry. The
    // iteration order is unspecified; with more than one result, look at the names, not the
    // positions.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(dir_)) {
            const std::string name = item.path().filename().string();
            if (name.starts_with("prefs.db.damaged-")) found.push_back(item.path());
        }
        return found;
    }

    // A saved store of many keys, so that damage can land in the middle of its pages.
    void writeRealStore() {
        Prefs::open(dir_.string());
        // 400 values of 100 characters make at least 40,000 bytes, so the middle of the file lies
        // far past the 100-byte database header.
        for (int i = 0; i < 400; ++i) {
            Prefs::setString("key" + std::to_string(i),
                             std::string(100, static_cast<char>('a' + i % 26)));
        }
        ASSERT_TRUE(Prefs::save());
        // Closed so that the caller can alter the file with no connection open on it.
        Prefs::close();
    }

    // Created in SetUp and removed with its contents in TearDown.
    fs::path root_;
    // Where the store is opened: root_ itself or a child of it.
    fs::path dir_;
    // Index of the first log line that counts for this test; earlier ones belong to what ran
    // before.
    size_t logMark_ = 0;
};

TEST_F(PrefsTest, ReadsReturnWhatWasSetOrTheDefault) {
    Prefs::openInMemory();
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 0);
    EXPECT_EQ(Prefs::getInt("unlockedLevels", 1), 1);
    EXPECT_EQ(Prefs::getFloat("currency", 500.0f), 500.0f);
    EXPECT_EQ(Prefs::getString("name", "none"), "none");
    EXPECT_FALSE(Prefs::hasKey("unlockedLevels"));

    Prefs::setInt("unlockedLevels", 3);
    Prefs::setFloat("currency", 1234.5f);
    Prefs::setString("name", "mud");
    EXPECT_EQ(Prefs::getInt("unlockedLevels", 1), 3);
    EXPECT_EQ(Prefs::getFloat("currency"), 1234.5f);
    EXPECT_EQ(Prefs::getString("name"), "mud");
    EXPECT_TRUE(Prefs::hasKey("unlockedLevels"));

    Prefs::deleteKey("unlockedLevels");
    // Deleting a key that does not exist must do nothing.
    Prefs::deleteKey("never-set");
    EXPECT_FALSE(Prefs::hasKey("unlockedLevels"));
    EXPECT_EQ(Prefs::getInt("unlockedLevels", 1), 1);

    std::vector<std::string> keys;
    for (const Prefs::Entry& e : Prefs::entries()) keys.push_back(e.key);
    // Comparing whole vectors checks the order as well as the absence of the deleted key.
    EXPECT_EQ(keys, (std::vector<std::string>{"currency", "name"}));
    // With no file behind it, the store has an empty path and nothing on disk, yet save reports
    // success.
    EXPECT_EQ(Prefs::path(), "");
    EXPECT_TRUE(Prefs::save());
    EXPECT_TRUE(Prefs::diskEntries().empty());
}

// Every row stores "k" one way and reads it as all three types. An int reads as a float, and a
// float reads as an int if it is whole and in range: 2.0 gives 2, while 2.5 and 3e9 give the
// default -1. Strings and numbers do not convert into each other, so "12" read as an int is -1
// too.
TEST_F(PrefsTest, ReadsOfAnotherTypeConvertOnlyBetweenNumbers) {
    struct Case {
        const char* what;
        std::function<void()> store;
        int asInt;             // read with default -1
        float asFloat;         // read with default -1
        const char* asString;  // read with default "-"
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"string of digits", [] { Prefs::setString("k", "12"); }, -1, -1.0f, "12"},
        {"int", [] { Prefs::setInt("k", 3); }, 3, 3.0f, "-"},
        {"negative int", [] { Prefs::setInt("k", -40); }, -40, -40.0f, "-"},
        {"whole float", [] { Prefs::setFloat("k", 2.0f); }, 2, 2.0f, "-"},
        {"fractional float", [] { Prefs::setFloat("k", 2.5f); }, -1, 2.5f, "-"},
        {"float beyond int", [] { Prefs::setFloat("k", 3e9f); }, -1, 3e9f, "-"},
        {"infinite float", [inf] { Prefs::setFloat("k", inf); }, -1, inf, "-"},
        {"int replaced by string",
         [] {
             Prefs::setInt("k", 5);
             Prefs::setString("k", "x");
         },
         -1, -1.0f, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new in-memory store drops the "k" of the previous row.
        Prefs::openInMemory();
        c.store();
        EXPECT_EQ(Prefs::getInt("k", -1), c.asInt);
        EXPECT_EQ(Prefs::getFloat("k", -1.0f), c.asFloat);
        EXPECT_EQ(Prefs::getString("k", "-"), c.asString);
    }
    // NaN is unequal to itself, so it cannot go through the table's EXPECT_EQ and needs isnan.
    Prefs::setFloat("nan", std::nanf(""));
    EXPECT_TRUE(std::isnan(Prefs::getFloat("nan", 1.0f)));
    EXPECT_EQ(Prefs::getInt("nan", -1), -1);

    // A value that reads as the default is reported once per key, however often it is read.
    Prefs::openInMemory();
    Prefs::setString("currency", "lots");
    Prefs::setFloat("level", 2.5f);
    const size_t mark = Log::count();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Prefs::getFloat("currency", 7.0f), 7.0f);
        EXPECT_EQ(Prefs::getInt("level", 1), 1);
    }
    // Three passes over two keys make six mismatched reads but two log lines.
    EXPECT_EQ(Log::count() - mark, 2u);
    EXPECT_EQ(Log::countContaining("'currency' holds a string, not a float", mark), 1u);
    EXPECT_EQ(Log::countContaining("'level' holds the float 2.5, not an int", mark), 1u);
}

TEST_F(PrefsTest, SavedValuesOfEveryKindSurviveReopening) {
    // Would end the quoted literal and run as SQL if keys were pasted into statements instead of
    // bound.
    const std::string hostileKey = "x'); DROP TABLE prefs; --";
    // The NUL is appended as a char because inside the literal it would end the string early. On
    // the way to disk and back, code that relied on a terminator would lose "tail".
    const std::string oddText = std::string("caf\xc3\xa9 \"quoted\"\n line") + '\0' + "tail";
    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::path(), storeFile().string());
    Prefs::setInt("min", INT_MIN);
    Prefs::setInt("max", INT_MAX);
    // 1234.75 has an exact binary form, so plain equality is right after the round trip.
    Prefs::setFloat("currency", 1234.75f);
    Prefs::setFloat("tiny", std::numeric_limits<float>::denorm_min());
    Prefs::setFloat("inf", std::numeric_limits<float>::infinity());
    Prefs::setFloat("-inf", -std::numeric_limits<float>::infinity());
    // SQLite stores a bound NaN as NULL, so this value does not survive as an ordinary REAL
    // column.
    Prefs::setFloat("nan", std::nanf(""));
    Prefs::setString("empty", "");
    Prefs::setString("odd", oddText);
    Prefs::setString(hostileKey, "still here");
    // The empty string is a key like any other.
    Prefs::setInt("", 7);
    ASSERT_TRUE(Prefs::save());
    // Eleven entries. Comparing the counts after reopening catches surplus rows, which the single
    // reads would miss.
    const std::vector<Prefs::Entry> before = Prefs::entries();

    Prefs::close();
    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::getInt("min"), INT_MIN);
    EXPECT_EQ(Prefs::getInt("max"), INT_MAX);
    EXPECT_EQ(Prefs::getFloat("currency"), 1234.75f);
    EXPECT_EQ(Prefs::getFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(Prefs::getFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Prefs::getFloat("-inf"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Prefs::getFloat("nan")));
    // hasKey and the non-empty default below tell a stored empty string from a missing key.
    EXPECT_TRUE(Prefs::hasKey("empty"));
    EXPECT_EQ(Prefs::getString("empty", "default"), "");
    EXPECT_EQ(Prefs::getString("odd"), oddText);
    EXPECT_EQ(Prefs::getString(hostileKey), "still here");
    EXPECT_EQ(Prefs::getInt(""), 7);
    EXPECT_EQ(Prefs::entries().size(), before.size());
    EXPECT_EQ(Prefs::diskEntries().size(), before.size());
    EXPECT_EQ(errorsLogged(), 0u);
}

TEST_F(PrefsTest, OnlySavedWritesAndDeletionsReachTheDisk) {
    Prefs::open(dir_.string());
    Prefs::setInt("unlockedLevels", 2);
    Prefs::setInt("car2", 1);
    Prefs::setInt("car3", 1);
    ASSERT_TRUE(Prefs::save());

    Prefs::setInt("unlockedLevels", 5);
    Prefs::setFloat("currency", 900.0f);
    Prefs::deleteKey("car2");
    // Both counts are three for different reasons: the disk still has unlockedLevels, car2 and
    // car3, while memory has unlockedLevels, car3 and the new currency.
    EXPECT_EQ(Prefs::diskEntries().size(), 3u);  // a fresh connection sees only the saved state
    EXPECT_EQ(Prefs::entries().size(), 3u);

    Prefs::open(dir_.string());  // reopening drops what was never saved
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 2);
    EXPECT_FALSE(Prefs::hasKey("currency"));
    EXPECT_TRUE(Prefs::hasKey("car2"));

    // This car2 was loaded from disk, not set since opening, and its deletion must still be
    // written.
    Prefs::deleteKey("car2");
    Prefs::setInt("car3", 1);  // unchanged, so nothing to write
    ASSERT_TRUE(Prefs::save());
    Prefs::close();
    Prefs::open(dir_.string());
    EXPECT_FALSE(Prefs::hasKey("car2"));
    EXPECT_EQ(Prefs::getInt("car3"), 1);
    ASSERT_EQ(Prefs::diskEntries().size(), 2u);
}

TEST_F(PrefsTest, OpenCreatesTheDirectoryAndReplacesThePreviousStore) {
    const fs::path nested = dir_ / "a" / "b";
    // Neither "a" nor "b" exists yet, so open has to create both levels.
    Prefs::open(nested.string());
    EXPECT_TRUE(fs::is_directory(nested));
    Prefs::setInt("privacy", 1);
    ASSERT_TRUE(Prefs::save());
    EXPECT_TRUE(fs::is_regular_file(nested / "prefs.db"));

    Prefs::open((dir_ / "other").string());
    EXPECT_FALSE(Prefs::hasKey("privacy"));
    Prefs::openInMemory();
    EXPECT_EQ(Prefs::path(), "");
    EXPECT_FALSE(Prefs::hasKey("privacy"));
    // Switching stores left the first file intact, so its saved value is back.
    Prefs::open(nested.string());
    EXPECT_EQ(Prefs::getInt("privacy"), 1);
}

// SQLite takes a zero-byte file for a new, empty database, so it must not be treated as damage.
TEST_F(PrefsTest, ZeroLengthFileIsAnEmptyStore) {
    writeBytes(storeFile(), "");
    Prefs::open(dir_.string());
    Prefs::setInt("rateUs", 1);
    EXPECT_TRUE(Prefs::save());
    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::getInt("rateUs"), 1);
    EXPECT_EQ(errorsLogged(), 0u);
    EXPECT_TRUE(setAsideFiles().empty());
}

// Each row puts something unusable at prefs.db. Opening must move it away unchanged, log one error
// and start an empty store that can be saved and reopened.
TEST_F(PrefsTest, DamagedOrForeignFileIsSetAsideWithItsBytesAndTheStoreStartsEmpty) {
    struct Case {
        const char* what;
        std::function<void(PrefsTest&)> damage;
    };
    const Case cases[] = {
        {"random bytes",
         [](PrefsTest& t) {
             // The fixed seed gives the same bytes on every run.
             std::mt19937 rng(7);
             std::string bytes(4096, '\0');
             for (char& b : bytes) b = static_cast<char>(rng());
             writeBytes(t.storeFile(), bytes);
         }},
        {"truncated store",
         [](PrefsTest& t) {
             t.writeRealStore();
             // The header survives, but the file is now shorter than the page count recorded
             // there.
             fs::resize_file(t.storeFile(), fs::file_size(t.storeFile()) / 2);
         }},
        {"overwritten pages",
         [](PrefsTest& t) {
             t.writeRealStore();
             std::string bytes = readBytes(t.storeFile());
             // 64 bytes at the middle are replaced and the header is kept, so the file still
             // begins like a sound database.
             for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = '\x5a';
             writeBytes(t.storeFile(), bytes);
         }},
        {"another program's database",
         [](PrefsTest& t) {
             // A valid database without a prefs table: being readable by SQLite is not enough to
             // be accepted.
             runSql(t.storeFile(),
                    "CREATE TABLE scores (name TEXT, points INT);"
                    "INSERT INTO scores VALUES ('a', 1);");
         }},
        {"a prefs table of another shape",
         [](PrefsTest& t) { runSql(t.storeFile(), "CREATE TABLE prefs (key TEXT, value);"); }},
        {"our table plus a trigger",
         [](PrefsTest& t) {
             // The trigger would empty the table after each insert, so a schema object beyond the
             // expected table is reason enough to refuse the file.
             runSql(t.storeFile(),
                    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                    "value) WITHOUT ROWID;"
                    "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
         }},
        {"a directory",
         [](PrefsTest& t) {
             // The file inside shows that the directory is moved with its contents.
             fs::create_directory(t.storeFile());
             writeBytes(t.storeFile() / "inside.txt", "kept");
         }},
        {"a dangling link",
         [](PrefsTest& t) { fs::create_symlink(t.dir_ / "nowhere", t.storeFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description doubles as the directory name, so it must be unique in the table and
        // free of slashes.
        useFreshDir(c.what);
        c.damage(*this);
        const bool isDir = fs::is_directory(storeFile());
        // is_symlink looks at the link itself, while is_directory follows it and is false for a
        // missing target.
        const bool isLink = fs::is_symlink(storeFile());
        const std::string bytes = isDir || isLink ? "" : readBytes(storeFile());
        // Set after the damage is made, so lines logged while building the store do not count.
        logMark_ = Log::count();

        Prefs::open(dir_.string());
        EXPECT_EQ(errorsLogged(), 1u);
        EXPECT_TRUE(Log::contains("damaged", logMark_));
        // The report must fit on one log line, so its text may hold no newline.
        EXPECT_EQ(Log::lines().back().text.find('\n'), std::string::npos);
        EXPECT_TRUE(Prefs::entries().empty());
        const std::vector<fs::path> aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        if (isDir) {
            EXPECT_EQ(readBytes(aside[0] / "inside.txt"), "kept");
        } else if (isLink) {
            EXPECT_TRUE(fs::is_symlink(aside[0]));
        } else {
            EXPECT_EQ(readBytes(aside[0]), bytes);
        }

        // The replacement store must work, and opening it again must add neither an error nor a
        // second set-aside file.
        Prefs::setInt("unlockedLevels", 4);
        EXPECT_TRUE(Prefs::save());
        Prefs::open(dir_.string());
        EXPECT_EQ(Prefs::getInt("unlockedLevels"), 4);
        EXPECT_EQ(errorsLogged(), 1u);
        EXPECT_EQ(setAsideFiles().size(), 1u);
    }
}

// Rows stored in another form than their type names are read when they convert exactly; the
// rest are skipped, and kept in a side table by the save that writes their key.
TEST_F(PrefsTest, RowsOfAnotherStoredTypeReadWhenExactAndTheRestAreKeptAside) {
    // The value column has no declared type, so SQLite keeps each value in the form inserted. Five
    // rows convert exactly: '6' to 6, 2500 to a float, 1 to "1", 1.0 to 1 and '2.5' to 2.5. Five
    // do not: 'one' is no number, 'blob' is no known type, 1e300 exceeds a float, 1.5 is not whole
    // and ' 6' has a leading space.
    runSql(storeFile(),
           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) "
           "WITHOUT ROWID;"
           "INSERT INTO prefs VALUES ('unlockedLevels', 'int', '6'), ('currency', 'float', 2500),"
           " ('car2', 'int', 'one'), ('car3', 'blob', 1), ('car4', 'float', 1e300),"
           " ('rateUs', 'string', 1), ('privacy', 'int', 1.0), ('half', 'float', '2.5'),"
           " ('frac', 'int', 1.5), ('spaced', 'int', ' 6');");
    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 6);
    EXPECT_EQ(Prefs::getFloat("currency"), 2500.0f);
    EXPECT_EQ(Prefs::getString("rateUs"), "1");
    EXPECT_EQ(Prefs::getInt("privacy"), 1);
    EXPECT_EQ(Prefs::getFloat("half"), 2.5f);
    EXPECT_EQ(Prefs::entries().size(), 5u);
    // A row that does not convert is no error and does not condemn the file.
    EXPECT_EQ(errorsLogged(), 0u);
    EXPECT_TRUE(Log::contains("skipped 5", logMark_));
    EXPECT_TRUE(setAsideFiles().empty());
    // Both keys belong to skipped rows. Setting car2, or setting and then deleting frac, would
    // destroy the old row at the next save, so that save copies it to prefs_aside first. car3,
    // car4 and spaced are not touched and so do not show up there.
    Prefs::setInt("car2", 1);
    Prefs::setInt("frac", 2);
    Prefs::deleteKey("frac");
    EXPECT_TRUE(Prefs::save());
    EXPECT_TRUE(Log::contains("'car2' is kept in prefs_aside", logMark_));
    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::getInt("car2"), 1);
    EXPECT_EQ(errorsLogged(), 0u);
    Prefs::close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &db), SQLITE_OK);
    std::vector<std::string> aside;
    // A lambda without captures converts to the C callback pointer, so the vector has to travel
    // through the void pointer. Returning 0 lets sqlite3_exec go on to the next row.
    sqlite3_exec(
        db, "SELECT key || '=' || type || ':' || value FROM prefs_aside ORDER BY key",
        [](void* out, int, char** row, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(row[0]);
            return 0;
        },
        &aside, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(aside, (std::vector<std::string>{"car2=int:one", "frac=int:1.5"}));
}

// SQLite may replay a journal it finds beside a database, so one left from the damaged file must
// not stay next to the new store.
TEST_F(PrefsTest, StrayJournalMovesAsideWithItsDamagedStore) {
    writeBytes(storeFile(), std::string(2048, '\x01'));
    writeBytes(dir_ / "prefs.db-journal", "journal bytes");
    Prefs::open(dir_.string());
    const std::vector<fs::path> aside = setAsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    // Opening has already created the replacement file, before any save.
    EXPECT_TRUE(fs::exists(storeFile()));
    EXPECT_FALSE(fs::exists(dir_ / "prefs.db-journal"));
    for (const fs::path& p : aside) {
        if (p.string().ends_with("-journal")) {
            EXPECT_EQ(readBytes(p), "journal bytes");
        }
    }
}

TEST_F(PrefsTest, UnreadableFileIsSetAside) {
    writeRealStore();
    fs::permissions(storeFile(), fs::perms::none);
    {
        // Held just around open, the step that meets the unreadable file.
        mud::test::PlayerFileAccess asAPlayer;
        Prefs::open(dir_.string());
    }
    EXPECT_EQ(errorsLogged(), 1u);
    // Renaming needs rights on the directory, not on the file, so a file that cannot be read can
    // still be moved.
    ASSERT_EQ(setAsideFiles().size(), 1u);
    Prefs::setInt("car4", 1);
    EXPECT_TRUE(Prefs::save());
}

TEST_F(PrefsTest, UncreatableDirectoryKeepsValuesInMemoryAndReportsOnce) {
    writeBytes(dir_ / "file", "not a directory");
    // A path that runs through a regular file cannot be created, whatever rights the user has.
    Prefs::open((dir_ / "file" / "mudlark").string());
    Prefs::setInt("unlockedLevels", 3);
    Prefs::setFloat("currency", 700.0f);
    EXPECT_FALSE(Prefs::save());
    Prefs::setInt("car2", 1);
    EXPECT_FALSE(Prefs::save());
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 3);
    EXPECT_EQ(Prefs::getFloat("currency"), 700.0f);
    // Two saves failed, yet one error is expected for the whole session.
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(Log::contains("progress cannot be saved", logMark_));
    EXPECT_TRUE(Prefs::diskEntries().empty());
}

// What lets the next run read the store from a read-only directory: between runs the file uses a
// rollback journal and nothing lies beside it.
TEST_F(PrefsTest, ClosedStoreIsAPlainDatabaseWithNothingBesideIt) {
    Prefs::open(dir_.string());
    Prefs::setInt("unlockedLevels", 4);
    ASSERT_TRUE(Prefs::save());
    Prefs::close();
    const std::string bytes = readBytes(storeFile());
    // Bytes 18 and 19 are read next, so at least 20 must be there.
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes[18], 1);  // file format versions: 1 is a rollback journal, 2 a WAL
    EXPECT_EQ(bytes[19], 1);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(fs::exists(dir_ / (std::string("prefs.db") + suffix))) << suffix;
    }
}

TEST_F(PrefsTest, ReadOnlyDirectoryKeepsSavedProgressReadable) {
    mud::test::PlayerFileAccess asAPlayer;
    Prefs::open(dir_.string());
    Prefs::setInt("unlockedLevels", 6);
    ASSERT_TRUE(Prefs::save());
    Prefs::close();
    const std::string bytes = readBytes(storeFile());
    // Read and search rights without write: the database can be opened, but no journal can be
    // created beside it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);

    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 6);
    Prefs::setInt("unlockedLevels", 7);
    EXPECT_FALSE(Prefs::save());
    EXPECT_FALSE(Prefs::save());
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 7);
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(Log::contains("progress cannot be saved", logMark_));
    // A failed save must leave the file byte for byte as it was, and a read-only place must not be
    // mistaken for damage.
    EXPECT_EQ(readBytes(storeFile()), bytes);
    EXPECT_TRUE(setAsideFiles().empty());
}

// Emulates a full disk: with the file-size limit at zero every write that grows a file fails.
class FullDisk {
public:
    // The signal is ignored before the limit drops: by default SIGXFSZ ends the process, but when
    // ignored the write fails with an error. Lowering just the soft limit lets the destructor
    // raise it again without privileges. The limit covers the whole process, so keep the scope
    // short.
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    // The limit goes back first, so no write can raise the signal once its old handling is
    // restored.
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(PrefsTest, FailedSaveKeepsEverythingAndALaterSaveCatchesUp) {
    Prefs::open(dir_.string());
    Prefs::setFloat("currency", 500.0f);
    ASSERT_TRUE(Prefs::save());

    Prefs::setFloat("currency", 2000.0f);
    Prefs::setInt("car2", 1);
    {
        FullDisk full;
        EXPECT_FALSE(Prefs::save());
        EXPECT_FALSE(Prefs::save());
    }
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(Log::contains("progress cannot be saved", logMark_));
    EXPECT_EQ(Prefs::getFloat("currency"), 2000.0f);
    // The disk still shows the first save: one row, currency 500, no car2.
    const std::vector<Prefs::Entry> disk = Prefs::diskEntries();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].floatValue, 500.0);

    // Nothing was set since the failures, so this passes only if both changes stayed pending.
    EXPECT_TRUE(Prefs::save());
    Prefs::open(dir_.string());
    EXPECT_EQ(Prefs::getFloat("currency"), 2000.0f);
    EXPECT_EQ(Prefs::getInt("car2"), 1);
    EXPECT_EQ(errorsLogged(), 1u);
}

// XDG_DATA_HOME counts only as an absolute path; unset, empty or relative, it gives way to
// .local/share under HOME.
TEST(PrefsDataDir, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg/data", "/home/p", "/xdg/data/mudlark"},
        {nullptr, "/home/p", "/home/p/.local/share/mudlark"},
        {"", "/home/p", "/home/p/.local/share/mudlark"},
        {"relative/data", "/home/p", "/home/p/.local/share/mudlark"},
    };
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv; the optional keeps unset apart
    // from empty.
    const std::optional<std::string> savedXdg =
        oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const std::optional<std::string> savedHome =
        oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) {
            setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        setenv("HOME", c.home, 1);
        // EXPECT, not ASSERT, so a failing row cannot return before the environment is restored.
        EXPECT_EQ(Prefs::defaultDataDir(), c.expected);
    }
    if (savedXdg)
        setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (savedHome)
        setenv("HOME", savedHome->c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
}  // namespace mud
