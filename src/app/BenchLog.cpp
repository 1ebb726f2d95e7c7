#include "app/BenchLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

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
        frames_.reserve(kFrameBytes + 64);
        const double monotonicMs = std::chrono::duration<double, std::milli>(origin_.time_since_epoch()).count();
        char line[64];
        const int n = std::snprintf(line, sizeof line, "0.000 clock %.3f\n", monotonicMs);
        WriteAll(line, n);
    }

    ~BenchLogFile() {
        if (fd_ < 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        WriteFrames();
        ::close(fd_);
        fd_ = -1;
    }

    bool Enabled() const { return fd_ >= 0; }

    void Event(const char *event, long long value) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - origin_).count();
        char line[128];
        int n = std::snprintf(line, sizeof line, "%.3f %s %lld\n", ms, event, value);
        n = std::min(n, int(sizeof line) - 1);
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::strcmp(event, "frame") == 0) {
            if (frames_.empty())
                firstFrameMs_ = ms;
            frames_.append(line, size_t(n));
            if (ms - firstFrameMs_ >= kFrameGatherMs || frames_.size() >= kFrameBytes)
                WriteFrames();
            return;
        }
        WriteFrames();
        WriteAll(line, n);
    }

private:
    static constexpr double kFrameGatherMs = 100;
    static constexpr size_t kFrameBytes = 4096;

    void WriteFrames() {
        WriteAll(frames_.data(), int(frames_.size()));
        frames_.clear();
    }

    void WriteAll(const char *data, int size) {
        while (size > 0 && fd_ >= 0) {
            const ssize_t written = ::write(fd_, data, size_t(size));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return;  // a full disk loses measurements, never the program
            }
            data += written;
            size -= int(written);
        }
    }

    Clock::time_point origin_;
    int fd_ = -1;
    std::mutex mutex_;
    std::string frames_;
    double firstFrameMs_ = 0;
};

BenchLogFile benchLogFile;

} // namespace

void BenchEvent(const char *event, long long value) {
    if (!benchLogFile.Enabled())
        return;
    benchLogFile.Event(event, value);
}
