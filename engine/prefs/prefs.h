#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mud {

// The preferences store: ints, floats and strings by key, on SQLite in the data directory.
// Reads name their default; save() makes every write so far durable in one transaction.
//
// Reads come from memory. A value of another type reads as the default, except that ints
// read as floats and floats that hold a whole number in range read as ints; the first such
// read of a key logs one warning naming it. Floats are kept
// exactly, infinities included; a NaN reads back as a NaN, so code that does arithmetic on a
// stored float guards against it.
class Prefs {
public:
    struct Entry {
        std::string key;
        enum class Type { Int, Float, String } type;
        long long intValue = 0;
        double floatValue = 0;
        std::string stringValue;
    };

    // Opens (or creates) DIR/prefs.db. A damaged or foreign file is renamed aside and the
    // store starts empty; a journal or log beside an intact file that does not belong to it is
    // renamed aside unapplied; an unwritable directory keeps values in memory only. Each is
    // reported once in the log. A row that cannot be read is kept, and moved to a side table
    // by the save that writes its key.
    static void open(const std::string& dataDir);
    // No file at all: tests and tools.
    static void openInMemory();
    // Drops writes that were not saved.
    static void close();
    static std::string defaultDataDir();  // $XDG_DATA_HOME/mudlark or ~/.local/share/mudlark
    static const std::string& path();     // "" when in memory

    static int getInt(std::string_view key, int defaultValue = 0);
    static float getFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string getString(std::string_view key, std::string_view defaultValue = "");
    static void setInt(std::string_view key, int value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    // True when every write so far is on disk (always, for a store in memory). On false the
    // values stay in memory, and later saves try again unless the file could not be opened.
    static bool save();

    // Claims the data directory for this process until it exits; "" when claimed (or on a
    // platform without file locks), else one line saying why not. Called before open().
    [[nodiscard]] static std::string lockDataDir(const std::string& dataDir);

    // What the player should be told about the store: nothing, that the file was damaged and
    // set aside (the game goes on from defaults), or that progress cannot be saved right now.
    // A later save that succeeds clears the latter; the log says it all either way.
    enum class Notice { None, SetAside, CannotSave };
    static Notice notice();
    static void dismissNotice();

    static std::vector<Entry> entries();      // what is in memory
    static std::vector<Entry> diskEntries();  // what a fresh open would read
};

}  // namespace mud
