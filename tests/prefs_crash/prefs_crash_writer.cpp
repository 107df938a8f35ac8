// Saves the store over and over so that a test can kill it at any moment. Prints "started"
// before opening the store, then each counter value once its save has returned true.
#include <cstdio>
#include <string>

#include "engine/prefs/prefs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_crash_writer DATA_DIR\n");
        return 2;
    }
    std::printf("started\n");
    std::fflush(stdout);
    mud::Prefs::open(argv[1]);
    // Bounded, in case the test that runs it is gone.
    constexpr int kMaxSaves = 1000000;
    for (int n = 0, i = mud::Prefs::getInt("counter"); n < kMaxSaves; ++n) {
        ++i;
        // Every key follows from the counter, so a test can tell a half-written save.
        mud::Prefs::setInt("counter", i);
        mud::Prefs::setInt("twice", 2 * i);
        mud::Prefs::setFloat("half", static_cast<float>(i) * 0.5f);
        // Long enough to span several pages, so that a save is more than one write.
        mud::Prefs::setString("label", "run " + std::to_string(i) +
                                           std::string(12000, static_cast<char>('a' + i % 26)));
        if (i % 3 == 0) {
            mud::Prefs::deleteKey("sometimes");
        } else {
            mud::Prefs::setInt("sometimes", i);
        }
        if (!mud::Prefs::save()) return 1;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
