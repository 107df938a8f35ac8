#pragma once

#include <string>
#include <vector>

namespace mud::test {

// One event line of `mudlark --headless --autoplay`: "[  83.5s] finish".
struct AutoplayEvent {
    double at = 0;  // seconds on the run's clock
    std::string text;
};

// The event lines of a run's output, in order; other lines (the closing table) are left out.
std::vector<AutoplayEvent> autoplayEvents(const std::string& out);

// The events of one level's run: from its briefing to the line that says how it ended
// ("level N complete: ..." or "level N failed: ..."); empty when the level did not end.
std::vector<AutoplayEvent> levelEvents(const std::vector<AutoplayEvent>& events, int level);

// The texts of `events`, for messages.
std::string joined(const std::vector<AutoplayEvent>& events);

// The index of the first event at or after `from` whose text starts with `prefix`, or -1.
int findEvent(const std::vector<AutoplayEvent>& events, const std::string& prefix, int from = 0);

// The seconds left in "level N complete: 45.1 s left, +445 coins", or -1.
double secondsLeft(const std::vector<AutoplayEvent>& events, int level);

// The first of `wanted` that starts no event after the one the previous prefix matched, or
// "" when every prefix matches in this order.
std::string missingInOrder(const std::vector<AutoplayEvent>& events,
                           const std::vector<std::string>& wanted);

// The texts of the events that start with `prefix`, in order.
std::vector<std::string> eventsStartingWith(const std::vector<AutoplayEvent>& events,
                                            const std::string& prefix);

}  // namespace mud::test
