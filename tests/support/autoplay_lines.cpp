/*
 * Turns the printed output of a run into timed events and answers questions about them by matching
 * text prefixes. autoplayEvents does the parsing; the other functions work on the list it returns
 * and keep no state. findEvent does the searching for secondsLeft and missingInOrder, while
 * levelEvents cuts one level's stretch out of the list.
 */
#include "support/autoplay_lines.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace mud::test {

std::vector<AutoplayEvent> autoplayEvents(const std::string& out) {
    std::vector<AutoplayEvent> events;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t close = line.find("s] ");
        if (line.empty() || line[0] != '[' || close == std::string::npos) continue;
        char* end = nullptr;
        // In "[  83.5s] finish" the "s] " is found at index 7, so the stamp is "  83.5", whose
        // leading spaces strtod skips, and the text starts at index 10.
        const std::string stamp = line.substr(1, close - 1);
        const double at = std::strtod(stamp.c_str(), &end);
        // Rejects a stamp with no number in it or with something left after the number.
        if (end == stamp.c_str() || *end != '\0') continue;
        events.push_back({at, line.substr(close + 3)});
    }
    return events;
}

std::vector<AutoplayEvent> levelEvents(const std::vector<AutoplayEvent>& events, int level) {
    const std::string complete = "level " + std::to_string(level) + " complete: ";
    const std::string failed = "level " + std::to_string(level) + " failed: ";
    for (size_t end = 0; end < events.size(); ++end) {
        const std::string& t = events[end].text;
        if (!t.starts_with(complete) && !t.starts_with(failed)) continue;
        // Walks back to the nearest briefing; with none before the end line, it stops at index 0
        // and the result starts with the first event.
        size_t begin = end;
        while (begin > 0 && !events[begin].text.starts_with("briefing ")) --begin;
        return {events.begin() + static_cast<long>(begin),
                events.begin() + static_cast<long>(end) + 1};
    }
    return {};
}

std::string joined(const std::vector<AutoplayEvent>& events) {
    std::string all;
    for (const AutoplayEvent& e : events) all += "  " + e.text + "\n";
    return all;
}

int findEvent(const std::vector<AutoplayEvent>& events, const std::string& prefix, int from) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < events.size(); ++i) {
        if (events[i].text.starts_with(prefix)) return static_cast<int>(i);
    }
    return -1;
}

double secondsLeft(const std::vector<AutoplayEvent>& events, int level) {
    const std::string complete = "level " + std::to_string(level) + " complete: ";
    const int at = findEvent(events, complete);
    if (at < 0) return -1;
    return std::strtod(events[static_cast<size_t>(at)].text.c_str() + complete.size(), nullptr);
}

std::string missingInOrder(const std::vector<AutoplayEvent>& events,
                           const std::vector<std::string>& wanted) {
    int at = 0;
    for (const std::string& w : wanted) {
        at = findEvent(events, w, at);
        if (at < 0) return w;
        // Steps past the match, so two equal prefixes need two events.
        ++at;
    }
    return "";
}

std::vector<std::string> eventsStartingWith(const std::vector<AutoplayEvent>& events,
                                            const std::string& prefix) {
    std::vector<std::string> texts;
    for (const AutoplayEvent& e : events) {
        if (e.text.starts_with(prefix)) texts.push_back(e.text);
    }
    return texts;
}

}  // namespace mud::test
