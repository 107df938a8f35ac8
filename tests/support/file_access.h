#pragma once

#include <string>
#include <vector>

namespace mud::test {

// Root passes every file-permission check, so a test of an unreadable store or a read-only data
// folder would prove nothing as root. While alive, this thread meets the checks a player meets:
// the two capabilities that override them leave its effective set and come back afterwards.
class PlayerFileAccess {
public:
    PlayerFileAccess();
    ~PlayerFileAccess();
    PlayerFileAccess(const PlayerFileAccess&) = delete;
    PlayerFileAccess& operator=(const PlayerFileAccess&) = delete;

    // The words that start a child program under the same checks: none for a plain user,
    // setpriv without the overriding capabilities for root.
    static std::vector<std::string> childPrefix();

private:
    bool dropped_ = false;
};

}  // namespace mud::test
