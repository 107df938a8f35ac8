/*
 * Starts a program with pipes on its stdin and stdout and a temporary file for its stderr, and
 * collects what it prints and how it ends. The constructor spawns it; write and exchange then talk
 * to it, and finish closes its input, drains its output and reaps it. The destructor kills a child
 * that finish has not reaped. in_ and pid_ at -1 mark what is already closed or reaped.
 */
#include "support/mudlark_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace mud::test {

namespace {

// mkdtemp and mkstemp replace the trailing XXXXXX in place, hence the writable, null-terminated
// copy.
std::string makeTemp(const std::string& pattern, bool directory) {
    std::string path = testing::TempDir() + pattern;
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    if (directory) {
        if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    } else {
        int fd = mkstemp(buf.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        close(fd);
    }
    return buf.data();
}

std::vector<char*> environment(bool noDisplay, std::vector<std::string>& keep) {
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (noDisplay && (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
                          v.starts_with("SDL_VIDEODRIVER="))) {
            continue;
        }
        keep.emplace_back(v);
    }
    // Pointers are taken only once keep has stopped growing: a reallocation could move the strings
    // and leave earlier pointers dangling. keep must outlive the returned vector.
    std::vector<char*> out;
    for (auto& s : keep) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

MudlarkProcess::MudlarkProcess(const Options& options, const std::vector<std::string>& prefix) {
    // A write to a program that has already ended must fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    errPath_ = makeTemp("mudlark_stderr_XXXXXX", false);
    int toChild[2], fromChild[2];
    // With O_CLOEXEC the child keeps only the ends that adddup2 copies to its stdin and stdout. If
    // it inherited the write end of its own stdin, closing ours would not give it an end of file.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_TRUNC,
                                     0);

    std::vector<std::string> argStore = prefix;
    argStore.push_back(MUD_BINARY);
    argStore.insert(argStore.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    std::vector<char*> envp = environment(options.noDisplay, envStore);

    const int rc =
        posix_spawn(&pid_, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; while it held the write end of the child's stdout,
    // reading would not reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + argStore[0]);
    in_ = toChild[1];
    out_ = fdopen(fromChild[0], "r");
}

MudlarkProcess::~MudlarkProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_) std::fclose(out_);
    std::filesystem::remove(errPath_);
}

void MudlarkProcess::write(const std::string& bytes) {
    // A pipe may take part of the bytes, so this goes on from done until the rest is out or a
    // write fails.
    size_t done = 0;
    while (done < bytes.size() && in_ >= 0) {
        ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

std::string MudlarkProcess::exchange(const std::string& line) {
    write(line + "\n");
    std::string answer;
    int ch = 0;
    while ((ch = std::fgetc(out_)) != EOF && ch != '\n') answer.push_back(static_cast<char>(ch));
    return answer;
}

MudlarkProcess::Result MudlarkProcess::finish() {
    Result r;
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    int ch = 0;
    while ((ch = std::fgetc(out_)) != EOF) r.out.push_back(static_cast<char>(ch));
    int status = 0;
    waitpid(pid_, &status, 0);
    // The pid is reaped, so the destructor must not signal it.
    pid_ = -1;
    // A child killed by SIGKILL, signal 9, gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = err();
    return r;
}

std::string MudlarkProcess::err() const {
    std::ifstream in(errPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

MudlarkProcess::Result MudlarkProcess::run(const Options& options, const std::string& input) {
    MudlarkProcess p(options);
    p.write(input);
    return p.finish();
}

ScratchDir::ScratchDir() : path_(makeTemp("mudlark_XXXXXX", true)) {}
ScratchDir::~ScratchDir() {
    std::filesystem::remove_all(path_);
}

}  // namespace mud::test
