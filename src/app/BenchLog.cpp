/*
 * One file-scope BenchLogFile is built during static initialisation: it opens the file named by
 * ORVANTA_BENCH_LOG for appending and stamps the steady-clock start time. BenchEvent passes an
 * event to it only when that open succeeded, so with no variable, an empty one or a failed open,
 * every call does nothing. The destructor closes the descriptor at program end.
 */
#include "app/BenchLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux

class BenchLogFile {
public:
    BenchLogFile() : origin_(Clock::now()) {
        const char *path = std::getenv("ORVANTA_BENCH_LOG");
        if (path == nullptr || *path == '\0')
            return;
        fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        // The start time measured from the steady clock's epoch is written once, so events, which
        // are timed from origin_, can be placed on another process's monotonic clock.
        const double monotonicMs = std::chrono::duration<double, std::milli>(origin_.time_since_epoch()).count();
        char line[64];
        WriteLine(line, std::snprintf(line, sizeof line, "0.000 clock %.3f\n", monotonicMs), sizeof line);
    }

    ~BenchLogFile() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool Enabled() const { return fd_ >= 0; }

    void Event(const char *event, long long value) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - origin_).count();
        char line[128];
        WriteLine(line, std::snprintf(line, sizeof line, "%.3f %s %lld\n", ms, event, value), sizeof line);
    }

private:
    // One write a line: with O_APPEND the lines of several threads never interleave.
    void WriteLine(const char *line, int length, size_t capacity) {
        if (length <= 0)
            return;
        // snprintf returns the length the line wanted, not what fit, so the write is cut to
        // capacity - 1 bytes to leave out the terminating zero; for example, a wanted length of
        // 150 with capacity 128 writes 127 bytes.
        const size_t size = std::min(size_t(length), capacity - 1);
        ssize_t written;
        do {
            written = ::write(fd_, line, size);
        } while (written < 0 && errno == EINTR);
        // A full disk loses measurements, never the program.
    }

    Clock::time_point origin_;
    int fd_ = -1;
};

BenchLogFile benchLogFile;

} // namespace

void BenchEvent(const char *event, long long value) {
    if (benchLogFile.Enabled())
        benchLogFile.Event(event, value);
}
