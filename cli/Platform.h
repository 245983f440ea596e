// SPDX-License-Identifier: GPL-3.0-or-later
// The few operating-system calls the companion makes: unbuffered reads and writes of standard
// streams and of a batch file, whether standard output is a terminal, and the stop signals.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

namespace VelmarinCli::Platform {

inline constexpr int kStdin = 0;
inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// Whether the descriptor is open. A standard stream that the caller closed must be noticed before
// any file is opened, since the system hands out its number to the next file.
bool IsOpen(int fd);
// Switches the standard streams to binary where the system would translate line ends.
void UseBinaryStreams();
// A descriptor for reading the file, or -1 with errno set (EISDIR for a directory). The path is
// passed to the system as the bytes it was given.
int OpenForReading(const std::string& path);
void Close(int fd);
// Like read(2) and write(2), retried on EINTR: the count, or -1 with errno set. A descriptor in
// non-blocking mode (a terminal or a pipe that another program set so) is waited on until it is
// ready, as a blocking one would be. Once a stop signal has come, a read that it interrupts
// returns -1 with errno EINTR; a write still goes on, so that what was begun ends whole.
std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size);
std::ptrdiff_t WriteSome(int fd, const char* bytes, std::size_t size);

// From now on, the first SIGINT, SIGTERM or SIGHUP (where there is one) only sets StopSignal(), for
// the program to stop at a point of its choosing; the next one acts as usual (it ends the program
// at once). A signal that was ignored when the program started is left ignored.
void CatchStopSignals();
// The signal that asked the program to stop, or 0 while none has come.
const volatile std::sig_atomic_t& StopSignal();
bool IsTerminal(int fd);
// The width of the terminal fd is, in columns, or 0 where it is not known.
std::size_t TerminalColumns(int fd);
// Whether fd is an ordinary file (not a pipe, a terminal or a device).
bool IsRegularFile(int fd);
// Takes the last `bytes` bytes written to the file fd back off its end; false on failure.
bool CutEnd(int fd, std::size_t bytes);

} // namespace VelmarinCli::Platform
