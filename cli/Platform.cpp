// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX calls, with the Windows C runtime's equivalents in one guarded spot.
#include "cli/Platform.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <cstdio>
#include <io.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace VelmarinCli::Platform {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
// Where the stop handler also writes a byte, so that a wait for input that begins just after the
// signal still ends at once; -1 until CatchStopSignals.
int stopPipeRead = -1;
int stopPipeWrite = -1;

extern "C" void NoteStopSignal(int signal) {
    stopSignal = signal;
#ifndef _WIN32
    if (stopPipeWrite >= 0) {
        const int saved = errno;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(stopPipeWrite, &byte, 1);
        errno = saved;
    }
#endif
}

} // namespace

const volatile std::sig_atomic_t& StopSignal() {
    return stopSignal;
}

#ifdef _WIN32

bool IsOpen(int fd) {
    // -1: not open; -2: a standard stream with no handle behind it (a program without a console).
    const std::intptr_t handle = _get_osfhandle(fd);
    return handle != -1 && handle != -2;
}

void UseBinaryStreams() {
    _setmode(kStdin, _O_BINARY);
    _setmode(kStdout, _O_BINARY);
    _setmode(kStderr, _O_BINARY);
}

int OpenForReading(const std::string& path) {
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    struct _stat64 info {};
    if (fd >= 0 && _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFDIR)) {
        _close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

void Close(int fd) {
    _close(fd);
}

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

std::ptrdiff_t WriteSome(int fd, const char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}

std::size_t TerminalColumns(int) {
    return 0; // the console breaks lines itself; the C runtime does not tell its width
}

bool IsRegularFile(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFREG);
}

bool CutEnd(int fd, std::size_t bytes) {
    const __int64 at = _lseeki64(fd, 0, SEEK_CUR);
    return at >= static_cast<__int64>(bytes) &&
           _chsize_s(fd, at - static_cast<__int64>(bytes)) == 0;
}

void CatchStopSignals() {
    // The C runtime puts the default action back before it calls the handler. A signal ignored
    // from the start stays ignored, as below.
    for (const int signal : {SIGINT, SIGTERM})
        if (std::signal(signal, NoteStopSignal) == SIG_IGN)
            std::signal(signal, SIG_IGN);
}

#else

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

void UseBinaryStreams() {}

int OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

void Close(int fd) {
    ::close(fd);
}

namespace {

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until fd is ready for events, or, while stop signals are caught, until one comes (then
// false). Any failure of the wait itself is left to the next read or write to report.
bool WaitUntilReady(int fd, short events) {
    pollfd ready[2] = {{fd, events, 0}, {stopPipeRead, POLLIN, 0}};
    const nfds_t count = stopPipeRead >= 0 ? 2 : 1;
    for (;;) {
        if (stopSignal != 0)
            return false;
        if (::poll(ready, count, -1) >= 0)
            return stopSignal == 0;
        if (errno != EINTR)
            return true;
    }
}

} // namespace

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        // While stop signals are caught, the wait comes before the read, so that a signal at any
        // moment, even just before the read would block, ends it.
        if (stopPipeRead >= 0 && !WaitUntilReady(fd, POLLIN)) {
            errno = EINTR;
            return -1;
        }
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0)
            return count;
        if (errno == EINTR && stopSignal == 0)
            continue;
        if (!WouldBlock(errno))
            return -1;
        if (stopPipeRead < 0)
            WaitUntilReady(fd, POLLIN);
    }
}

std::ptrdiff_t WriteSome(int fd, const char* bytes, std::size_t size) {
    for (;;) {
        const ssize_t count = ::write(fd, bytes, size);
        if (count >= 0)
            return count;
        if (WouldBlock(errno)) {
            // Whether or not a stop signal came: what was begun is written whole.
            pollfd ready{fd, POLLOUT, 0};
            while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
            }
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

std::size_t TerminalColumns(int fd) {
    struct winsize size {};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool CutEnd(int fd, std::size_t bytes) {
    // The offset is where the writes ended, also when the file was opened for appending.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at >= static_cast<off_t>(bytes) && ::ftruncate(fd, at - static_cast<off_t>(bytes)) == 0;
}

void CatchStopSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        stopPipeRead = ends[0];
        stopPipeWrite = ends[1];
    }
    // SA_RESETHAND: a second signal ends the program at once, for a user who does not want to
    // wait for the record being written.
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // SIGHUP: the terminal closed or the ssh session was lost. A signal that was ignored when the
    // program started stays ignored: a shell starts background jobs with SIGINT ignored, so that
    // Ctrl-C stops only what runs in the foreground, and nohup ignores SIGHUP.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

#endif

} // namespace VelmarinCli::Platform
