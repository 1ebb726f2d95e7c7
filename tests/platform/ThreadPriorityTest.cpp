// Background threads give way: the calling thread's nice value becomes 10, the other threads of
// the process keep theirs.

#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int NiceOfThisThread() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
}

} // namespace

TEST(ThreadPriority, OnlyTheCallingThreadIsLowered) {
    const int before = NiceOfThisThread();
    if (before >= 10)
        GTEST_SKIP() << "the test runs at nice " << before;
    int inThread = -100, again = -100;
    std::thread worker([&] {
        platform::LowerThisThreadPriority();
        inThread = NiceOfThisThread();
        platform::LowerThisThreadPriority();  // a second call changes nothing
        again = NiceOfThisThread();
    });
    worker.join();
    EXPECT_EQ(inThread, 10);
    EXPECT_EQ(again, 10);
    EXPECT_EQ(NiceOfThisThread(), before);
    // A thread started afterwards begins at the process's own value.
    int fresh = -100;
    std::thread other([&] { fresh = NiceOfThisThread(); });
    other.join();
    EXPECT_EQ(fresh, before);
}
