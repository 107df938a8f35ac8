#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mud {

// Every line is kept (tests and the automation driver read them) and written to stderr.
class Log {
public:
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };

    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);

    static const std::vector<Line>& lines();
    static size_t count();
    static bool contains(std::string_view text, size_t since = 0);
    static size_t countContaining(std::string_view text, size_t since = 0);
    static void clear();
    static void setEcho(bool toStderr);  // tests turn the stderr copy off
};

}  // namespace mud
