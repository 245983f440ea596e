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
#include <unistd.h>
#endif

namespace VelmarinCli::Platform {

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

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

std::ptrdiff_t WriteSome(int fd, const char* bytes, std::size_t size) {
    for (;;) {
        const ssize_t count = ::write(fd, bytes, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

#endif

} // namespace VelmarinCli::Platform
