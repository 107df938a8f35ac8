/*
 * Appends each message to one in-memory list and, while echo is on, copies it to stderr with a
 * prefix for its level. The list grows until clear(), and positions in it serve as marks for
 * searches.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace mud {
namespace {
std::vector<Log::Line>& store() {
    static std::vector<Log::Line> lines;
    return lines;
}
bool& echo() {
    static bool on = true;
    return on;
}
void add(Log::Level level, std::string_view text) {
    store().push_back({level, std::string(text)});
    if (echo()) {
        const char* prefix = level == Log::Level::Error ? "error: " : level == Log::Level::Warning ? "warning: " : "";
        // The view may lack a terminating null, so its length goes along; %.*s expects that as an
        // int.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
}
}  // namespace

void Log::info(std::string_view text) { add(Level::Info, text); }
void Log::warning(std::string_view text) { add(Level::Warning, text); }
void Log::error(std::string_view text) { add(Level::Error, text); }
const std::vector<Log::Line>& Log::lines() { return store(); }
size_t Log::count() { return store().size(); }
bool Log::contains(std::string_view text, size_t since) { return countContaining(text, since) > 0; }
size_t Log::countContaining(std::string_view text, size_t since) {
    size_t n = 0;
    for (size_t i = since; i < store().size(); ++i) {
        if (store()[i].text.find(text) != std::string::npos) ++n;
    }
    return n;
}
void Log::clear() { store().clear(); }
void Log::setEcho(bool toStderr) { echo() = toStderr; }

}  // namespace mud
