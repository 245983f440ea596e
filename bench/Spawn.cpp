// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/Spawn.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The runner's own environment, passed to posix_spawn so that the child inherits it unchanged.
extern char** environ;

namespace VelmarinBench {

// CLOCK_MONOTONIC in nanoseconds, the same clock another process on this machine can read, so
// times taken here and there can be subtracted.
std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Spaces between arguments, with no quoting: {"a", "b c"} gives "a b c".
std::string JoinArgs(const std::vector<std::string>& argv) {
    std::string joined;
    for (const std::string& arg : argv) {
        if (!joined.empty())
            joined.push_back(' ');
        joined += arg;
    }
    return joined;
}

TRunResult RunProgram(const TRunOptions& options) {
    TRunResult result;
    // These pointers point into options.argv, so they stay valid only while options lives;
    // posix_spawn wants a null-terminated array.
    std::vector<char*> argv;
    for (const std::string& arg : options.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.captureStdout) {
        // Both ends are close-on-exec, but the dup2 action gives the child a copy on standard
        // output without that flag, so the child keeps only that one end.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            result.failure = std::string("pipe: ") + std::strerror(errno);
            return result;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }

    pid_t pid = -1;
    // Taken just before the spawn, so the time measured includes creating the process.
    result.startNs = MonotonicNs();
    // argv[0] is used as a path; posix_spawn does not search PATH.
    const int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read end would never see end of file and the loop
    // would wait for the deadline.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (spawnError != 0) {
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        result.failure = "cannot start " + options.argv[0] + ": " + std::strerror(spawnError);
        return result;
    }

    // Waits on the child's pidfd and its output pipe together: no polling loop, so the runner
    // takes no processor time from the program it measures.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool timedOut = false;
    bool exited = false;
    bool outputOpen = options.captureStdout;
    const std::int64_t deadline =
        result.startNs + std::int64_t{options.timeoutSeconds} * 1'000'000'000;
    while ((!exited || outputOpen) && pidFd >= 0) {
        const std::int64_t left = deadline - MonotonicNs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        // A negative descriptor makes poll skip that entry, so a finished source drops out without
        // rebuilding the array.
        pollfd pollers[2] = {{exited ? -1 : pidFd, POLLIN, 0},
                             {outputOpen ? pipeFds[0] : -1, POLLIN, 0}};
        // The milliseconds left are rounded down, so one is added to keep the timeout above zero:
        // 0.5 ms left gives 0 + 1 = 1 ms.
        const int ready = poll(pollers, 2, static_cast<int>(left / 1'000'000) + 1);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (pollers[0].revents != 0)
            exited = true;
        if (pollers[1].revents != 0) {
            char buffer[4096];
            const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
            if (count > 0)
                result.output.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                outputOpen = false;
        }
    }
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // wait4 also reaps a child killed above and fills in its resource usage.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // User plus system time: 1 s 200000 µs and 0 s 300000 µs give 1e9 + 500000 × 1000 = 1.5e9 ns.
    result.cpuNs = (std::int64_t{usage.ru_utime.tv_sec} + usage.ru_stime.tv_sec) * 1'000'000'000 +
                   (std::int64_t{usage.ru_utime.tv_usec} + usage.ru_stime.tv_usec) * 1'000;
    if (pidFd >= 0)
        close(pidFd);
    if (pipeFds[0] >= 0)
        close(pipeFds[0]);
    result.endNs = MonotonicNs();

    // A timeout wins over a signal, a signal over the exit status; ok is set only when none
    // applies.
    if (timedOut)
        result.failure = JoinArgs(options.argv) + ": no end after " +
                         std::to_string(options.timeoutSeconds) + " s";
    else if (WIFSIGNALED(status))
        result.failure =
            JoinArgs(options.argv) + ": killed by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        result.failure =
            JoinArgs(options.argv) + ": exit status " + std::to_string(WEXITSTATUS(status));
    else
        result.ok = true;
    return result;
}

} // namespace VelmarinBench
