#include "engine/core/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace mud {

bool startUrlOpener(const std::string& url) {
    // The URL is one argument of the opener: nothing in it is ever read by a shell.
    std::string u(url);
    char opener[] = "xdg-open";
    char* argv[] = {opener, u.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::warning("could not start xdg-open to open a link");
        return false;
    }
    // Reap it off the main thread: the opener exits once it has handed the URL over.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace mud
