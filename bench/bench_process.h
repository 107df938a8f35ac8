#pragma once

// Runs a program to its end for the whole-process figures (start-up time, peak memory): wall
// time from spawn to exit and the child's own peak resident memory, its output thrown away.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_table.h"

extern char** environ;

namespace mud::bench {

struct ProcessRun {
    bool ran = false;
    int exitCode = -1;  // 128 + the signal when killed by one
    double wallMs = 0;
    double peakMB = 0;         // resident set, as the kernel counted it
    double firstFrameMs = -1;  // spawn to the child's first-frame byte, when asked for
};

// `env` entries ("NAME=value") are added to this process's environment, replacing a
// variable of the same name; a bare "NAME" removes it. With `firstFrame` the child gets a
// pipe's end in MUD_FIRST_FRAME_FD, and the time to the byte it writes there is kept.
inline ProcessRun runProcess(const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnv = {},
                             bool firstFrame = false) {
    int frameFds[2] = {-1, -1};
    std::vector<std::string> env = extraEnv;
    if (firstFrame && pipe2(frameFds, O_CLOEXEC) == 0) {
        fcntl(frameFds[1], F_SETFD, 0);  // the child keeps the writing end
        env.push_back("MUD_FIRST_FRAME_FD=" + std::to_string(frameFds[1]));
    }
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        bool replaced = false;
        for (const std::string& x : env) replaced |= x.substr(0, x.find('=')) == name;
        if (!replaced) vars.push_back(var);
    }
    for (const std::string& x : env) {
        if (x.find('=') != std::string::npos) vars.push_back(x);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    pid_t pid = -1;
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (frameFds[1] >= 0) close(frameFds[1]);
    if (rc == 0 && frameFds[0] >= 0) {
        char byte = 0;
        if (read(frameFds[0], &byte, 1) == 1) run.firstFrameMs = msBetween(t0, Clock::now());
    }
    if (frameFds[0] >= 0) close(frameFds[0]);
    if (rc != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.wallMs = msBetween(t0, Clock::now());
    run.ran = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return run;
}

// This process's own peak resident memory so far.
inline double ownPeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A fresh directory under the system's temporary one, removed with this object.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mud-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string megabytes(double mb) {
    return fmt("%.0f MB", mb);
}

}  // namespace mud::bench
