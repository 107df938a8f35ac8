#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace mud::test {

// The real mudlark binary (MUD_BINARY) in a child process: its stdin and stdout are pipes to
// the test, its stderr goes to a file the test can read.
class MudlarkProcess {
public:
    struct Options {
        std::vector<std::string> args;
        bool noDisplay = false;  // unset DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER
    };
    struct Result {
        int exitCode = -1;  // 128 + the signal when killed by one
        std::string out;
        std::string err;
    };

    // Runs to its end with `input` on stdin.
    static Result run(const Options& options, const std::string& input = "");

    explicit MudlarkProcess(const Options& options) : MudlarkProcess(options, {}) {}
    // Started through `prefix`, a program and its words, e.g. PlayerFileAccess::childPrefix().
    MudlarkProcess(const Options& options, const std::vector<std::string>& prefix);
    ~MudlarkProcess();
    MudlarkProcess(const MudlarkProcess&) = delete;
    MudlarkProcess& operator=(const MudlarkProcess&) = delete;

    // Sends one line (a newline is added) and returns the one line that answers it, or ""
    // when the program closed its output instead.
    std::string exchange(const std::string& line);
    // Writes raw bytes to its stdin.
    void write(const std::string& bytes);
    // Closes its stdin, reads what is left of its stdout and waits for it to end.
    Result finish();
    std::string err() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    std::FILE* out_ = nullptr;
    std::string errPath_;
    std::string rest_;
};

// A fresh, empty directory under the test temp folder, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace mud::test
